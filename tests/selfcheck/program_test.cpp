// The real program on the long demo with the self-check switched on: the start line
// names the switches in force, a window passes, and the run ends as usual.
#include <gtest/gtest.h>

#include "program_run.h"
#include "state_machine.h"

using namespace state_test;

namespace {

TEST(SelfcheckProgram, TheSwitchPrintsItsLineAndAWindowPasses) {
    startup_test::Sandbox box;
    box.env["PSX_RB_SELFCHECK"] = "1";
    box.env["PSX_RB_SELFCHECK_INTERVAL"] = "120";
    const startup_test::ProgramResult r =
        box.run({"--headless", "--bios", startup_test::boot_rom(), "--game", guest_file("demo_long.toml"), "--disc",
                 guest_file("demo_long.cue")});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("morvelant: selfcheck enabled interval=120 span=32 fault=0 prime=1 mash=0 rate=75 "
                         "seed=12648430\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("morvelant: selfcheck win#1 PASS warm-resim(#2vs#3) 32/32; cold(#1vs#2) mismatched=0/32; "
                         "restore-drift 0/32 (pass=1 fail=0)\n"),
              std::string::npos)
        << r.err;
}

}  // namespace
