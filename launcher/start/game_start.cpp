/*
 * Prepares and starts the game process. start_game checks the installation, moves the last log
 * aside, and fills one ProcessSpec from the argument, environment and log-header functions.
 * GameProcess calls it from its constructor, so an object exists only if the start succeeded, and
 * then reports the process's age and exit code.
 */
#include "launcher/start/game_start.h"

#include <chrono>
#include <stdexcept>
#include <system_error>

#include "launcher/report/log_header.h"
#include "launcher/shared/data_folder.h"
#include "launcher/start/installation.h"

namespace fs = std::filesystem;

namespace vantorque::launcher {

namespace {

int64_t steady_nanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::vector<std::string> game_arguments(const fs::path& program_folder, const VerifiedDisc& disc) {
    return {"--no-launcher", "--game", path_utf8(program_folder / disc.disc->game_file), "--disc",
            path_utf8(disc.source)};
}

std::string application_id() { return {}; }

Environment game_environment(const Environment& inherited, const fs::path& data_folder,
                             const std::optional<RegionDisc>& language) {
    Environment set = {
        {"PSX_USER_DIR", path_utf8(data_folder)},
        {"VANTORQUE_LAUNCH_LANGUAGE", language ? language->language + "\n" + path_utf8(language->image) : "English"},
    };
    // application_id gives an empty text, so SDL_APP_ID is not among the names set here.
    if (const std::string id = application_id(); !id.empty()) set.emplace_back("SDL_APP_ID", id);
    return merge_environment(inherited, set, {});
}

std::string startup_log_header() {
    std::string text = startup_log_first_line();
    const std::string lines = report_header_lines();
    // Splits at CR LF and drops empty lines: "A", an empty line and "B" give two "launcher: "
    // lines. After a last line without CR LF, at lands beyond the size and the loop ends.
    for (size_t at = 0; at < lines.size();) {
        size_t end = lines.find("\r\n", at);
        if (end == std::string::npos) end = lines.size();
        if (end > at) text += "launcher: " + lines.substr(at, end - at) + "\r\n";
        at = end + 2;
    }
    return text;
}

std::unique_ptr<ChildProcess> start_game(const fs::path& program_folder, const fs::path& data_folder,
                                         const VerifiedDisc& disc, const std::optional<RegionDisc>& language) {
    // Comes first, so a failed check leaves both logs as they were. Being outside the try block,
    // its messages reach the player without the "could not be started" text.
    check_installation(program_folder, *disc.disc);
    std::error_code ignored;
    // Has to precede the start, which writes a new startup.log. A failure is ignored, since on a
    // first run there is no log to keep.
    fs::rename(data_folder / "startup.log", data_folder / "startup.previous.log", ignored);

    ProcessSpec spec;
    spec.program = game_program_path(program_folder);
    spec.arguments = game_arguments(program_folder, disc);
    spec.working_folder = program_folder;
    spec.environment = game_environment(read_environment(), data_folder, language);
    spec.output_file = data_folder / "startup.log";
    spec.text_written_first = startup_log_header();
    spec.tied = false;
    try {
        return std::make_unique<ChildProcess>(start_child_process(spec));
    } catch (const std::system_error& error) {
        throw std::runtime_error(std::string("The game could not be started: ") + error.what() + "\n" +
                                 kStartFailureHint + "\nHelp in the side bar has the steps");
    }
}

GameProcess::GameProcess(const fs::path& program_folder, const fs::path& data_folder, const VerifiedDisc& disc,
                         const std::optional<RegionDisc>& language)
    : process_(start_game(program_folder, data_folder, disc, language)), started_(steady_nanoseconds()) {}

// Whole seconds, rounded down: 2.9 s gives 2.
uint64_t GameProcess::seconds_running() const { return uint64_t(steady_nanoseconds() - started_) / 1000000000u; }

}  // namespace vantorque::launcher
