// The player data folder: found, made and checked once at start-up by the launcher's
// shared rule, then recorded for the rest of the program. The single-instance object is
// the folder's game lock, under the name the launcher looks for.
#pragma once
#include <filesystem>
#include <string>

namespace vantorque::player_folder {

// Resolves and makes the data folder for the program folder, carries keybinds.ini over
// once, records both folders and returns the data folder (canonical). Failures are
// exceptions whose text is the player's message; nothing is recorded then.
std::filesystem::path set_up(const std::filesystem::path& program_folder);

// The data folder joined with the name once set up, else the name.
std::filesystem::path path_of(const std::string& name);
// A regular file of that name in the data folder wins over the program folder's; before
// set-up, the name.
std::filesystem::path find_file(const std::string& name);
// Empty before set-up.
std::filesystem::path program_folder();

}  // namespace vantorque::player_folder

namespace vantorque::single_instance {

enum class Outcome { held, busy, failed };

// The name of the folder's game lock.
std::string object_name(const std::filesystem::path& data_folder);

// Takes the folder's game lock for the life of the process. `busy` when another game
// program holds it: two on one folder would overwrite each other's cards, states and
// settings. `failed` (with errno in *error) when the lock file cannot be made.
Outcome create(const std::filesystem::path& data_folder, int* error);

}  // namespace vantorque::single_instance
