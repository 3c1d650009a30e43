// The title netplay profile's queries, settings identity and digest, without a profile
// (as this program runs) and with one a test registers.
#include <gtest/gtest.h>

#include <string>

#include "mods/title_netplay.h"

namespace {

// Pins down the title netplay queries in two states, with no profile registered and with the
// fixture's own, and checks how an aspect ratio maps to a view mode. The registry behind the
// queries is global and keeps the pointer it is given, so teardown unregisters the profile before
// the fixture that owns it goes away. The active flag, settings text and view mode are held
// outside the profile, so the order of calls inside a test matters.
int probe() { return 7; }

class TitleNetplay : public ::testing::Test {
protected:
    // 0b011 is a mask in which bit n allows view mode n: modes 0 and 1 can be selected here, mode
    // 2 cannot.
    TitleNetplayProfile profile{"sim", "prof", 0, 0, 1, 0b011, "render", probe, 1, "settings.pkg", "tune",
                                nullptr, nullptr, nullptr, nullptr, nullptr};
    void TearDown() override {
        mod_title_netplay_register(nullptr);
        MorvelantV4::mod_title_netplay_reset();
    }
};

TEST_F(TitleNetplay, WithoutAProfileEveryQueryAnswersNeutrally) {
    EXPECT_EQ(mod_title_netplay_plugin(), nullptr);
    mod_title_netplay_set_active(1);
    EXPECT_EQ(mod_title_netplay_active(), 0);
    EXPECT_EQ(mod_title_netplay_ready(), 1);
    for (int kind : {0, 1, 2}) EXPECT_EQ(mod_title_netplay_renderer_ok(kind), 1);
    EXPECT_EQ(mod_title_netplay_allows_delay_sync(), 1);
    EXPECT_EQ(mod_title_netplay_select_view_mode(1), 0);
    EXPECT_EQ(mod_title_netplay_has_state_probe(), 0);
    EXPECT_EQ(mod_title_netplay_state_probe(), 0);
    EXPECT_EQ(mod_title_netplay_set_settings_text(""), 1);
    EXPECT_EQ(mod_title_netplay_set_settings_text(nullptr), 0);
    EXPECT_EQ(mod_title_netplay_set_settings_text(std::string(64, 'a').c_str()), 0);
    // Without a profile the digest hands its input back in lower case: empty stays empty, which
    // the "x" put in first makes visible, 64 hex digits are taken, and a wrong length or a g is
    // refused.
    char out[65] = "x";
    EXPECT_EQ(mod_title_profile_digest("", out), 1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(mod_title_profile_digest(std::string(64, 'B').c_str(), out), 1);
    EXPECT_EQ(std::string(out), std::string(64, 'b'));
    EXPECT_EQ(mod_title_profile_digest(std::string(32, 'a').c_str(), out), 0);
    EXPECT_EQ(mod_title_profile_digest(std::string(64, 'g').c_str(), out), 0);
    std::string error;
    EXPECT_TRUE(MorvelantV4::mod_title_netplay_plan({}, &error));
}

TEST_F(TitleNetplay, AProfileAnswersFromItsFields) {
    mod_title_netplay_register(&profile);
    EXPECT_EQ(mod_title_netplay_ready(), 1);  // off: ready whatever the profile says
    mod_title_netplay_set_active(1);
    EXPECT_EQ(mod_title_netplay_ready(), 0);
    EXPECT_EQ(mod_title_netplay_state_probe(), 7);
    EXPECT_EQ(mod_title_netplay_renderer_ok(0), 0);
    EXPECT_EQ(mod_title_netplay_renderer_ok(1), 1);
    EXPECT_EQ(mod_title_netplay_allows_delay_sync(), 0);
    EXPECT_EQ(mod_title_netplay_select_view_mode(2), 0);
    EXPECT_EQ(mod_title_netplay_select_view_mode(3), 0);
    EXPECT_EQ(mod_title_netplay_select_view_mode(1), 1);
    EXPECT_EQ(mod_title_netplay_view_mode(), 1);

    const std::string upper = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";
    EXPECT_EQ(mod_title_netplay_set_settings_text(upper.substr(0, 63).c_str()), 0);
    ASSERT_EQ(mod_title_netplay_set_settings_text(upper.c_str()), 1);
    EXPECT_EQ(std::string(mod_title_netplay_settings_text()),
              "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

    // The digest is a SHA-256 of everything the profile fixes: a change of one input changes it.
    char first[65], second[65];
    ASSERT_EQ(mod_title_profile_digest("", first), 1);
    EXPECT_EQ(std::string(first).size(), 64u);
    // first was taken in view mode 1. Mode 0 gives another digest and going back gives the first
    // again, so the result hangs on the current state and not on earlier calls.
    mod_title_netplay_select_view_mode(0);
    ASSERT_EQ(mod_title_profile_digest("", second), 1);
    EXPECT_NE(std::string(first), std::string(second));
    mod_title_netplay_select_view_mode(1);
    ASSERT_EQ(mod_title_profile_digest("", second), 1);
    EXPECT_EQ(std::string(first), std::string(second));

    // Clears the flag and the text although the profile stays registered.
    MorvelantV4::mod_title_netplay_reset();
    EXPECT_EQ(mod_title_netplay_active(), 0);
    EXPECT_STREQ(mod_title_netplay_settings_text(), "");
}

// The host's view chooses the title's view mode; near misses of a ratio are 4:3.
TEST(TitleViewMode, AnAspectGivesItsViewMode) {
    // The ratio must be exact: 5040 * 9 equals 2160 * 21, but 3440 * 9 = 30960 while 1440 * 21 =
    // 30240. -16:-9 would pass such a cross product, so the sign counts too.
    const struct {
        int32_t width, height;
        int mode;
    } cases[] = {{21, 9, 2}, {5040, 2160, 2}, {16, 9, 1}, {1920, 1080, 1}, {4, 3, 0},
                 {3440, 1440, 0}, {2560, 1080, 0}, {0, 9, 0}, {16, 0, 0}, {-16, -9, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(MorvelantV4::mod_title_view_mode_of_aspect(c.width, c.height), c.mode) << c.width << ":" << c.height;
}

}  // namespace
