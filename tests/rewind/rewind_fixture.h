// A console of ours with rewind switched on by PSX_REWIND, and back to off; the long demo
// with the start-up's slice hooks (the rewind service after the save-state one) and the
// host frame's tick from the vblank.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "core/dispatch/run_loop.h"
#include "core/time/slice.h"
#include "gpu/display/gpu_display.h"
#include "state/rewind/rewind.h"
#include "state/savestate.h"
#include "state_machine.h"

namespace rewind_test {

// Returns the start line rewind_init wrote.
inline std::string start_rewind(cpu_state& cpu, const std::string& disc = "") {
    state_test::reset_machine(cpu, disc);
    rewind_reset();
    setenv("PSX_REWIND", "1", 1);
    ::testing::internal::CaptureStderr();
    rewind_init(state_test::kBios, state_test::kEntry);
    cpu.pc = 0xBFC00000;
    return ::testing::internal::GetCapturedStderr();
}

inline void stop_rewind() {
    unsetenv("PSX_REWIND");
    rewind_reset();
    run_loop_reset();
}

// Told at every vblank after the host frame's tick; returns false to end the run.
inline std::function<bool()>& frame_watch() {
    static std::function<bool()> watch;
    return watch;
}

// Boots the long demo (or `disc`) with rewind on and runs it while the watch says so.
inline void run_demo(cpu_state& cpu, const std::string& folder, std::function<bool()> watch,
                     const std::string& disc = "demo_long.cue") {
    start_rewind(cpu, state_test::guest_file(disc));
    slice_hooks hooks{};
    savestate_fill_slice_hooks(&hooks);
    hooks.rewind_service = rewind_service;
    run_loop_install_slice_hooks(&hooks);
    savestate_reset();
    savestate_configure(folder.c_str(), state_test::kBios, state_test::kEntry, "scph1001", 0);
    frame_watch() = std::move(watch);
    gpu_set_vblank_callback([] {
        rewind_frame_tick();
        if (!frame_watch()()) sched_request_exit();
    });
    sched_clear_exit_request();
    sched_run(&cpu);
    gpu_set_vblank_callback(nullptr);
    sched_clear_exit_request();
}

}  // namespace rewind_test
