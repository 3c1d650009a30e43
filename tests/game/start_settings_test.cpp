// The start settings the game layer applies, and the intro skip that the environment
// decides over the settings file.
#include <gtest/gtest.h>

#include <cstdlib>

#include "config/settings/settings_record.h"
#include "game/audio/bass_cut.h"
#include "game/diagnostics/run_diagnostics.h"
#include "game/glue/start_settings.h"
#include "game/screens/retail_options.h"

namespace {

// The apply call returns true only when the variable is unset and the setting is on. Any set
// value, even an empty one, takes the decision away from the setting; "1" and "yes" then request
// the skip, while "0" and "" do not.
TEST(StartSettings, TheEnvironmentDecidesTheIntroSkipEitherWay) {
    struct Case {
        const char* value;  // null: unset
        bool setting;
        bool applied, requested;
    };
    const Case cases[] = {
        {"0", true, false, false}, {"1", false, false, true}, {nullptr, true, true, false},
        {nullptr, false, false, false}, {"", true, false, false}, {"yes", true, false, true},
    };
    for (const Case& c : cases) {
        if (c.value) setenv("PSX_VANTORQUE_SKIP_INTRO", c.value, 1);
        else unsetenv("PSX_VANTORQUE_SKIP_INTRO");
        user_settings s;
        s.game.skip_intro.choose(c.setting);
        // A std::string must not be built from a null pointer, so the unset case gets a word of
        // its own.
        const std::string what = std::string(c.value ? c.value : "unset") + (c.setting ? ", on" : ", off");
        EXPECT_EQ(vantorque_apply_start_settings(s), c.applied) << what;
        EXPECT_EQ(vantorque_skip_intro_requested(), c.requested) << what;
    }
    // The environment belongs to the whole process, so a value left here would reach later tests.
    unsetenv("PSX_VANTORQUE_SKIP_INTRO");
}

// Walks one settings object through three applies: nothing chosen, both values chosen, then the
// environment against the chosen logging. Each apply must replace what the previous one left in
// the audio and diagnostics modules.
TEST(StartSettings, BassCutAndDetailedLoggingComeFromTheSettings) {
    // A value inherited from the shell would override the settings and spoil the first two steps.
    unsetenv("PSX_VANTORQUE_DETAILED_LOGGING");
    user_settings s;
    vantorque_apply_start_settings(s);
    EXPECT_EQ(vantorque::audio::bass_cut_level(), 1) << "absent: reduced";
    EXPECT_FALSE(vantorque::diagnostics::detailed_logging_on());
    // 0 differs from the default of 1, so the next check shows that a chosen value arrived.
    s.game.bass_cut.choose(0);
    s.game.detailed_logging.choose(true);
    vantorque_apply_start_settings(s);
    EXPECT_EQ(vantorque::audio::bass_cut_level(), 0);
    EXPECT_TRUE(vantorque::diagnostics::detailed_logging_on());
    // The setting is still on here, so the logging can go off only because the variable outranks
    // it.
    setenv("PSX_VANTORQUE_DETAILED_LOGGING", "0", 1);
    vantorque_apply_start_settings(s);
    EXPECT_FALSE(vantorque::diagnostics::detailed_logging_on());
    unsetenv("PSX_VANTORQUE_DETAILED_LOGGING");
    // The level is global, so it is set back to 0 for whatever test follows.
    vantorque::audio::set_bass_cut(0);
}

// The player's music, sound and sway reach the game's own options at start: unset volumes
// follow the game, an unset sway is light outside a replay and the game's in one.
TEST(StartSettings, TheGamesOwnOptionsAreForcedFromTheSettings) {
    namespace ro = vantorque::retail_options;
    struct Case {
        const char* what;
        // The mark is -2 because -1 already has a meaning in the results: an option that is not
        // forced and stays the game's own.
        int music, sound, sway;  // -2: not in the file
        bool replay;
        int forced[ro::kOptions];
    };
    const Case cases[] = {
        {"nothing set", -2, -2, -2, false, {-1, -1, 1}},
        {"nothing set, in a replay", -2, -2, -2, true, {-1, -1, -1}},
        {"all set", 3, 0, 2, false, {3, 0, 2}},
        {"sway set, in a replay", -2, 6, 0, true, {-1, 6, 0}},
        {"out of range", 12, -9, 5, false, {7, -1, 2}},
    };
    for (const Case& c : cases) {
        // Forced values persist between applies, so without this a case could pass on what the one
        // before it forced.
        ro::reset();
        if (c.replay) setenv("PSX_VANTORQUE_CAPSULE_REPLAY", "1", 1);
        else unsetenv("PSX_VANTORQUE_CAPSULE_REPLAY");
        user_settings s;
        if (c.music != -2) s.game.music_volume.choose(c.music);
        if (c.sound != -2) s.game.sound_volume.choose(c.sound);
        if (c.sway != -2) s.game.camera_sway.choose(c.sway);
        vantorque_apply_start_settings(s);
        for (int i = 0; i < ro::kOptions; ++i) EXPECT_EQ(ro::forced_value(i), c.forced[i]) << c.what << ", option " << i;
    }
    unsetenv("PSX_VANTORQUE_CAPSULE_REPLAY");
    ro::reset();
}

}  // namespace

// Completing fills in what was not chosen and marks it as chosen, as the HUD scale of 100 shows,
// and leaves the look speed of 250 alone. A frame rate that is present but too low is raised, 12
// to 30.
TEST(StartSettings, CompletingKeepsTheChosenAndClampsTheFrameRate) {
    user_settings s;
    s.game.look_speed.choose(250);
    // The flag must go with the number, since it is what marks the rate as read from the file.
    s.has_frame_interpolation_fps = true, s.frame_interpolation_fps = 12;
    vantorque_complete_settings(s);
    EXPECT_EQ(s.game.look_speed.value, 250);
    EXPECT_EQ(s.game.hud_scale, (Chosen<std::int32_t>{true, 100}));
    EXPECT_EQ(s.frame_interpolation_fps, 30);
    EXPECT_FALSE(s.has_vsync) << "the runtime's own sections stay as read";
}
