// The option catalog: its rows, the conversions between menu units and what is stored,
// and the queries the menu and the launcher ask.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "game/settings/catalog.h"

namespace vs = vantorque::settings;

namespace {

// Checks the table of options and the code that turns a menu number into a stored setting and
// back. A row carries its key, range and default plus functions to set, get and ask whether a
// player chose it, all working on a `user_settings` passed in. Most tests start from
// `settings_defaults`, change it through a row or directly, then compare the raw field, the menu
// reading and the effective value. `option` looks a row up by key; an unknown key fails the test
// and yields an empty row, as a reference has to bind to something.
const vs::Option& option(const char* key) {
    const vs::Option* o = vs::find_option(key);
    EXPECT_NE(o, nullptr) << key;
    static const vs::Option none{};
    return o ? *o : none;
}

TEST(SettingsCatalog, RowsAreUniqueAndWithinTheirOwnRange) {
    const auto all = vs::catalog();
    ASSERT_EQ(all.size(), 87u);
    std::set<std::string> keys;
    for (const vs::Option& o : all) {
        EXPECT_TRUE(keys.insert(o.key_path).second) << o.key_path;
        // The lookup must give the very row in the table, not a copy or an earlier row with the
        // same key.
        EXPECT_EQ(vs::find_option(o.key_path), &o);
        EXPECT_LE(o.minimum, o.default_value) << o.key_path;
        // A choice is stored as an index, so its limits stay below the number of choices: with
        // four choices the highest is 3. For the other kinds the maximum itself is allowed.
        if (o.kind == vs::OptionKind::choice) {
            EXPECT_LT(o.maximum, std::int32_t(o.choices.size())) << o.key_path;
            EXPECT_LT(o.default_value, std::int32_t(o.choices.size())) << o.key_path;
        } else {
            EXPECT_LE(o.default_value, o.maximum) << o.key_path;
        }
        // Prerequisites are plain key strings, so a misspelled one would compile and is caught
        // here.
        for (const char* p : o.prerequisites) EXPECT_NE(vs::find_option(p), nullptr) << o.key_path << " needs " << p;
    }
    // Keys match exactly: a trailing space or a missing last letter finds nothing.
    EXPECT_EQ(vs::find_option("video.vsync "), nullptr);
    EXPECT_EQ(vs::find_option("video.vsyn"), nullptr);
    EXPECT_EQ(vs::find_option("vantorque.nothing"), nullptr);
    EXPECT_STREQ(all.front().key_path, "video.fullscreen");
    EXPECT_STREQ(all.back().key_path, "vantorque.fog_shape");
    EXPECT_STREQ(option("vantorque.texture_filtering").help,
                 "Nearest: sharp, visible texture pixels\nBilinear: softens pixel edges\nTrilinear: also reduces "
                 "distant shimmer\nAnisotropic: sharp pixels at a slant, costs more\nxBR: smooths diagonals and "
                 "pixel contours\n\nRecommended: Nearest or xBR");
    EXPECT_STREQ(option("vantorque.multisampling").note,
                 "Recommended: 2x\nCost: 4x and 8x are much heavier, especially SSAA");
    // A missing note is null while a missing help text is an empty string, so callers have to test
    // the two differently.
    EXPECT_EQ(option("vantorque.occlusion_strength").note, nullptr);
    EXPECT_STREQ(option("vantorque.occlusion_strength").help, "");
}

// set(v) then what is stored and what get and the effective value give.
TEST(SettingsCatalog, ConversionsBetweenMenuUnitsAndStoredValues) {
    // `set` is the number the menu passes in, `stored` inspects the raw fields afterwards, and
    // `get` is what the menu then shows. It differs from `set` where the value was clamped or not
    // accepted.
    struct Case {
        const char* key;
        std::int32_t set;
        std::function<bool(const user_settings&)> stored;
        std::int32_t get;
    };
    // Field of view is stored as a zoom in percent held between 85 and 125. 90 degrees gives 100;
    // 120 would need 173, so it stops at 125 and reads back as 103; 60 would need 58, stops at 85
    // and reads back as 81. Dead zone 50 is half of 32768, but 37 is stored as 12000, not the
    // proportional 12124, and still reads back as 37. Too high a number is not handled alike
    // everywhere: draw distance 9 ends at choice 3, modern controls 2 at choice 0.
    const Case cases[] = {
        {"controller.deadzone", 37,
         [](const user_settings& s) { return s.deadzone == 12000 && s.pad_deadzone[4] == 12000 && s.has_pad_deadzone[4]; },
         37},
        {"controller.deadzone", 50, [](const user_settings& s) { return s.deadzone == 16384; }, 50},
        {"vantorque.field_of_view", 90, [](const user_settings& s) { return s.game.field_of_view.value == 100; }, 90},
        {"vantorque.field_of_view", 120, [](const user_settings& s) { return s.game.field_of_view.value == 125; }, 103},
        {"vantorque.field_of_view", 60, [](const user_settings& s) { return s.game.field_of_view.value == 85; }, 81},
        {"vantorque.multisampling", 5,
         [](const user_settings& s) { return s.game.multisampling.value == 4 && s.game.sample_shading.value; }, 5},
        {"vantorque.multisampling", 2,
         [](const user_settings& s) { return s.game.multisampling.value == 4 && !s.game.sample_shading.value; }, 2},
        {"video.vsync", 0, [](const user_settings& s) { return s.vsync == -1; }, 0},
        {"video.supersampling", 3, [](const user_settings& s) { return s.supersampling == 4; }, 3},
        {"vantorque.camera_sway", 0, [](const user_settings& s) { return s.game.camera_sway.value == 2; }, 0},
        {"vantorque.draw_distance", 9, [](const user_settings& s) { return s.game.draw_distance.value == 200; }, 3},
        {"vantorque.resolution", 6, [](const user_settings& s) { return s.game.resolution.value == "1920x1080"; }, 6},
        {"vantorque.resolution", 13, [](const user_settings& s) { return s.game.resolution.value.empty(); }, 0},
        {"video.aspect_ratio", 4,
         [](const user_settings& s) { return s.adaptive_view && s.aspect_width == 32 && s.aspect_height == 9; }, 4},
        {"video.aspect_ratio", 2, [](const user_settings& s) { return !s.adaptive_view && s.aspect_width == 21; }, 2},
        {"vantorque.modern_controls", 2, [](const user_settings& s) { return !s.game.modern_controls.value; }, 0},
        {"vantorque.horizontal_sensitivity", 250,
         [](const user_settings& s) { return s.game.horizontal_sensitivity.value == 0.25; }, 250},
    };
    for (const Case& c : cases) {
        user_settings s = settings_defaults();
        const vs::Option& o = option(c.key);
        o.set(s, c.set);
        const std::string what = std::string(c.key) + " set to " + std::to_string(c.set);
        // Setting a value counts as a choice even when it equals the default, as with a field of
        // view of 90, stored as the default zoom of 100.
        EXPECT_TRUE(o.is_set(s)) << what;
        EXPECT_TRUE(c.stored(s)) << what;
        EXPECT_EQ(o.get(s), c.get) << what;
    }
}

TEST(SettingsCatalog, StoredValuesReadBackInMenuUnits) {
    // `store` writes raw fields without going through the row's `set`, so it can leave values the
    // menu would not produce. `get` is the menu's reading of them and `effective` the value in
    // force.
    struct Case {
        const char* what;
        std::function<void(user_settings&)> store;
        const char* key;
        std::int32_t get;
        std::int32_t effective;
    };
    // The two readings may part: shadow strength 300 is shown as 300 but works as 180, and draw
    // distance 150 is shown as choice 2 while 0 is in force. Unlisted values fall back
    // differently: 3 samples read as choice 0, but ratio 5:4 reads as -1. Ratio 8:6 is reduced to
    // 4:3 first and so is found. Player 1's own dead zone goes before the general one, even when
    // it is 0.
    const Case cases[] = {
        {"draw distance 150", [](user_settings& s) { s.game.draw_distance.choose(150); }, "vantorque.draw_distance", 2, 0},
        {"draw distance 200", [](user_settings& s) { s.game.draw_distance.choose(200); }, "vantorque.draw_distance", 3, 0},
        {"fog shape 2", [](user_settings& s) { s.game.fog_shape.choose(2); }, "vantorque.fog_shape", 2, 0},
        {"vsync 5", [](user_settings& s) { s.has_vsync = true, s.vsync = 5; }, "video.vsync", 2, 2},
        {"dead zone 12000", [](user_settings& s) { s.has_deadzone = true, s.deadzone = 12000; }, "controller.deadzone",
         37, 37},
        {"player 1's dead zone first",
         [](user_settings& s) { s.has_deadzone = true, s.deadzone = 12000, s.has_pad_deadzone[0] = true, s.pad_deadzone[0] = 0; },
         "controller.deadzone", 0, 0},
        {"samples 3", [](user_settings& s) { s.game.multisampling.choose(3); }, "vantorque.multisampling", 0, 0},
        {"8 samples shaded", [](user_settings& s) { s.game.multisampling.choose(8), s.game.sample_shading.choose(true); },
         "vantorque.multisampling", 6, 6},
        {"a capital X", [](user_settings& s) { s.game.resolution.choose("1920X1080"); }, "vantorque.resolution", 0, 0},
        {"ratio 8:6", [](user_settings& s) { s.has_aspect_ratio = true, s.aspect_width = 8, s.aspect_height = 6; },
         "video.aspect_ratio", 0, 0},
        {"ratio 5:4", [](user_settings& s) { s.has_aspect_ratio = true, s.aspect_width = 5, s.aspect_height = 4; },
         "video.aspect_ratio", -1, -1},
        {"shadow strength 300", [](user_settings& s) { s.game.shadow_strength.choose(300); }, "vantorque.shadow_strength",
         300, 180},
        {"zoom 125", [](user_settings& s) { s.game.field_of_view.choose(125); }, "vantorque.field_of_view", 103, 103},
        {"unset", [](user_settings&) {}, "vantorque.crosshair_size", 70, 70},
    };
    for (const Case& c : cases) {
        user_settings s = settings_defaults();
        c.store(s);
        const vs::Option& o = option(c.key);
        EXPECT_EQ(o.get(s), c.get) << c.what;
        EXPECT_EQ(vs::effective_value(s, o), c.effective) << c.what;
    }
}

TEST(SettingsCatalog, ASpeedChangeKeepsTheVerticalSpeedApartOnlyWhenItWas) {
    user_settings s = settings_defaults();
    s.game.vertical_sensitivity.choose(0.5);
    const vs::Option& separate = option("vantorque.separate_vertical_speed");
    // Nothing was stored for this option; it reads as chosen because the vertical speed of 0.5
    // differs from the horizontal one.
    EXPECT_TRUE(separate.is_set(s)) << "implied by two different speeds";
    EXPECT_EQ(separate.get(s), 1);
    EXPECT_FALSE(s.game.separate_vertical_speed.set);
    // 500 is stored as 0.5, the same as the vertical speed, so the difference that implied the
    // choice disappears. The setter therefore has to record the choice from the old speeds before
    // it writes the new one.
    option("vantorque.horizontal_sensitivity").set(s, 500);
    EXPECT_EQ(s.game.separate_vertical_speed, (Chosen<bool>{true, true}));
    EXPECT_EQ(separate.get(s), 1) << "now equal, but the player's choice was made first";

    user_settings same = settings_defaults();
    // Here the speeds were equal before the change, so what gets recorded is false and the two are
    // not treated as separate afterwards.
    option("vantorque.horizontal_sensitivity").set(same, 300);
    EXPECT_EQ(same.game.separate_vertical_speed, (Chosen<bool>{true, false}));
}

TEST(SettingsCatalog, PrerequisitesAreAskedRecursivelyNotOfTheOptionItself) {
    std::set<std::string> on;
    std::vector<std::string> asked;
    // Answers from `on` as it stands at the moment of the call and notes each key it is asked
    // about, so later changes to `on` take effect without a new predicate.
    const vs::OptionPredicate is_on = [&](const vs::Option& o) {
        asked.push_back(o.key_path);
        return on.count(o.key_path) > 0;
    };
    const vs::Option& size = option("vantorque.crosshair_size");
    EXPECT_FALSE(vs::prerequisites_met(size, is_on));
    on = {"vantorque.vertical_look", "vantorque.crosshair"};
    // Both direct needs are on, yet the answer is no: vertical look has a prerequisite of its own,
    // and that one is still off.
    EXPECT_FALSE(vs::prerequisites_met(size, is_on)) << "vertical look needs mouse turning";
    on.insert("vantorque.mouse_aim");
    // Dropping the earlier questions limits the next count to a single call. The option's own key
    // must not be among them, as being off itself is no unmet prerequisite.
    asked.clear();
    EXPECT_TRUE(vs::prerequisites_met(size, is_on));
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "vantorque.crosshair_size"), 0);
    EXPECT_TRUE(vs::prerequisites_met(option("video.fullscreen"), is_on));
}

TEST(SettingsCatalog, WithDefaultsCompletesOnlyTheGameLayersOptions) {
    const struct {
        std::int32_t fps;
        std::int32_t kept;
    } rates[] = {{12, 30}, {-5, 0}, {0, 0}, {29, 30}, {30, 30}, {320, 320}, {500, 320}};
    // Zero stays zero and a negative rate becomes zero. Other rates are held between 30 and 320,
    // so 12 rises to 30 and 500 drops to 320.
    for (const auto& r : rates) {
        user_settings s = settings_defaults();
        s.has_frame_interpolation_fps = true, s.frame_interpolation_fps = r.fps;
        const user_settings done = vs::with_defaults(s);
        EXPECT_EQ(done.frame_interpolation_fps, r.kept) << r.fps;
    }
    user_settings s = settings_defaults();
    s.game.crosshair_size.choose(200);
    // Starts out blank, so any flag set afterwards comes from `complete_defaults`. The options
    // outside the game layer must stay unset, or a default would pass for a player's choice.
    user_settings done;
    vs::complete_defaults(done, s);
    EXPECT_FALSE(done.has_vsync || done.has_fullscreen || done.has_deadzone || done.has_master_volume ||
                 done.has_frame_interpolation_fps);
    EXPECT_EQ(done.game.crosshair_size.value, 200);
    // The render thread lies outside `game` and is completed all the same. Completed values are
    // marked as chosen, with the default as their value.
    EXPECT_EQ(done.render_thread, (Chosen<bool>{true, true}));
    EXPECT_EQ(done.game.field_of_view, (Chosen<std::int32_t>{true, 100}));
    EXPECT_EQ(done.game.camera_sway, (Chosen<std::int32_t>{true, 1}));
    // Goes by the key's prefix, so a newly added game option is covered without a change here.
    for (const vs::Option& o : vs::catalog()) {
        if (std::string_view(o.key_path).starts_with("vantorque.")) {
            EXPECT_TRUE(o.is_set(done)) << o.key_path;
        }
    }
}

TEST(SettingsCatalog, SummaryListsEveryEffectiveValue) {
    user_settings s = settings_defaults();
    const std::string fresh = vs::summary(s, false);
    EXPECT_EQ(fresh.rfind("video.fullscreen=0 video.aspect_ratio=0 video.supersampling=3 ", 0), 0u) << fresh;
    EXPECT_NE(fresh.find(" vantorque.sun_raise=0 "), std::string::npos);
    // One equals sign per row ties the summary to the 87 rows of the catalog.
    EXPECT_EQ(std::count(fresh.begin(), fresh.end(), '='), 87);

    s.game.sun_raise.choose(-20);
    s.game.shadow_fill.choose(10);
    // Shadows bring sun lighting with them as long as sun lighting has no choice of its own. The
    // second argument turns that off in the summary, which then prints 0, and an explicit false
    // wins over the shadows as well.
    s.game.dynamic_shadows.choose(true);
    const std::string changed = vs::summary(s, false);
    EXPECT_NE(changed.find(" vantorque.sun_raise=-20 "), std::string::npos);
    EXPECT_NE(changed.find(" vantorque.shadow_fill=50 "), std::string::npos) << "fixed at its default";
    EXPECT_NE(changed.find(" vantorque.sun_lighting=1 "), std::string::npos) << "comes with the shadows";
    EXPECT_NE(vs::summary(s, true).find(" vantorque.sun_lighting=0 "), std::string::npos) << "never chosen";
    s.game.sun_lighting.choose(false);
    EXPECT_NE(vs::summary(s, false).find(" vantorque.sun_lighting=0 "), std::string::npos) << "turned off";
}

TEST(SettingsCatalog, TheLaunchersTwoQueries) {
    int fixed = 0, forced = 0;
    // Each query gives a bool that adds 0 or 1, so putting one more option on either list changes
    // a total and fails the test.
    for (const vs::Option& o : vs::catalog()) fixed += vs::is_fixed_at_default(o.key_path), forced += vs::is_forced_on_by_game(o.key_path);
    EXPECT_EQ(fixed, 5);
    EXPECT_EQ(forced, 6);
    EXPECT_TRUE(vs::is_fixed_at_default("vantorque.shot_light_strength"));
    EXPECT_FALSE(vs::is_fixed_at_default("vantorque.air_haze"));
    EXPECT_TRUE(vs::is_forced_on_by_game("vantorque.smooth_fade"));
    EXPECT_FALSE(vs::is_forced_on_by_game("vantorque.facing_sprites"));
}

TEST(SettingsCatalog, HelpLinesDrawTheirLabelApart) {
    const struct {
        const char* line;
        std::size_t label;
    } cases[] = {
        {"Recommended: Nearest or xBR", 12},
        {"Weapons, impacts and other sound effects", 0},
        {"1.25: a decimal number keeps its label", 5},
        {"Light, shade: a comma in the label", 0},
        {"Ends here. Then: more", 0},
        {"A label longer than twenty-four: no", 0},
        {"Twenty-four characters x: yes", 25},
        {":", 0},
        {": ", 1},
        {"Off:tilts", 0},
    };
    // The length includes the colon: "Recommended:" is 11 letters and 1. A label needs a space
    // after its colon and at most 24 characters before it, so the longest result is 25. A comma,
    // or a full stop followed by a space, rules the label out; the point in 1.25 does not.
    for (const auto& c : cases) EXPECT_EQ(vs::help_label_length(c.line), c.label) << c.line;
}

}  // namespace
