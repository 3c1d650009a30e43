// Two locks per player data folder tell the launcher and the game program about each
// other: the launcher's, held for its whole run so that a second launcher of the folder
// stops, and the game's, held while a game of the folder runs, which the launcher only
// looks at. Both names carry a key of the folder's path, so copies that use other
// folders do not see each other and two spellings of one folder meet. The locks are
// files of those names in the per-user run-time folder (platform/instance_lock).
#pragma once
#include <filesystem>
#include <string>

namespace vantorque {

// "VantorqueGame-" and the folder's key; where the folder's weakly canonical form cannot
// be made, the key of the folder as given. Never fails.
std::string game_mutex_name(const std::filesystem::path& data_folder);
// "VantorqueLauncher-" and the folder's key; raises the file-system error when the weakly
// canonical form cannot be made.
std::string launcher_mutex_name(const std::filesystem::path& data_folder);

// Whether some process holds the lock of that name. Only looks; a lock file this process
// may not open counts as held. Never fails.
bool mutex_exists(const std::string& name);
bool game_is_running(const std::filesystem::path& data_folder);

// The launcher's hold on its lock, kept until the launcher exits.
class LauncherInstance {
public:
    LauncherInstance() = default;
    LauncherInstance(LauncherInstance&& other) noexcept;
    LauncherInstance& operator=(LauncherInstance&& other) noexcept;
    LauncherInstance(const LauncherInstance&) = delete;
    LauncherInstance& operator=(const LauncherInstance&) = delete;
    ~LauncherInstance();

    // True when this holder took the lock; false when another launcher has it or the
    // lock file could not be made.
    bool owned() const { return handle_ >= 0; }

private:
    friend LauncherInstance hold_launcher_instance(const std::filesystem::path& data_folder);
    int handle_ = -1;
};

LauncherInstance hold_launcher_instance(const std::filesystem::path& data_folder);

}  // namespace vantorque
