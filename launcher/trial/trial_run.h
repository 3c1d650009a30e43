// One hidden run of the game program on a throw-away player data folder (the trial
// folder): it loads the state in its slot 0, records 60 frames and ends; its exit code and
// output give the verdict. The run is tied to the launcher and never outlives it.
#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "launcher/disc/supported_discs.h"
#include "launcher/process/child_process.h"
#include "launcher/process/environment.h"

namespace vantorque::launcher {

enum class TrialRunStatus { loads = 0, does_not_run = 1, not_tried = 2, not_stopped = 3 };

struct TrialRunResult {
    TrialRunStatus status = TrialRunStatus::not_tried;
    std::string reason;  // empty for loads
};

inline constexpr unsigned kTrialWaitStepMs = 100;
inline constexpr unsigned kTrialWaitSteps = 900;
inline constexpr uint64_t kTrialFramesAsked = 60;

// How a run that must be ended is ended; the tests put a failing one in its place.
using TrialTerminate = std::function<bool(ChildProcess&)>;

// Blocks for the whole run; every failure comes back as a status.
TrialRunResult run_trial_game(const std::filesystem::path& program_folder, const std::filesystem::path& trial_folder,
                              const VerifiedDisc& installed, const std::atomic<bool>& cancel,
                              const TrialTerminate& terminate = {});

Environment trial_environment(const std::filesystem::path& trial_folder);
// The frames of the first whole recording line of the log; 0 when there is none.
uint64_t capsule_frames_recorded(std::span<const uint8_t> log);

}  // namespace vantorque::launcher
