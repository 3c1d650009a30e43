// The real program on the long demo: with no account it says where to sign in and plays
// on; with a sealed account and the fake service on 127.0.0.1 it names the disc, unlocks
// an achievement on the demo's frame word and sends the award.
#include <gtest/gtest.h>

#include <filesystem>

#include "canned_service.h"
#include "env_setting.h"
#include "fake_achievements.h"
#include "launcher/shared/achievements/account_file.h"
#include "program_run.h"

namespace {

std::string guest_file(const std::string& name) { return std::string(VT_GUEST_DIR) + "/" + name; }

startup_test::ProgramResult run_demo(const startup_test::Sandbox& box) {
    return box.run({"--headless", "--bios", startup_test::boot_rom(), "--game", guest_file("demo_long.toml"), "--disc",
                    guest_file("demo_long.cue")});
}

TEST(AchievementsProgram, WithoutAnAccountItSaysWhereToSignIn) {
    startup_test::Sandbox box;
    const startup_test::ProgramResult r = run_demo(box);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("achievements: no account, sign in on the launcher's Achievements page\n"), std::string::npos)
        << r.err;
}

TEST(AchievementsProgram, WithASealedAccountItUnlocksOnTheFrameWord) {
    startup_test::Sandbox box;
    vt_test::FakeAchievements service;
    for (const auto& [r, json] : vt_test::canned_answers()) service.answer(r, json);
    // The demo counts its frames in the word at 0x80000F84.
    service.answer("patch", vt_test::patch_json({{1, "Sixty", "0xX000f84=60"}}));
    const std::string keys = box.root() + "/keys";
    std::filesystem::create_directories(keys);
    std::filesystem::create_directories(box.user_dir());
    {
        vt_test::EnvSetting home("XDG_CONFIG_HOME", keys);
        vantorque::achievements::save_account_file(box.user_dir(), {vt_test::kUser, vt_test::kToken});
    }
    box.env["XDG_CONFIG_HOME"] = keys;
    box.env["PSX_VANTORQUE_ACHIEVEMENTS_HOST"] = service.host();
    const startup_test::ProgramResult r = run_demo(box);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const size_t at = r.err.find("achievements: disc ");
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find_first_not_of("0123456789abcdef", at + 19), at + 19 + 32) << r.err;
    EXPECT_NE(r.err.find("achievements: Sixty: Do Sixty\n", at), std::string::npos) << r.err;
    EXPECT_EQ(service.count("awardachievement"), 1u) << r.err;
    EXPECT_EQ(r.err.find(vt_test::kToken), std::string::npos);
}

}  // namespace
