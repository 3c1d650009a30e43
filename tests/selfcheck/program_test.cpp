// The real program on the long demo with the self-check switched on: the start line
// names the switches in force, a window passes, and the run ends as usual; with the SPU
// digest left to its registers the line says so once and windows still pass.
#include <gtest/gtest.h>

#include "program_run.h"
#include "state_machine.h"

using namespace state_test;

namespace {

startup_test::ProgramResult run_selfcheck(bool regs_only) {
    startup_test::Sandbox box;
    box.env["PSX_RB_SELFCHECK"] = "1";
    box.env["PSX_RB_SELFCHECK_INTERVAL"] = "120";
    if (regs_only) box.env["PSX_RB_SPU_DIG_REGS_ONLY"] = "1";
    return box.run({"--headless", "--bios", startup_test::boot_rom(), "--game", guest_file("demo_long.toml"), "--disc",
                    guest_file("demo_long.cue")});
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

const char kPass[] = "morvelant: selfcheck win#1 PASS warm-resim(#2vs#3) 32/32; cold(#1vs#2) mismatched=0/32; "
                     "restore-drift 0/32 (pass=1 fail=0)\n";
const char kRegsOnly[] = "morvelant: rb SPU digest REGS-ONLY (PSX_RB_SPU_DIG_REGS_ONLY=1 \xE2\x80\x94 skip SPU RAM in "
                         "spu/aux)\n";

TEST(SelfcheckProgram, TheSwitchPrintsItsLineAndAWindowPasses) {
    const startup_test::ProgramResult r = run_selfcheck(false);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("morvelant: selfcheck enabled interval=120 span=32 fault=0 prime=1 mash=0 rate=75 "
                         "seed=12648430\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(kPass), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(kRegsOnly), std::string::npos);
    // Overlay loading stays frozen through the window's passes; the demo registers no
    // overlay region.
    for (const char* pass : {"replay#1 begin", "replay#2 begin", "replay#3 begin"}) {
        const size_t at = r.err.find(std::string("morvelant: selfcheck win#1 ") + pass);
        ASSERT_NE(at, std::string::npos) << pass << "\n" << r.err;
        const std::string line = r.err.substr(at, r.err.find('\n', at) - at);
        EXPECT_NE(line.find(" ovl=0 freeze=1"), std::string::npos) << line;
    }
}

TEST(SelfcheckProgram, TheSpuDigestWithoutSoundRamSaysSoOnce) {
    const startup_test::ProgramResult r = run_selfcheck(true);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(count(r.err, kRegsOnly), 1u) << r.err;
    EXPECT_NE(r.err.find(kPass), std::string::npos) << r.err;
}

}  // namespace
