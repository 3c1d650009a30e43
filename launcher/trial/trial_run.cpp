/*
 * Runs the game once on a trial folder and turns its exit code and log into a verdict.
 * run_trial_game builds the command and environment, waits in short steps so that a cancel is
 * noticed, and reads run.log only after the game has ended by itself. The log decides first
 * whether the state was loaded; the exit code and the recorded frames then decide whether it ran.
 * The searched texts must match the game's output to the letter.
 */
#include "launcher/trial/trial_run.h"

#include <cinttypes>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "launcher/shared/data_folder.h"
#include "launcher/start/game_start.h"
#include "launcher/start/installation.h"
#include "launcher/trial/state_files.h"

namespace fs = std::filesystem;

namespace vantorque::launcher {
namespace {

constexpr std::string_view kCapsuleLine = "vantorque: capsule: ";
constexpr std::string_view kFramesIn = " frames in ";
constexpr std::string_view kAskedLength = " (the asked length)";

TrialRunResult verdict(TrialRunStatus status, std::string reason) { return {status, std::move(reason)}; }

std::string with_code(const char* text, uint32_t code) {
    char line[96];
    std::snprintf(line, sizeof line, "%s, code 0x%08" PRIX32, text, code);
    return line;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// strtoull over the text from `at`: white space skipped, digits up to the first other
// byte; false when no digit follows.
bool read_decimal(std::string_view text, size_t& at, uint64_t& value) {
    while (at < text.size() && is_space(text[at])) ++at;
    // A plus sign is accepted, a minus sign is not.
    if (at < text.size() && text[at] == '+') ++at;
    const size_t first = at;
    value = 0;
    bool overflow = false;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const uint64_t digit = uint64_t(text[at] - '0');
        // Asks before multiplying whether value * 10 + digit would pass the maximum. Later digits
        // are still consumed, so the position ends behind the whole number, and the wrapped value
        // is replaced by UINT64_MAX.
        if (value > (UINT64_MAX - digit) / 10) overflow = true;
        value = value * 10 + digit;
    }
    if (overflow) value = UINT64_MAX;
    return at > first;
}

}  // namespace

uint64_t capsule_frames_recorded(std::span<const uint8_t> log) {
    const std::string_view text(reinterpret_cast<const char*>(log.data()), log.size());
    // A line that does not fit is skipped and the search goes on one byte further. " 60 frames in
    // 1.0 s (the asked length)" after the prefix gives 60; the same line without its ending does
    // not count.
    for (size_t found = text.find(kCapsuleLine); found != std::string_view::npos;
         found = text.find(kCapsuleLine, found + 1)) {
        size_t at = found + kCapsuleLine.size();
        uint64_t frames = 0;
        if (!read_decimal(text, at, frames)) continue;
        // The last line may lack its newline: find then gives npos, and the text's size takes its
        // place.
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string_view rest = text.substr(at, end - at);
        if (rest.ends_with('\r')) rest.remove_suffix(1);
        if (rest.size() >= kFramesIn.size() && rest.starts_with(kFramesIn) && rest.ends_with(kAskedLength))
            return frames;
    }
    return 0;
}

// The frames asked for come from the constant the verdict compares with, so the request and the
// test cannot drift apart.
Environment trial_environment(const fs::path& trial_folder) {
    const Environment set = {
        {"PSX_USER_DIR", path_utf8(trial_folder)},
        {"PSX_HIDDEN_WINDOW", "1"},
        {"SDL_AUDIODRIVER", "dummy"},
        {"PSX_HEADLESS", "1"},
        {"PSX_LOAD_SLOT", "0"},
        {"PSX_VANTORQUE_CAPSULE_RECORD", std::to_string(kTrialFramesAsked)},
    };
    return merge_environment(read_environment(), set,
                             {"PSX_VANTORQUE_CAPSULE_REPLAY", "PSX_VANTORQUE_CAPSULE_FRAMES",
                              "PSX_VANTORQUE_LANGUAGE_DISC"});
}

TrialRunResult run_trial_game(const fs::path& program_folder, const fs::path& trial_folder,
                              const VerifiedDisc& installed, const std::atomic<bool>& cancel,
                              const TrialTerminate& terminate) {
    ProcessSpec spec;
    spec.program = game_program_path(program_folder);
    spec.arguments = game_arguments(program_folder, installed);
    spec.arguments.insert(spec.arguments.end(), {"--memcard-dir", "saves"});
    spec.working_folder = trial_folder;
    spec.environment = trial_environment(trial_folder);
    spec.output_file = trial_folder / "run.log";
    spec.tied = true;

    std::optional<ChildProcess> child;
    try {
        child.emplace(start_child_process(spec));
    } catch (const std::system_error&) {
        return verdict(TrialRunStatus::not_tried, "the game did not start");
    }
    std::optional<uint32_t> code;
    // 900 steps of 100 ms make the 90 seconds named in the message below, which is fixed text and
    // must follow any change of the constants. The cancel flag is looked at after each wait, and
    // an exit code from that same wait wins over it.
    for (unsigned step = 0; step < kTrialWaitSteps && !code; ++step) {
        code = child->wait(kTrialWaitStepMs);
        if (!code && cancel.load()) break;
    }
    if (!code) {
        const bool ended = terminate ? terminate(*child) : child->terminate();
        // A run still alive is ended with its group when the child is dropped, where the
        // system can.
        if (!ended) return verdict(TrialRunStatus::not_stopped, "the game could not be stopped");
        return verdict(TrialRunStatus::not_tried,
                       cancel.load() ? "cancelled" : "the game did not end within 90 seconds");
    }
    child.reset();

    const auto log = read_file_bytes(spec.output_file);
    if (!log) return verdict(TrialRunStatus::not_tried, "its log could not be read");
    const std::string_view text(reinterpret_cast<const char*>(log->data()), log->size());
    // The failure is looked for first, so a log holding both lines counts as not loaded.
    if (text.find("savestate: LOAD FAILED slot 0") != std::string_view::npos)
        return verdict(TrialRunStatus::does_not_run, "the game did not load it");
    // No word about the state was logged, so the run says nothing against it: not_tried, not
    // does_not_run. Exit code 3 ends the reason with "code 0x00000003".
    if (text.find("savestate: LOADED slot 0") == std::string_view::npos)
        return verdict(TrialRunStatus::not_tried,
                       with_code("the game ended before it loaded a state", *code));
    // Both signs are needed. An exit code of 0 with no complete recording line of at least 60
    // frames still counts as stopped after loading.
    if (*code == 0 && capsule_frames_recorded(*log) >= kTrialFramesAsked) return verdict(TrialRunStatus::loads, "");
    return verdict(TrialRunStatus::does_not_run, with_code("the game stopped after loading it", *code));
}

}  // namespace vantorque::launcher
