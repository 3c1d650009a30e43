// The real program chooses the precise-geometry options at start-up and says so.
#include <gtest/gtest.h>

#include <string>

#include "program_run.h"

namespace {

using namespace startup_test;

// Runs the whole program headless in a sandbox, with and without PSX_GEOMETRY_CORRECTION in its
// environment, and searches its standard output for the line about geometry correction.
TEST(GeometryOptionAtStartUp, TheSwitchTurnsGeometryCorrectionOn) {
    Sandbox box;
    box.env["PSX_GEOMETRY_CORRECTION"] = "1";
    const ProgramResult r = box.run({"--headless", "--bios", boot_rom()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("morvelant: geometry correction on, perspective texturing "), std::string::npos) << r.out;
}

TEST(GeometryOptionAtStartUp, NothingIsSaidWhileBothAreOff) {
    Sandbox box;
    const ProgramResult r = box.run({"--headless", "--bios", boot_rom()});
    // The search text stops before the on or off state, so either form would fail.
    EXPECT_EQ(r.out.find("morvelant: geometry correction"), std::string::npos) << r.out;
}

}  // namespace
