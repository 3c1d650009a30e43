/*
 * Runs every check on the folders, then the backup of the saves, then the hand-over to the
 * Updater, in that order. A check or backup that throws ends the attempt with a log line and
 * false, so no update starts without them.
 */
#include "launcher/update/restart_and_update.h"

#include <exception>

#include "launcher/migration/bring_files.h"
#include "launcher/report/log_header.h"
#include "launcher/shared/data_folder.h"
#include "launcher/start/installation.h"

namespace fs = std::filesystem;

namespace vantorque::launcher {

bool restart_and_update(Updater& updater, const fs::path& program_folder, const fs::path& data_folder,
                        ActivityLog& log, bool silent, bool restart) {
    try {
        if (install_layout(program_folder) == InstallLayout::none) {
            log.add("The update was not started: the program is not in the folder the updater installed");
            return false;
        }
        require_outside_program_folder(program_folder, data_folder);
        find_installed_disc(program_folder, data_folder);
        check_program_folder_inputs(program_folder);
        require_outside_program_folder(program_folder, data_folder / "saves");
        require_outside_program_folder(program_folder, data_folder / "backups");
        // The backup follows the checks, so a refused update does not leave a new one behind. The
        // version is read now, while the old program is still installed.
        const fs::path backup = backup_saves(data_folder, read_installed_version(program_folder), report_timestamp());
        if (!backup.empty()) log.add("Your saves are copied to " + path_utf8(backup));
        // A framework failure does not throw here: the Updater logs it itself and returns false.
        return updater.apply_and_restart(silent, restart);
    } catch (const std::exception& error) {
        log.add(std::string("The update was not started: ") + error.what());
        return false;
    }
}

}  // namespace vantorque::launcher
