// bench_rewind: the long demo from its disc in the interpreter with rewind off and then
// capturing every host frame (interval 1); prints each run's host time and their ratio
// against the target of at most 1.5x.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console_machine.h"
#include "core/time/slice.h"
#include "gpu/display/gpu_display.h"
#include "platform/clock.h"
#include "state/rewind/rewind.h"
#include "state/savestate.h"

namespace {

// Both runs hand the same two values to rewind_init, so only the rewind switch differs between
// them.
constexpr uint32_t kBios = 0x0B105C0Du, kEntry = 0x80010000u;
constexpr double kTarget = 1.5;

cpu_state cpu;
// Counted by the vblank callback and zeroed at the start of each run, so the total printed at the
// end is that of the second run.
uint32_t frames;

struct Run {
    double ms = 0;
    uint64_t cycles = 0;
    int snapshots = 0;
};

// Plays the disc once from reset. The clock is read right around sched_run, so loading, hook
// set-up and rewind_init stay out of the time.
Run run(const std::string& dir, bool rewind) {
    vt_test::reset_console(cpu, dir + "/bootrom.rom", dir + "/demo_long.cue");
    slice_hooks hooks{};
    savestate_fill_slice_hooks(&hooks);
    hooks.rewind_service = rewind_service;
    run_loop_install_slice_hooks(&hooks);
    rewind_reset();
    // The settings travel through the environment, so they have to be in place before rewind_init
    // is called.
    setenv("PSX_REWIND", rewind ? "1" : "0", 1);
    setenv("PSX_REWIND_INTERVAL", "1", 1);
    rewind_init(kBios, kEntry);
    frames = 0;
    gpu_set_vblank_callback([] {
        ++frames;
        rewind_frame_tick();
    });
    cpu_state_enter_reset(&cpu);
    const uint64_t t0 = platform_monotonic_ns();
    sched_run(&cpu);
    const uint64_t t1 = platform_monotonic_ns();
    gpu_set_vblank_callback(nullptr);
    // The snapshot count is taken before rewind_reset clears up after the run.
    Run r{double(t1 - t0) / 1e6, sched_now(), rewind_snapshot_count()};
    rewind_reset();
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : std::string(VT_GUEST_DIR);
    const Run off = run(dir, false);
    const Run on = run(dir, true);
    // A first run of 1000 ms and a second of 1400 ms give 1.40, which meets the target.
    const double ratio = off.ms > 0 ? on.ms / off.ms : 0.0;
    std::printf("bench_rewind: %u host frames, rewind off %.1f ms, capturing every frame %.1f ms (%d kept), "
                "ratio %.2fx (target <= %.1fx: %s; guest cycles %llu / %llu)\n",
                frames, off.ms, on.ms, on.snapshots, ratio, kTarget, ratio <= kTarget ? "met" : "missed",
                (unsigned long long)off.cycles, (unsigned long long)on.cycles);
    return 0;
}
