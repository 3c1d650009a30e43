// The real program: the first-frame line the launcher waits for, and the detailed log's
// header when the environment asks for it.
#include <gtest/gtest.h>

#include <string>

#include "program_run.h"

using namespace startup_test;

namespace {

std::string guest_file(const char* name) { return std::string(VT_GUEST_DIR) + "/" + name; }

ProgramResult run_demo(Sandbox& box) {
    return box.run({"--headless", "--bios", boot_rom(), "--game", guest_file("demo.toml"), "--disc",
                    guest_file("demo.cue")});
}

TEST(GameProgram, TheDemoTellsItsFirstFrame) {
    Sandbox box;
    const ProgramResult r = run_demo(box);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const size_t at = r.out.find("vantorque: first frame ");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("vantorque: first frame ", at + 1), std::string::npos) << "once a run";
    EXPECT_NE(r.out.find(" s after the start\n", at), std::string::npos);
    EXPECT_EQ(r.out.find("detailed logging on"), std::string::npos);
}

TEST(GameProgram, DetailedLoggingFromTheEnvironmentWritesItsHeader) {
    Sandbox box;
    box.env["PSX_VANTORQUE_DETAILED_LOGGING"] = "1";
    const ProgramResult r = run_demo(box);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Headless: no GL driver to offer its messages.
    EXPECT_NE(r.out.find("vantorque: +0."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("s detailed logging on, driver messages not offered by this driver\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("s controllers: none\n"), std::string::npos) << r.out;
}

}  // namespace
