// The one road by which the launcher's own files are replaced: the bytes go to a
// temporary beside the target, which is flushed and renamed over it, so the old file
// stays whole until the new one is complete.
#pragma once
#include <filesystem>
#include <string_view>

namespace vantorque::launcher {

enum class ReplaceOutcome { replaced, write_failed, replace_failed };

// `temp` is the caller's temporary name; a file already there is overwritten. Nothing of
// the temporary is left after a failure.
ReplaceOutcome replace_file(const std::filesystem::path& target, const std::filesystem::path& temp,
                            std::string_view bytes);

}  // namespace vantorque::launcher
