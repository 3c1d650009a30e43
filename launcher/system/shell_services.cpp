// The desktop's shell operations, the no-replace move and console output.
#include <cerrno>

#include "launcher/system/system_services.h"
#include "platform/desktop_shell.h"
#include "platform/file_publish.h"
#include "platform/process.h"
#include "platform/system_info.h"

namespace vantorque::launcher {

int open_with_shell(const std::string& target) { return platform_open_with_desktop(target); }

int show_in_explorer(const std::filesystem::path& path) { return platform_show_in_file_manager(path.string()); }

int move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    const int moved = platform_rename_noreplace(from.c_str(), to.c_str());
    if (moved == EEXIST) return 1;
    if (moved != 0) return 2;
    // Written through: both folders' entries are on the disk before the answer. The file
    // has moved either way, so a folder that cannot be synced does not undo the answer.
    platform_sync_folder_of(to.c_str());
    if (from.parent_path() != to.parent_path()) platform_sync_folder_of(from.c_str());
    return 0;
}

bool write_console_text(const std::string& bytes, bool to_error) {
    return platform_write_standard(bytes.data(), bytes.size(), to_error ? 1 : 0) != 0;
}

bool animations_enabled() { return platform_desktop_animations(); }

}  // namespace vantorque::launcher
