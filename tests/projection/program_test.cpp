// The real program reads [video] fov_scale from the player's settings.toml at start-up:
// a refused value is reported once and the run goes on faithfully.
#include <gtest/gtest.h>

#include <string>

#include "program_run.h"

namespace {

using namespace startup_test;

struct RunCase {
    const char* what;
    const char* settings;  // null: no settings file
    const char* message;   // expected on standard error, null: none
};

const RunCase kRuns[] = {
    {"fov_scale 9 is refused", "[video]\nfov_scale = 9\n",
     "morvelant: settings.toml [video] fov_scale 9 ignored (must be > 0 and <= 8)\n"},
    {"fov_scale 2 is taken", "[video]\nfov_scale = 2\n", nullptr},
    {"no settings file is no bad setting", nullptr, nullptr},
};

class FovAtStartUp : public ::testing::TestWithParam<RunCase> {};

TEST_P(FovAtStartUp, RunsTheBootRomToItsEnd) {
    const RunCase& c = GetParam();
    Sandbox box;
    if (c.settings) box.write("user/settings.toml", c.settings);
    const ProgramResult r = box.run({"--headless", "--bios", boot_rom()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("morvelant runtime: execution completed, PC=0x00000000\n"), std::string::npos) << r.out;
    const std::string err = masked(r.err);
    EXPECT_EQ(err, opening_lines() + (c.message ? c.message : ""));
}

INSTANTIATE_TEST_SUITE_P(Settings, FovAtStartUp, ::testing::ValuesIn(kRuns),
                         [](const auto& info) { return case_name(info.param.what); });

}  // namespace
