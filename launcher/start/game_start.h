// The game program started for the player: its five arguments, its environment (the
// data folder and the language), startup.log with the launcher's header, and the object
// through which the launcher owns the running game. The game outlives the launcher.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launcher/disc/supported_discs.h"
#include "launcher/process/child_process.h"

namespace vantorque::launcher {

// What to do when the game would not start or ended with an error (the system's own
// part of the messages).
inline constexpr const char* kStartFailureHint = "Check that the game is installed whole and the libraries it needs too";
inline constexpr const char* kExitFailureHint = "If a library is missing, install the packages the README names";

// "--no-launcher", "--game", the program folder's game description, "--disc", the disc.
std::vector<std::string> game_arguments(const std::filesystem::path& program_folder, const VerifiedDisc& disc);
// The identifier handed to SDL; empty, so no one sets it.
std::string application_id();
// The inherited environment without the names set here, then PSX_USER_DIR,
// VANTORQUE_LAUNCH_LANGUAGE ("English", or the language, a line feed and its disc) and
// SDL_APP_ID when there is one.
Environment game_environment(const Environment& inherited, const std::filesystem::path& data_folder,
                             const std::optional<RegionDisc>& language);
// startup.log's start line and a "launcher: " line for each header line.
std::string startup_log_header();

// Checks the installation, keeps the last startup.log as startup.previous.log and starts
// the game with its output in a new startup.log. Throws the installation's messages, or
// "The game could not be started: ..." when the system refused.
std::unique_ptr<ChildProcess> start_game(const std::filesystem::path& program_folder,
                                         const std::filesystem::path& data_folder, const VerifiedDisc& disc,
                                         const std::optional<RegionDisc>& language);

// The running game. Destroying it lets the game run on.
class GameProcess {
public:
    GameProcess(const std::filesystem::path& program_folder, const std::filesystem::path& data_folder,
                const VerifiedDisc& disc, const std::optional<RegionDisc>& language);
    // The exit code once the game has ended; never waits.
    std::optional<uint32_t> exit_code() { return process_->exit_code(); }
    uint64_t seconds_running() const;
    int process_id() const { return process_->process_id(); }

private:
    std::unique_ptr<ChildProcess> process_;
    int64_t started_ = 0;  // steady clock, nanoseconds
};

}  // namespace vantorque::launcher
