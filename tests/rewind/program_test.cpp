// The real program on the demo disc with rewind switched on: the start line names the
// settings in force and the run, capturing at its safe points, ends as usual.
#include <gtest/gtest.h>

#include "program_run.h"
#include "state_machine.h"

using namespace state_test;

namespace {

TEST(RewindProgram, TheSwitchPrintsItsLineAndTheRunEnds) {
    struct Case {
        const char* interval;
        const char* line;
    } cases[] = {
        {nullptr, "morvelant: rewind on (interval=15 fmv=4 depth=50 ~12.5s) — F8 / View / L3\n"},
        {"1", "morvelant: rewind on (interval=1 fmv=4 depth=50 ~0.8s) — F8 / View / L3\n"},
    };
    for (const Case& c : cases) {
        startup_test::Sandbox box;
        box.env["PSX_REWIND"] = "1";
        if (c.interval) box.env["PSX_REWIND_INTERVAL"] = c.interval;
        const startup_test::ProgramResult r =
            box.run({"--headless", "--bios", startup_test::boot_rom(), "--game", guest_file("demo.toml"), "--disc",
                     guest_file("demo.cue")});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
    }
}

}  // namespace
