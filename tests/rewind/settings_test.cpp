// Rewind settings: environment ranges, snapping with ties to the smaller, the player's
// values as start-up hands them over.
#include <gtest/gtest.h>

#include <cstdlib>

#include "state/rewind/rewind.h"

namespace {

// One variable set to one text, with all three settings expected, so a value that leaks into
// another setting shows up. The defaults are 15, 4 and 50.
struct EnvCase {
    const char* name;
    const char* value;
    uint32_t interval, fmv, depth;
};

class RewindSettings : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    // Runs before and after each test, and before each case, so neither the caller's environment
    // nor player values set earlier reach the next reading.
    static void clear() {
        for (const char* n : {"PSX_REWIND", "PSX_REWIND_INTERVAL", "PSX_REWIND_FMV_INTERVAL", "PSX_REWIND_DEPTH"})
            unsetenv(n);
        rewind_reset();
    }
};

TEST_F(RewindSettings, EnvironmentValuesAreClampedAndSnapped) {
    // Ties go down: 10 lies between 8 and 12 and gives 8, and 175 lies between 150 and 200 and
    // gives 150. The movie interval is clamped to 1-16 but not snapped, so 7 stays 7, and an empty
    // text leaves its default of 4.
    const EnvCase cases[] = {
        {"PSX_REWIND_INTERVAL", "10", 8, 4, 50},   {"PSX_REWIND_INTERVAL", "0", 1, 4, 50},
        {"PSX_REWIND_INTERVAL", "99", 15, 4, 50},  {"PSX_REWIND_INTERVAL", "-3", 15, 4, 50},
        {"PSX_REWIND_INTERVAL", "6", 4, 4, 50},    {"PSX_REWIND_DEPTH", "3", 15, 4, 50},
        {"PSX_REWIND_DEPTH", "175", 15, 4, 150},   {"PSX_REWIND_DEPTH", "500", 15, 4, 200},
        {"PSX_REWIND_DEPTH", "75", 15, 4, 50},     {"PSX_REWIND_DEPTH", "125", 15, 4, 100},
        {"PSX_REWIND_FMV_INTERVAL", "40", 15, 16, 50}, {"PSX_REWIND_FMV_INTERVAL", "0", 15, 1, 50},
        {"PSX_REWIND_FMV_INTERVAL", "7", 15, 7, 50},   {"PSX_REWIND_FMV_INTERVAL", "", 15, 4, 50},
    };
    for (const EnvCase& c : cases) {
        // Without this the interval "6" would still be set in the depth cases, which expect 15.
        clear();
        setenv(c.name, c.value, 1);
        const rewind_settings s = rewind_settings_in_force();
        EXPECT_EQ(s.interval, c.interval) << c.name << "=" << c.value;
        EXPECT_EQ(s.fmv_interval, c.fmv) << c.name << "=" << c.value;
        EXPECT_EQ(s.depth, c.depth) << c.name << "=" << c.value;
    }
}

// PSX_REWIND set to "1" or "0" overrides the player's switch either way, while an empty text
// leaves it in force. Negative player values end at the top of the range, -5 as 15 and -1 as 200,
// whereas an interval of 0 becomes 1.
TEST_F(RewindSettings, PlayerValuesSnapAndTheSwitchWins) {
    struct Case {
        int enabled, interval, depth;
        const char* env;
        int on;
        uint32_t want_interval, want_depth;
    } cases[] = {
        {1, 0, 60, nullptr, 1, 1, 50},  {0, -5, -1, nullptr, 0, 15, 200}, {0, 13, 120, "1", 1, 12, 100},
        {1, 4, 150, "0", 0, 4, 150},    {1, 30, 400, "", 1, 15, 200},
    };
    for (const Case& c : cases) {
        clear();
        // A null leaves the variable unset, which is a different case from setting it to an empty
        // text.
        if (c.env) setenv("PSX_REWIND", c.env, 1);
        rewind_set_enabled_setting(c.enabled);
        rewind_set_interval_setting(c.interval);
        rewind_set_depth_setting(c.depth);
        const rewind_settings s = rewind_settings_in_force();
        EXPECT_EQ(s.enabled, c.on) << c.interval;
        EXPECT_EQ(s.interval, c.want_interval) << c.interval;
        EXPECT_EQ(s.depth, c.want_depth) << c.depth;
    }
}

}  // namespace
