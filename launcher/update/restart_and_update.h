// The only road by which the launcher hands a downloaded update to the framework: refused
// unless every player file lies outside the folder the update replaces, and taken only
// after the saves are copied into a new backup.
#pragma once
#include <filesystem>

#include "launcher/log/activity_log.h"
#include "launcher/update/updater.h"

namespace vantorque::launcher {

// The result of Updater::apply_and_restart; false whenever the update was not started.
bool restart_and_update(Updater& updater, const std::filesystem::path& program_folder,
                        const std::filesystem::path& data_folder, ActivityLog& log, bool silent, bool restart);

}  // namespace vantorque::launcher
