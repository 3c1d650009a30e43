/*
 * Sets up the player's data folder and then takes its single-instance lock, turning a failure of
 * either into an empty path and a message.
 */
#include "game/glue/player_folder.h"

#include <cstring>
#include <exception>

#include "game/settings/player_folder.h"

namespace fs = std::filesystem;

fs::path vantorque_resolve_player_folder(const fs::path& program_folder, std::string* message) {
    fs::path folder;
    try {
        folder = vantorque::player_folder::set_up(program_folder);
    } catch (const std::exception& e) {
        *message = e.what();
        // The lock has not been tried yet, so a later call can still take it.
        return {};
    }
    namespace one = vantorque::single_instance;
    // Static like the outcome, because create runs only once and a later call still builds its
    // message from this error.
    static int error = 0;
    static const one::Outcome held = one::create(folder, &error);  // once a process
    switch (held) {
        case one::Outcome::held: return folder;
        case one::Outcome::busy:
            *message = "Vantorque is already running with this folder for your saves and settings: " + folder.string();
            return {};
        case one::Outcome::failed: break;
    }
    *message = "The single-instance lock for your saves and settings cannot be taken: " +
               std::string(std::strerror(error));
    return {};
}
