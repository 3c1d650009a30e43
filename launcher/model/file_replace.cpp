#include "launcher/model/file_replace.h"

#include "platform/atomic_file.h"

namespace vantorque::launcher {

ReplaceOutcome replace_file(const std::filesystem::path& target, const std::filesystem::path& temp,
                            std::string_view bytes) {
    platform_atomic_file* file = platform_atomic_begin_named(target.c_str(), temp.c_str(), nullptr);
    if (!file) return ReplaceOutcome::write_failed;
    if (platform_atomic_write(file, bytes.data(), bytes.size()) != 0 || platform_atomic_finish(file) != 0) {
        platform_atomic_abandon(file);
        return ReplaceOutcome::write_failed;
    }
    // A folder sync failing after the rename still leaves the new bytes in place.
    int renamed = 0;
    platform_atomic_commit_with(file, nullptr, &renamed);
    return renamed ? ReplaceOutcome::replaced : ReplaceOutcome::replace_failed;
}

}  // namespace vantorque::launcher
