/* Start-up's one call for the player data folder and its single-instance object. */
#ifndef VANTORQUE_GAME_GLUE_PLAYER_FOLDER_H
#define VANTORQUE_GAME_GLUE_PLAYER_FOLDER_H
#include <filesystem>
#include <string>

/* The data folder, made and recorded, with this process holding its game lock; or an
 * empty path and the player's message (another game program on the folder included). */
std::filesystem::path vantorque_resolve_player_folder(const std::filesystem::path& program_folder,
                                                      std::string* message);

#endif
