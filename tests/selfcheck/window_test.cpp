// Self-check windows on the long demo in-process: every window passes on our machine,
// overlay loading is frozen while one lasts, an injected fault shows as a cold mismatch, a machine changed on the third replay
// only fails, and a save request while recording aborts the window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/bus/mem.h"
#include "core/dispatch/run_loop.h"
#include "core/dispatch/site_tables.h"
#include "core/time/slice.h"
#include "gpu/display/gpu_display.h"
#include "overlays/overlay_loader.h"
#include "state/savestate.h"
#include "state/selfcheck/selfcheck.h"
#include "state_machine.h"

using namespace state_test;

namespace {

// Plays the demo with short self-check windows and judges the outcome from the log on stderr.
// `play` boots the machine, sets the switches, installs the hooks and runs the loop until
// `on_vblank` has counted enough frames. That callback also drives the self-check and, on request,
// asks for a save. The callback is a plain function, so it shares its counters and flags with the
// tests through the global `run`.
struct Run {
    int frames = 0, limit = 1200;
    bool save_while_recording = false, asked = false, frozen_seen = false;
} run;

void on_vblank() {
    // The request goes in before the tick of the same vblank, and `asked` keeps it to one per run.
    if (run.save_while_recording && !run.asked && selfcheck_state() == 3) {
        run.asked = true;
        savestate_request_save(0);
    }
    selfcheck_tick();
    selfcheck_present();
    // Gathers every sighting, since the freeze is over again by the time the run ends and the test
    // looks.
    run.frozen_seen |= overlay_load_frozen() != 0;
    if (++run.frames >= run.limit) sched_request_exit();
}

void rewrite_on_third(int pass, uint32_t index) {
    // Passes 1 and 2 stay untouched, so the change can only show between the second and third. The
    // XOR guarantees a different word whatever the demo had stored there.
    if (pass == 3 && index == 5) mem_write32(0x80000F00, mem_read32(0x80000F00) ^ 0x55AA);
}

class SelfcheckWindows : public ::testing::Test {
protected:
    cpu_state cpu{};
    void TearDown() override {
        // Environment variables, the probe and the vblank callback outlive a test in the same
        // process, so they are taken back here or the next test would start with them.
        for (const char* v : {"PSX_RB_SELFCHECK", "PSX_RB_SELFCHECK_INTERVAL", "PSX_RB_SELFCHECK_SPAN",
                              "PSX_RB_SELFCHECK_FAULT"})
            unsetenv(v);
        selfcheck_set_replay_probe(nullptr);
        selfcheck_reset();
        gpu_set_vblank_callback(nullptr);
        savestate_reset();
        run_loop_reset();
    }
    // Boots the long demo with the self-check on and runs `frames` frames; stderr.
    std::string play(int frames, const char* fault = "0") {
        reset_machine(cpu, guest_file("demo_long.cue"));
        setenv("PSX_RB_SELFCHECK", "1", 1);
        // 120 is the smallest interval the settings accept, and a span of 8 lets several windows
        // fit in about a thousand frames.
        setenv("PSX_RB_SELFCHECK_INTERVAL", "120", 1);
        setenv("PSX_RB_SELFCHECK_SPAN", "8", 1);
        setenv("PSX_RB_SELFCHECK_FAULT", fault, 1);
        slice_hooks hooks{};
        // Both modules fill the same struct before it is installed, so the loop gets the savestate
        // hooks and the self-check hooks together.
        savestate_fill_slice_hooks(&hooks);
        selfcheck_fill_slice_hooks(&hooks);
        run_loop_install_slice_hooks(&hooks);
        savestate_reset();
        savestate_configure(::testing::TempDir().c_str(), kBios, kEntry, "", 0);
        savestate_set_mods_token("");
        game_entry_set_target(kEntry);
        // `frozen_seen` and `save_while_recording` are not reset here; a test that depends on them
        // sets them before calling `play`.
        run.frames = 0;
        run.limit = frames;
        run.asked = false;
        gpu_set_vblank_callback(on_vblank);
        // An exit request left from an earlier run would end this one at once. It is cleared again
        // after the loop for whatever runs next.
        sched_clear_exit_request();
        ::testing::internal::CaptureStderr();
        // The capture is already on, so the start line that lists the switches lands in the
        // returned log.
        selfcheck_init(&cpu, kBios, kEntry);
        sched_run(&cpu);
        sched_clear_exit_request();
        return ::testing::internal::GetCapturedStderr();
    }
};

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(SelfcheckWindows, EveryWindowPasses) {
    run.frozen_seen = false;
    const std::string log = play(1150);
    // No overlay shard loads while a window re-simulates; loading is back once it ends.
    EXPECT_TRUE(run.frozen_seen);
    EXPECT_EQ(overlay_load_frozen(), 0);
    EXPECT_NE(log.find("morvelant: selfcheck enabled interval=120 span=8 fault=0 prime=1 mash=0 rate=75 "
                       "seed=12648430\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("morvelant: selfcheck win#1 PASS warm-resim(#2vs#3) 8/8; cold(#1vs#2) mismatched=0/8; "
                       "restore-drift 0/8 (pass=1 fail=0)\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("morvelant: selfcheck win#2 PASS warm-resim(#2vs#3) 8/8; cold(#1vs#2) mismatched=0/8; "
                       "restore-drift 0/8 (pass=2 fail=0)\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(count(log, "aborted"), 0u) << log;
}

// The fault lands at index 4 of 8 and makes the first pass differ from the second, which is the
// cold comparison. The verdict rests on passes 2 and 3, so the window still passes with 1/8 cold
// mismatches.
TEST_F(SelfcheckWindows, AnInjectedFaultIsAColdMismatchAndTheWindowStillPasses) {
    const std::string log = play(1000, "1");
    EXPECT_NE(log.find("morvelant: selfcheck win#1 fault injected idx=4\n"), std::string::npos) << log;
    EXPECT_NE(log.find("morvelant: selfcheck win#1 COLD idx=4 parts=ram raw_pc="), std::string::npos) << log;
    EXPECT_NE(log.find("morvelant: selfcheck win#1 cold idx=4 gpr_diff n=0 (none)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("morvelant: selfcheck win#1 PASS warm-resim(#2vs#3) 8/8; cold(#1vs#2) mismatched=1/8;"),
              std::string::npos)
        << log;
}

TEST_F(SelfcheckWindows, AMachineChangedOnTheThirdReplayOnlyFails) {
    selfcheck_set_replay_probe(rewrite_on_third);
    const std::string log = play(1000);
    // The change is made at index 5, so that is where the passes must first part. How many later
    // records differ is left open.
    EXPECT_NE(log.find("morvelant: selfcheck win#1 DIVERGE idx=5 parts=ram"), std::string::npos) << log;
    EXPECT_NE(log.find("morvelant: selfcheck win#1 FAIL warm-resim(#2vs#3) mismatched="), std::string::npos) << log;
}

TEST_F(SelfcheckWindows, ASaveRequestWhileRecordingAbortsTheWindow) {
    run.save_while_recording = true;
    const std::string log = play(960);
    // `TearDown` leaves this flag alone, so it has to be switched off here or later tests would
    // abort their windows too.
    run.save_while_recording = false;
    EXPECT_NE(log.find("morvelant: selfcheck win#1 aborted (user savestate during record)\n"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("win#1 PASS"), std::string::npos) << log;
}

}  // namespace
