/*
 * Tests the launcher's view of settings.toml, from loading and single edits up to derived values
 * such as the saves folder. An edit is written to disk at once and first takes in what is there,
 * so the tests compare the file's text with the values the object reports. Tests that need a file
 * use a fresh temporary folder. The last two tests leave files aside: one reads the process
 * environment, the other steps through the decision to hide, show or close the launcher.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <set>

#include "files.h"
#include "launcher/model/settings_file.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace vantorque::launcher;
using vantorque::settings::find_option;

namespace {

const Option& option(const char* key) {
    const Option* found = find_option(key);
    EXPECT_NE(found, nullptr) << key;
    return *found;
}

// Member order matters: settings is built from dir, and file from settings. Destruction runs the
// other way round, so the temporary folder outlives the object that uses it. The game folder is
// left empty.
struct SettingsFolder {
    vt_test::TempDir dir;
    fs::path settings = fs::path(dir.path()) / "settings.toml";
    SettingsFile file{settings, {}, "game.toml"};

    // Reads from disk, so it shows what was really stored and not what the object remembers.
    std::string text() const { return vt_test::read_file(settings); }
    // Goes around SettingsFile, the way another program changing the file would.
    void write(const std::string& toml) const { dir.write("settings.toml", toml); }
};

// [game] with every layout key given, so that no executable is needed.
constexpr const char* kGameToml =
    "[game]\nname = \"Test\"\nexe = \"MAIN.EXE\"\nload_address = \"0x80010000\"\nentry_pc = \"0x80010100\"\n"
    "text_size = \"0x1000\"\nstack_base = \"0x801FFF00\"\n[recompiler]\nseeds = \"seeds.txt\"\n"
    "[runtime]\nmemcard_dir = \"saves\"\n";

}  // namespace

TEST(SettingsFile, AMissingFileIsCreatedByTheFirstEdit) {
    SettingsFolder f;
    // A missing file counts as a successful load with default values, and loading alone must not
    // create it.
    EXPECT_TRUE(f.file.load());
    EXPECT_FALSE(fs::exists(f.settings));
    EXPECT_TRUE(f.file.set_option(option("vantorque.mouse_aim"), 1));
    // Options are passed as integers, but a switch is stored as a TOML boolean, so 1 appears as
    // true.
    EXPECT_NE(f.text().find("mouse_aim = true"), std::string::npos) << f.text();
    EXPECT_EQ(f.file.option_value(option("vantorque.mouse_aim")), 1);
}

TEST(SettingsFile, AnUnreadableFileRefusesEditsAndIsSetAside) {
    SettingsFolder f;
    // The heading lacks its closing bracket, which makes the whole file invalid TOML.
    f.write("[vantorque\nmouse_aim = true\n");
    EXPECT_FALSE(f.file.load());
    EXPECT_FALSE(f.file.readable());
    EXPECT_EQ(f.file.option_value(option("vantorque.mouse_aim")), option("vantorque.mouse_aim").default_value);
    // Writing now would replace text that the player might still repair, so edits are refused
    // until the file is set aside.
    EXPECT_FALSE(f.file.set_option(option("vantorque.mouse_aim"), 1));
    EXPECT_EQ(f.text(), "[vantorque\nmouse_aim = true\n") << "the file stays as it was";

    fs::path kept;
    EXPECT_TRUE(f.file.set_aside_unreadable(kept));
    EXPECT_EQ(kept, fs::path(f.dir.path()) / "settings.unreadable.toml");
    // Moving the file away makes the object usable again without another load().
    EXPECT_TRUE(f.file.readable());
    EXPECT_FALSE(fs::exists(f.settings));

    // No load() comes between, and the object was last readable, so set_aside_unreadable has to
    // examine the file on disk itself.
    f.write("not toml = = =\n");
    EXPECT_TRUE(f.file.set_aside_unreadable(kept));
    // The first name is already taken, so a number is added and the earlier copy is kept.
    EXPECT_EQ(kept.filename(), "settings.unreadable-2.toml");
    EXPECT_EQ(vt_test::names_in(f.dir.path()),
              (std::set<std::string>{"settings.unreadable.toml", "settings.unreadable-2.toml"}));

    // An empty file is valid TOML and must not be moved.
    f.write("");
    EXPECT_FALSE(f.file.set_aside_unreadable(kept)) << "a readable file stays";
}

TEST(SettingsFile, AnEditKeepsWhatAnotherProgramWrote) {
    SettingsFolder f;
    ASSERT_TRUE(f.file.load());
    // The file appears after load(), so the object knows nothing of it. If set_option wrote from
    // memory without reading again, the volume of 40 would be lost.
    f.write("[audio]\nmaster_volume = 40\n");
    EXPECT_TRUE(f.file.set_option(option("vantorque.mouse_aim"), 1));
    EXPECT_EQ(f.file.option_value(option("audio.master_volume")), 40);
    EXPECT_NE(f.text().find("master_volume = 40"), std::string::npos) << f.text();
}

TEST(SettingsFile, AlwaysOnFixedAndFollowingOptionsAreNeverSet) {
    SettingsFolder f;
    for (const char* key : {"vantorque.render_thread", "vantorque.shadow_fill", "vantorque.high_precision_camera"}) {
        EXPECT_FALSE(f.file.set_option(option(key), 0)) << key;
        // The refusal comes before any writing, so no settings file may exist yet.
        EXPECT_FALSE(fs::exists(f.settings)) << key << " read or wrote the file";
    }
    EXPECT_TRUE(f.file.set_option(option("vantorque.air_haze"), 1)) << "hidden, but set_option takes it";
    // A rate of 29 lies just under the lowest accepted one, 30, while 0 is accepted as a special
    // value outside that range.
    EXPECT_FALSE(f.file.set_option(option("video.frame_interpolation_fps"), 29));
    EXPECT_TRUE(f.file.set_option(option("video.frame_interpolation_fps"), 0));

    EXPECT_EQ(f.file.option_value(option("vantorque.render_thread")), 1);
    // Both values are tried because a camera option stuck at either one would pass half of the
    // test. Its value is taken from mouse_aim, which is why setting it directly was refused above.
    for (const int aim : {0, 1}) {
        ASSERT_TRUE(f.file.set_option(option("vantorque.mouse_aim"), aim));
        EXPECT_EQ(f.file.option_value(option("vantorque.high_precision_camera")), aim);
    }
    // Sun lighting follows dynamic shadows in the same way and is never set here itself.
    ASSERT_TRUE(f.file.set_option(option("vantorque.dynamic_shadows"), 0));
    EXPECT_EQ(f.file.option_value(option("vantorque.sun_lighting")), 0);
    ASSERT_TRUE(f.file.set_option(option("vantorque.dynamic_shadows"), 1));
    EXPECT_EQ(f.file.option_value(option("vantorque.sun_lighting")), 1);
}

TEST(SettingsFile, RequirementsAreFollowedToAnyDepth) {
    SettingsFolder f;
    ASSERT_TRUE(f.file.set_option(option("vantorque.mouse_aim"), 0));
    ASSERT_TRUE(f.file.set_option(option("vantorque.vertical_look"), 1));
    ASSERT_TRUE(f.file.set_option(option("vantorque.separate_vertical_speed"), 1));
    // The two nearer switches are on, and only mouse_aim is off. The answer can be false only if
    // the requirements are followed past the first one, so turning mouse_aim on is enough to
    // change it.
    EXPECT_FALSE(f.file.applies(option("vantorque.vertical_sensitivity")));
    ASSERT_TRUE(f.file.set_option(option("vantorque.mouse_aim"), 1));
    EXPECT_TRUE(f.file.applies(option("vantorque.vertical_sensitivity")));
    EXPECT_TRUE(f.file.applies(option("vantorque.ambient_occlusion")));
}

TEST(SettingsFile, InBetweenRates) {
    SettingsFolder f;
    // Real rates run from 30 to 320, and both neighbours of that range are refused, not clamped.
    EXPECT_FALSE(f.file.set_interpolation_rate(29));
    EXPECT_FALSE(f.file.set_interpolation_rate(321));
    ASSERT_TRUE(f.file.set_interpolation_rate(0));
    EXPECT_EQ(f.file.interpolation_rate(), 0);
    // A rate of 0 is accepted and turns interpolation on. interpolation_rate() gives the 0 back,
    // but the plain option reads as the top rate, 320.
    EXPECT_EQ(f.file.option_value(option("video.frame_interpolation_fps")), 320);
    EXPECT_EQ(f.file.option_value(option("video.frame_interpolation")), 1);
    ASSERT_TRUE(f.file.set_interpolation_rate(97));
    // Here -1 means off: it clears the switch and leaves the rate alone, so turning interpolation
    // on again can return to 97.
    ASSERT_TRUE(f.file.set_interpolation_rate(-1));
    EXPECT_EQ(f.file.option_value(option("video.frame_interpolation")), 0);
    EXPECT_EQ(f.file.interpolation_rate(), 97) << "off keeps the stored rate";

    // The arguments are the highest rate to offer and the rate now in use. The 0 entry closes the
    // list, and a current rate of 0 must not add it a second time.
    const std::vector<int32_t> all = SettingsFile::interpolation_rates(320, 0);
    EXPECT_EQ(all.back(), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), 0), 1);
    EXPECT_EQ(all.front(), 30);
    // The last entry is 0, so the highest real rate is the one before it.
    EXPECT_EQ(all[all.size() - 2], 320);
    for (const int32_t rate : {48, 72, 144, 315}) EXPECT_NE(std::find(all.begin(), all.end(), rate), all.end()) << rate;
    // 97 is not among the usual steps, so the current rate is inserted at its sorted place to
    // remain selectable. The trailing 0 is left out of the order check below.
    const std::vector<int32_t> odd = SettingsFile::interpolation_rates(320, 97);
    EXPECT_NE(std::find(odd.begin(), odd.end(), 97), odd.end());
    EXPECT_TRUE(std::is_sorted(odd.begin(), odd.end() - 1));
    // Up to 60 the list has steps of five from 30, plus 48. The extra rates 72 and 144 lie above
    // the limit and are dropped.
    EXPECT_EQ(SettingsFile::interpolation_rates(60, 0), (std::vector<int32_t>{30, 35, 40, 45, 48, 50, 55, 60, 0}));
}

TEST(SettingsFile, ResetTouchesOnlyItsCategory) {
    SettingsFolder f;
    ASSERT_TRUE(f.file.set_option(option("vantorque.mouse_aim"), 1));
    ASSERT_TRUE(f.file.set_option(option("vantorque.air_haze"), 1));
    ASSERT_TRUE(f.file.set_option(option("audio.master_volume"), 40));
    ASSERT_TRUE(f.file.set_interpolation_rate(97));
    ASSERT_TRUE(f.file.remember_language_disc("/discs/fr.bin"));
    // Of the values set above, these three categories cover mouse_aim and the in-between rate. The
    // volume and the remembered disc must come through unchanged.
    ASSERT_TRUE(f.file.reset_category(2));
    ASSERT_TRUE(f.file.reset_category(5));
    ASSERT_TRUE(f.file.reset_category(1));
    EXPECT_EQ(f.file.option_value(option("vantorque.mouse_aim")), option("vantorque.mouse_aim").default_value);
    EXPECT_EQ(f.file.option_value(option("vantorque.air_haze")), 1) << "hidden options are not reset";
    EXPECT_EQ(f.file.option_value(option("audio.master_volume")), 40);
    // The rate goes back to its default although its option is not shown as a row of its own,
    // unlike the hidden air_haze, which keeps its value.
    EXPECT_EQ(f.file.interpolation_rate(), option("video.frame_interpolation_fps").default_value);
    EXPECT_EQ(f.file.language_discs(), std::vector<std::string>{"/discs/fr.bin"});
    // Index 7 is the Achievements category, so 8 is past the end and is refused.
    EXPECT_FALSE(f.file.reset_category(8));
}

TEST(SettingsFile, LanguageDiscs) {
    SettingsFolder f;
    ASSERT_TRUE(f.file.remember_language_disc("/discs/fr.bin"));
    // Remembering a known disc again succeeds but adds no second entry.
    ASSERT_TRUE(f.file.remember_language_disc("/discs/fr.bin"));
    EXPECT_EQ(f.file.language_discs(), std::vector<std::string>{"/discs/fr.bin"});
    ASSERT_TRUE(f.file.remember_language_disc("/discs/de.bin"));
    EXPECT_EQ(f.file.language_discs(), (std::vector<std::string>{"/discs/fr.bin", "/discs/de.bin"}));
    // The disc remembered last also becomes the one in use.
    EXPECT_EQ(f.file.settings().game.language_disc.value, "/discs/de.bin");
    ASSERT_TRUE(f.file.forget_language_disc("/discs/de.bin"));
    // Forgetting the disc in use leaves none selected; the remaining French disc is not chosen in
    // its place.
    EXPECT_EQ(f.file.settings().game.language_disc.value, "");
    EXPECT_EQ(f.file.language_discs(), std::vector<std::string>{"/discs/fr.bin"});
}

TEST(SettingsFile, PicksAndSecondKeys) {
    SettingsFolder f;
    Picks picks = default_picks();
    // Slots 0 to 9 are the weapons and 10 to 14 the psionics, so this pick must come out as
    // psionic_keys[0]. The save splits the 15 slots into lists of ten and five.
    picks[10][0] = "G";
    ASSERT_TRUE(f.file.save(picks));
    const auto& game = f.file.settings().game;
    EXPECT_TRUE(game.weapon_psionic_keys_set);
    ASSERT_EQ(game.weapon_keys.size(), 10u);
    EXPECT_EQ(game.weapon_keys[9], "0");
    EXPECT_EQ(game.weapon_keys_second[0], "Keypad 1");
    ASSERT_EQ(game.psionic_keys.size(), 5u);
    EXPECT_EQ(game.psionic_keys[0], "G");

    KeyColumn keys = reset_second_key_column(true);
    // The flag names the scheme whose own column the keys are compared with, true being Modern.
    // Only a column that differs from it is stored.
    ASSERT_TRUE(f.file.save_second_keys(keys, true));
    EXPECT_FALSE(f.file.settings().game.key_second.set) << "the scheme's own column is not stored";
    keys[0] = "Mouse 4";
    ASSERT_TRUE(f.file.save_second_keys(keys, true));
    EXPECT_TRUE(f.file.settings().game.key_second.set);
    EXPECT_EQ(f.file.settings().game.key_second.value.at(0), "Mouse 4");
    // Classic's own second column is all "None", so the same Modern keys now count as a change and
    // are kept.
    ASSERT_TRUE(f.file.save_second_keys(reset_second_key_column(true), false));
    EXPECT_TRUE(f.file.settings().game.key_second.set) << "the Modern column is the player's own under Classic";
}

TEST(SettingsFile, SavesFolder) {
    struct Case {
        const char* what;
        const char* settings;
        const char* game_toml;  // null for none
        const char* expected;   // relative to the data folder, "" for the folder itself
    };
    // The last two cases share one game.toml. Its "saves" would lie in the game folder and is
    // moved to the same place below the data folder, unless settings.toml names a folder, in which
    // case "cards" is used.
    const Case cases[] = {
        {"nothing set, no game.toml", "", nullptr, ""},
        {"a relative card folder lies below the data folder", "[memcard]\ndir = \"cards\"\n", nullptr, "cards"},
        {"a game.toml that does not load", "", "[runtime\n", ""},
        {"game.toml's card folder inside the game folder moves to the data folder", "", kGameToml, "saves"},
        {"settings.toml's folder comes first", "[memcard]\ndir = \"cards\"\n", kGameToml, "cards"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const vt_test::TempDir data, game;
        data.write("settings.toml", c.settings);
        if (c.game_toml) game.write("game.toml", c.game_toml);
        SettingsFile file(fs::path(data.path()) / "settings.toml", game.path(), "game.toml");
        ASSERT_TRUE(file.load());
        // The empty case is kept apart because appending "" would leave a trailing separator, and
        // such a path does not compare equal to the plain folder.
        const fs::path expected = *c.expected ? fs::path(data.path()) / c.expected : fs::path(data.path());
        EXPECT_EQ(file.saves_folder().lexically_normal(), expected.lexically_normal());
    }
    const vt_test::TempDir data, game;
    // A link in game.toml's place counts as no file.
    const fs::path real = game.write("real.toml", kGameToml);
    // The link points to a valid game.toml. If it were followed, the result would be "saves" below
    // the data folder and not the data folder itself.
    fs::create_symlink(real, fs::path(game.path()) / "game.toml");
    SettingsFile linked(fs::path(data.path()) / "settings.toml", game.path(), "game.toml");
    EXPECT_EQ(linked.saves_folder(), fs::path(data.path()));
    // With an empty game folder, game.toml is looked for beside settings.toml. Both folders are
    // then the same, so "saves" stays where it is.
    SettingsFile own_folder(fs::path(game.path()) / "settings.toml", {}, "real.toml");
    EXPECT_EQ(own_folder.saves_folder(), fs::path(game.path()) / "saves") << "no game folder: the settings folder";

    fs::create_directories(fs::path(game.path()) / "cards");
    // Only the leading game folder is exchanged and the rest of the path is kept. The game folder
    // itself becomes the data folder, and a path outside it comes back unchanged.
    EXPECT_EQ(relocate_game_folder_path(fs::path(game.path()) / "cards", game.path(), data.path()),
              fs::path(data.path()) / "cards");
    EXPECT_EQ(relocate_game_folder_path(game.path(), game.path(), data.path()), fs::path(data.path()));
    EXPECT_EQ(relocate_game_folder_path("/elsewhere/cards", game.path(), data.path()), fs::path("/elsewhere/cards"));
}

TEST(SettingsFile, RowsCoverTheCatalogOnce) {
    const auto rows = SettingsFile::rows();
    // Equal sizes, together with the checks below that each key exists and none repeats, prove
    // that no catalog option lacks a row.
    ASSERT_EQ(rows.size(), vantorque::settings::catalog().size());
    std::set<std::string_view> keys;
    for (const SettingRow& row : rows) {
        EXPECT_NE(find_option(row.key), nullptr) << row.key;
        EXPECT_TRUE(keys.insert(row.key).second) << row.key << " twice";
        EXPECT_GE(row.category, 0);
        EXPECT_LT(row.category, kSettingsCategories);
    }
    EXPECT_EQ(SettingsFile::categories()[7], "Achievements");
    EXPECT_EQ(SettingsFile::controls_tab_of_heading("Mouse look"), ControlsTab::mouse);
    EXPECT_EQ(SettingsFile::controls_tab_of_heading("Gamepad"), ControlsTab::gamepad);
    // Headings are matched with their letter case, and one that is not recognised falls to the key
    // bindings tab.
    EXPECT_EQ(SettingsFile::controls_tab_of_heading("gamepad"), ControlsTab::keybindings);
    EXPECT_FALSE(SettingsFile::shown("vantorque.air_sun"));
    EXPECT_FALSE(SettingsFile::shown("video.frame_interpolation_fps"));
    EXPECT_FALSE(SettingsFile::shown("vantorque.probe_lighting"));
    EXPECT_TRUE(SettingsFile::shown("vantorque.mouse_aim"));
    // The alias names the option that sun lighting takes its value from.
    EXPECT_EQ(SettingsFile::option_alias("vantorque.sun_lighting"), "vantorque.dynamic_shadows");
}

TEST(SettingsFile, PsxVariablesInAnyLetterCase) {
    ASSERT_EQ(setenv("psx_test_lower", "1", 1), 0);
    // PSX without an underscore shares the first letters but must not be reported.
    ASSERT_EQ(setenv("PSX", "1", 1), 0);
    const std::string names = psx_variables_in_environment();
    EXPECT_NE(names.find("psx_test_lower"), std::string::npos) << names;
    // Commas are put around the list so that its first and last names can match as whole entries
    // as well.
    EXPECT_EQ((", " + names + ",").find(", PSX,"), std::string::npos) << names;
    // The environment belongs to the whole test process, so both variables are removed for the
    // tests that follow.
    unsetenv("psx_test_lower");
    unsetenv("PSX");
}

TEST(SettingsFile, CloseAfterStart) {
    // One frame as the launcher sees it: whether the game has just started, and its exit code if
    // it ended, or empty if not. The expected action is 0 for nothing, 1 to hide the window, 2 to
    // show it again and 3 to close the launcher.
    struct Step {
        bool started;
        std::optional<int> exit;
        int action;
    };
    struct Case {
        const char* what;
        bool close;
        std::vector<Step> steps;
    };
    // Hiding happens once: a second start while hidden gives 0. After that, exit code 0 closes the
    // launcher and code 1 brings the window back. When start and exit arrive in the same frame,
    // the result goes straight to 3 without hiding first.
    const Case cases[] = {
        {"off: nothing ever", false, {{true, {}, 0}, {false, 0, 0}}},
        {"on: hidden once, closed after exit 0", true, {{true, {}, 1}, {true, {}, 0}, {false, 0, 3}}},
        {"on: shown again after exit 1", true, {{true, {}, 1}, {false, 1, 2}}},
        {"an exit while shown does nothing", true, {{false, 0, 0}}},
        {"both in one frame", true, {{true, 0, 3}}},
    };
    for (const Case& c : cases) {
        // The call updates this flag, which carries the state from one step to the next, so it is
        // reset for each case and not for each step.
        bool hidden = false;
        for (const Step& step : c.steps)
            EXPECT_EQ(close_after_start_action(hidden, step.started, step.exit, c.close), step.action) << c.what;
        // Each sequence must end with the flag cleared, including those that close the launcher.
        EXPECT_FALSE(hidden) << c.what;
    }
}
