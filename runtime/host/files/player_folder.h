/* The player data folder and the single-instance object in their smallest form:
 * PSX_USER_DIR when set, else "Vantorque" in the user's data folder; one game program
 * per folder, held by the folder's game lock, named as the launcher names it. */
#ifndef MORVELANT_HOST_PLAYER_FOLDER_H
#define MORVELANT_HOST_PLAYER_FOLDER_H
#include <filesystem>
#include <string>

/* The folder (created when missing) with the lock taken, or an empty path and the
 * player's message. The lock stays held until the process ends. */
std::filesystem::path vantorque_resolve_player_folder(const std::filesystem::path& exe_dir, std::string* message);

#endif
