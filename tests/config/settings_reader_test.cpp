// settings.toml read forgivingly: each bad key keeps its default and its flag clear,
// only a file that cannot be opened or parsed is reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "config/settings/settings_reader.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Writes the text as a fresh settings.toml and loads it. The settings come back by value, so they
// outlive dir, which is destroyed on return. Each call has its own folder object, so one case
// cannot read the text of another.
user_settings read_text(const std::string& text) {
    vt_test::TempDir dir;
    return load_settings_toml(dir.write("settings.toml", text));
}

// A field as "set V" or "unset V", so a case states both the flag and the value.
template <typename T>
std::string field(bool has, const T& value) {
    std::ostringstream out;
    // boolalpha changes how a bool prints and leaves integers alone, so a bool field gives "set
    // true" and an int field "set 1". A double uses the stream's default of six significant
    // digits: 1.0 prints as "1" and 2.3 as "2.3". The expected strings below depend on this
    // formatting.
    out << (has ? "set " : "unset ") << std::boolalpha << value;
    return out.str();
}

using getter = std::function<std::string(const user_settings&)>;

// Each getter pairs a value with its own flag and turns both into text, which lets one table hold
// fields of different types. A pair joined wrongly here would test the wrong flag, so a new getter
// must name both halves of the same key.
const getter supersampling = [](const user_settings& s) { return field(s.has_supersampling, s.supersampling); };
// This field prints as a number, not as true or false, because it has more than two states: the
// rows accept 0, 1 and 2, with the TOML booleans mapped to 0 and 1.
const getter fullscreen = [](const user_settings& s) { return field(s.has_fullscreen, s.fullscreen); };
const getter vsync = [](const user_settings& s) { return field(s.has_vsync, s.vsync); };
const getter renderer = [](const user_settings& s) { return field(s.has_renderer, s.renderer); };
const getter window_width = [](const user_settings& s) { return field(s.has_window_width, s.window_width); };
const getter fov_scale = [](const user_settings& s) { return field(s.has_fov_scale, s.fov_scale); };
const getter speed = [](const user_settings& s) { return field(s.has_fast_forward_speed, s.fast_forward_speed); };
// The flag and the value have different names here: the key holds a word, stored as a bool that is
// true for "toggle" and false for "hold".
const getter ff_mode = [](const user_settings& s) { return field(s.has_fast_forward_mode, s.fast_forward_toggle); };
const getter rewind_pad = [](const user_settings& s) { return field(s.has_rewind_pad, s.rewind_pad); };
const getter fps = [](const user_settings& s) {
    return field(s.has_frame_interpolation_fps, s.frame_interpolation_fps);
};
const getter blend = [](const user_settings& s) {
    return field(s.has_frame_interpolation_blend, s.frame_interpolation_blend);
};
const getter aspect = [](const user_settings& s) {
    // One flag covers both numbers, so they are joined into one text such as "16:9"; a change to
    // just one half would show up as a mismatch.
    return field(s.has_aspect_ratio, std::to_string(s.aspect_width) + ":" + std::to_string(s.aspect_height));
};
const getter volume = [](const user_settings& s) { return field(s.has_master_volume, s.master_volume); };
const getter skip_fmv = [](const user_settings& s) { return field(s.has_auto_skip_fmv, s.auto_skip_fmv); };
const getter timing_mode = [](const user_settings& s) { return field(s.has_timing_mode, s.timing_mode); };
const getter extra_early = [](const user_settings& s) {
    return field(s.has_timing_extra_early, s.timing_extra_early);
};
const getter selected = [](const user_settings& s) { return field(s.has_disc_selected, s.disc_selected); };
const getter player_name = [](const user_settings& s) { return field(s.has_player_name, s.player_name); };
// string() is needed because streaming a filesystem path puts quotes around it, which would turn
// the expected "set bios/scph.bin" into a quoted text.
const getter bios_path = [](const user_settings& s) { return field(s.has_bios_path, s.bios_path.string()); };
const getter language = [](const user_settings& s) { return field(s.has_language, s.language); };
// p counts from 0 while the keys count from 1, so pad_mode(1) looks at what p2_mode and p2_analog
// gave. p is captured by value because the returned function outlives this call.
getter pad_mode(int p) {
    return [p](const user_settings& s) { return field(s.has_pad_mode[p], s.pad_mode[p]); };
}
// Indexed like pad_mode, but the default depends on the player: a refused p1_device shows "unset
// keyboard", whereas the other players start from "none".
getter pad_device(int p) {
    return [p](const user_settings& s) { return field(s.has_pad_device[p], s.pad_device[p]); };
}

// Limits are tried on both sides where it matters: supersampling takes 8 but not 0 or 9, and
// window_width refuses 639 but takes 7680. Section and key names are case-sensitive. Types are
// mostly strict, so 4.0 is no integer and 1 is no bool, yet fov_scale accepts the integer 2 as a
// number.
TEST(SettingsReader, EachKeyKeepsItsDefaultUnlessItsValueIsAccepted) {
    // Not each odd value is refused. A fullscreen of 3 or -1 sets the flag and stores 0, a
    // selected disc of -4 is stored as 1, and an unknown pad mode word such as "weird" is stored
    // as 1. A fullscreen of 4294967298 is 2^32 + 2, is cut to 32 bits and so arrives as 2.
    const struct {
        // Holds a whole TOML file, section line included, so a row can combine keys. With
        // p2_analog = false and p2_mode = "analog" the mode wins and gives 1; p2_analog = false
        // alone gives 2.
        const char* text;
        // The speed rows show that the range is checked before rounding to one decimal: 5.01 would
        // round to 5 but is refused, while 2.26 is inside 1 to 5 and becomes 2.3. nan and inf are
        // refused as well.
        getter get;
        // An "unset" row spells out the default too, so changing a default means changing these
        // rows along with the DefaultsAndMove test.
        const char* expected;
    } cases[] = {
        {"[video]\nsupersampling = 0", supersampling, "unset 1"},
        {"[video]\nsupersampling = 9", supersampling, "unset 1"},
        {"[video]\nsupersampling = 4.0", supersampling, "unset 1"},
        {"[video]\nsupersampling = 8", supersampling, "set 8"},
        {"[video]\nSupersampling = 8", supersampling, "unset 1"},
        {"[Video]\nsupersampling = 8", supersampling, "unset 1"},
        {"[video]\nrenderer = \"vulkan\"", renderer, "set 2"},
        {"[video]\nrenderer = \"software\"", renderer, "set 0"},
        {"[video]\nrenderer = \"directx\"", renderer, "unset 1"},
        {"[video]\nrenderer = 2", renderer, "unset 1"},
        {"[video]\nwindow_width = 639", window_width, "unset 1280"},
        {"[video]\nwindow_width = 7680", window_width, "set 7680"},
        {"[video]\nfov_scale = 2", fov_scale, "set 2"},
        {"[video]\nfov_scale = -0.5", fov_scale, "set -0.5"},
        {"[video]\nfov_scale = \"wide\"", fov_scale, "unset 1"},
        {"[video]\nauto_skip_fmv = 1", skip_fmv, "unset false"},
        {"[video]\nauto_skip_fmv = true", skip_fmv, "set true"},
        {"[video]\nfullscreen = true", fullscreen, "set 1"},
        {"[video]\nfullscreen = false", fullscreen, "set 0"},
        {"[video]\nfullscreen = 2", fullscreen, "set 2"},
        {"[video]\nfullscreen = 3", fullscreen, "set 0"},
        {"[video]\nfullscreen = -1", fullscreen, "set 0"},
        {"[video]\nfullscreen = 4294967298", fullscreen, "set 2"},
        {"[video]\nfullscreen = \"yes\"", fullscreen, "unset 0"},
        {"[video]\nvsync = \"ON\"", vsync, "unset 1"},
        {"[video]\nvsync = \"off\"", vsync, "set 0"},
        {"[video]\nvsync = \"immediate\"", vsync, "set 0"},
        {"[video]\nvsync = \"adaptive\"", vsync, "set -1"},
        {"[video]\nvsync = \"vrr\"", vsync, "set 2"},
        {"[video]\nvsync = \"vsync\"", vsync, "set 1"},
        {"[video]\nframe_interpolation_fps = 29", fps, "unset 0"},
        {"[video]\nframe_interpolation_fps = 0", fps, "set 0"},
        {"[video]\nframe_interpolation_fps = 30", fps, "set 30"},
        {"[video]\nframe_interpolation_fps = 1000", fps, "set 1000"},
        {"[video]\nframe_interpolation_fps = 1001", fps, "unset 0"},
        {"[video]\nframe_interpolation_fps = 4294967326", fps, "set 30"},  // cut to 32 bits first
        {"[video]\nframe_interpolation_blend = 3", blend, "unset 0"},
        {"[video]\nframe_interpolation_blend = 2", blend, "set 2"},
        {"[video]\naspect_ratio = \"16:9\"", aspect, "set 16:9"},
        {"[video]\naspect_ratio = \"3:4\"", aspect, "unset 4:3"},
        {"[video]\naspect_ratio = \"33:9\"", aspect, "unset 4:3"},
        {"[video]\naspect_ratio = 1.5", aspect, "unset 4:3"},
        {"[hotkeys]\nfast_forward_speed = 2.26", speed, "set 2.3"},
        {"[hotkeys]\nfast_forward_speed = 5", speed, "set 5"},
        {"[hotkeys]\nfast_forward_speed = 1.04", speed, "set 1"},
        {"[hotkeys]\nfast_forward_speed = 0.5", speed, "unset 4"},
        {"[hotkeys]\nfast_forward_speed = 5.01", speed, "unset 4"},
        {"[hotkeys]\nfast_forward_speed = nan", speed, "unset 4"},
        {"[hotkeys]\nfast_forward_speed = inf", speed, "unset 4"},
        {"[hotkeys]\nfast_forward_speed = \"fast\"", speed, "unset 4"},
        {"[hotkeys]\nfast_forward_mode = \"toggle\"", ff_mode, "set true"},
        {"[hotkeys]\nfast_forward_mode = \"hold\"", ff_mode, "set false"},
        {"[hotkeys]\nfast_forward_mode = \"Toggle\"", ff_mode, "unset false"},
        {"[hotkeys]\nrewind_pad = 2098151", rewind_pad, "set 2098151"},
        {"[hotkeys]\nrewind_pad = 2098152", rewind_pad, "unset 1272"},
        {"[hotkeys]\nrewind_pad = -1", rewind_pad, "unset 1272"},
        {"[audio]\nmaster_volume = 101", volume, "unset 100"},
        {"[audio]\nmaster_volume = 0", volume, "set 0"},
        {"[netplay]\nplayer_name = \"\"", player_name, "unset "},
        {"[netplay]\nplayer_name = \"Ann \\\"A\\\"\"", player_name, "set Ann \"A\""},
        {"[bios]\npath = \"bios/scph.bin\"", bios_path, "set bios/scph.bin"},
        {"[bios]\npath = \"\"", bios_path, "unset "},
        {"[disc]\nselected = -4", selected, "set 1"},
        {"[disc]\nselected = 3", selected, "set 3"},
        {"[disc]\nselected = \"2\"", selected, "unset 1"},
        {"[localization]\nlanguage = \"fr\"", language, "set fr"},
        {"[localization]\nlanguage = \"\"", language, "unset en"},
        {"[cadenzo_timing]\nmode = \"MEDIUM\"", timing_mode, "set medium"},
        {"[cadenzo_timing]\nmode = \"fast\"", timing_mode, "unset stock"},
        {"[cadenzo_timing]\nextra_early = 60", extra_early, "set 60"},
        {"[cadenzo_timing]\nextra_early = 61", extra_early, "unset 0"},
        {"[cadenzo_timing]\nextra_early = -1", extra_early, "unset 0"},
        {"[controller]\np2_analog = false\np2_mode = \"analog\"", pad_mode(1), "set 1"},
        {"[controller]\np2_analog = false", pad_mode(1), "set 2"},
        {"[controller]\np3_mode = \"weird\"", pad_mode(2), "set 1"},
        {"[controller]\np4_mode = \"Digital\"", pad_mode(3), "set 2"},
        {"[controller]\np5_mode = \"HYBRID\"", pad_mode(4), "set 1"},
        {"[controller]\np5_mode = 2", pad_mode(4), "unset 1"},
        {"[controller]\np1_device = \"\"", pad_device(0), "unset keyboard"},
        {"[controller]\np2_device = \"gamepad0\"", pad_device(1), "set gamepad0"},
        // A known section that is not a table is skipped; the others are still read.
        {"video = 5\n[audio]\nmaster_volume = 7", volume, "set 7"},
        {"video = 5\n[audio]\nmaster_volume = 7", supersampling, "unset 1"},
    };
    for (const auto& c : cases) {
        // All rows share the same two checks, so the traced text is what tells which row failed.
        SCOPED_TRACE(c.text);
        const user_settings s = read_text(c.text);
        // A refused value must not count as a failed load. Even "video = 5" is valid TOML and
        // leaves this flag clear.
        EXPECT_FALSE(s.load_failed);
        // get returns a std::string, so this compares characters and not the addresses of two char
        // pointers.
        EXPECT_EQ(c.get(s), c.expected);
    }
}

// A player's own key beats the shared one in either order: p3_deadzone = 0 comes before deadzone =
// 32767 and still gives 0, so 0 counts as a real value and not as absent. The accepted range is 0
// to 32767. A refused own value counts as none, so p2_deadzone = 32768 with deadzone = 9 gives
// player 2 the 9.
TEST(SettingsReader, SharedDeadZoneFillsThePlayersWithoutTheirOwn) {
    const struct {
        const char* text;
        // False when the shared value is refused, as with 40000; the field then keeps 3277 and
        // fills no player.
        bool has_shared;
        std::int32_t shared;
        const char* players;  // "flag value" of players 1 to 5
    } cases[] = {
        {"deadzone = 5000\np1_deadzone = 100", true, 5000,
         "set 100,set 5000,set 5000,set 5000,set 5000,"},
        {"p3_deadzone = 0\ndeadzone = 32767", true, 32767,
         "set 32767,set 32767,set 0,set 32767,set 32767,"},
        {"deadzone = 40000\np1_deadzone = 100", false, 3277,
         "set 100,unset 3277,unset 3277,unset 3277,unset 3277,"},
        {"deadzone = -1", false, 3277, "unset 3277,unset 3277,unset 3277,unset 3277,unset 3277,"},
        {"p2_deadzone = 32768\ndeadzone = 9", true, 9, "set 9,set 9,set 9,set 9,set 9,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The section line is added once for all rows, so the trace shows the keys without it.
        const user_settings s = read_text(std::string("[controller]\n") + c.text);
        EXPECT_EQ(s.has_deadzone, c.has_shared);
        EXPECT_EQ(s.deadzone, c.shared);
        std::string players;
        // Filling from the shared value also sets the player's own flag, which is why those
        // entries read "set". The expected texts list five entries, each with a trailing comma, so
        // they must change if SETTINGS_PLAYERS does.
        for (int p = 0; p < SETTINGS_PLAYERS; ++p) players += field(s.has_pad_deadzone[p], s.pad_deadzone[p]) + ",";
        EXPECT_EQ(players, c.players);
    }
}

// An empty path or a file that does not exist is a normal start with defaults, not a failure. A
// folder exists but cannot be read as a file, so it fails without being a syntax error.
TEST(SettingsReader, OnlyUnusableFilesAreReported) {
    vt_test::TempDir dir;
    const struct {
        const char* name;
        // A function and not a path, so each file is written just before its row is loaded. The
        // lambdas hold dir by reference, so dir must be declared before the table. The rows share
        // the folder and need distinct names, and none.toml must stay unwritten.
        std::function<fs::path()> make;
        bool failed;
        bool syntax;  // the text is not TOML (an unreadable file is not)
    } cases[] = {
        {"no path", [] { return fs::path(); }, false, false},
        {"no file", [&] { return fs::path(dir.path()) / "none.toml"; }, false, false},
        {"empty file", [&] { return fs::path(dir.write("empty.toml", "")); }, false, false},
        {"unbalanced bracket", [&] { return fs::path(dir.write("b.toml", "[video\nsupersampling = 2\n")); }, true, true},
        {"key given twice",
         [&] { return fs::path(dir.write("twice.toml", "[video]\nsupersampling = 2\nsupersampling = 3\n")); }, true, true},
        {"good keys before a syntax error",
         [&] { return fs::path(dir.write("late.toml", "[video]\nsupersampling = 2\n[audio]\nmuted = \n")); }, true, true},
        {"a folder", [&] { return fs::path(dir.path()); }, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const user_settings s = load_settings_toml(c.make());
        EXPECT_EQ(s.load_failed, c.failed);
        EXPECT_EQ(s.syntax_error, c.syntax);
        // This matters most for late.toml, where supersampling = 2 stands before the error:
        // nothing may be taken until the whole text has parsed. The rows that do not fail contain
        // no such key, so the check fits them too.
        EXPECT_FALSE(s.has_supersampling) << "no key of a refused file is taken";
        EXPECT_EQ(s.supersampling, 1);
    }
}

TEST(SettingsRecord, DefaultsAndMove) {
    user_settings s = settings_defaults();
    EXPECT_FALSE(s.load_failed);
    EXPECT_EQ(s.renderer, 1);
    EXPECT_EQ(s.window_width, 1280);
    EXPECT_EQ(s.fov_scale, 1.0);
    EXPECT_EQ(s.vsync, 1);
    EXPECT_EQ(s.rewind_pad, 1272);
    EXPECT_EQ(s.save_state_menu_pad, 2040);
    EXPECT_EQ(s.fast_forward_pad, 1528);
    EXPECT_EQ(s.fast_forward_toggle_pad, 0);
    EXPECT_EQ(s.fast_forward_speed, 4.0);
    EXPECT_EQ(s.master_volume, 100);
    EXPECT_EQ(s.disc_selected, 1);
    // These switches are on by default, so a test that needs a value other than the default has to
    // turn them off, as every_field in the writer tests does.
    EXPECT_TRUE(s.enable1 && s.enable2 && s.multitap && s.multitap_analog && s.low_latency_input);
    for (int p = 0; p < SETTINGS_PLAYERS; ++p) {
        // Only the first player starts with a device. The others hold the word "none" and not an
        // empty string, which the reader refuses as a device.
        EXPECT_EQ(s.pad_device[p], p == 0 ? "keyboard" : "none");
        EXPECT_EQ(s.pad_mode[p], 1);
        EXPECT_EQ(s.pad_deadzone[p], 3277);
    }
    EXPECT_EQ(s.language, "en");
    EXPECT_EQ(s.timing_mode, "stock");
    EXPECT_EQ(s.game.crosshair_size.value, 70);
    // An exact comparison works if the stored value is the double nearest to 0.1; a value that had
    // passed through float would differ.
    EXPECT_EQ(s.game.horizontal_sensitivity.value, 0.1);
    EXPECT_TRUE(s.game.crosshair.value && s.game.analog_movement.value && s.game.achievements_sound.value);

    // One member of each kind is filled before the move: flag, number, string, path, list and the
    // offsets container. A new member that owns memory belongs here and in the checks on both
    // sides below.
    s.has_master_volume = true;
    s.master_volume = 7;
    s.player_name = "Ann";
    s.bios_path = "/roms/bios.bin";
    s.game.language_discs.value = {"fr", "de"};
    s.game.sky_light_offsets[3] = {90, -10};
    s.game.resolution.value = "4k";
    // The source is passed without std::move and is inspected afterwards. The standard leaves a
    // moved-from string valid but with unspecified content, so the empty source checked below is a
    // promise of this function and not of the language.
    user_settings moved = user_settings_move(s);
    EXPECT_EQ(moved.player_name, "Ann");
    EXPECT_EQ(moved.bios_path, "/roms/bios.bin");
    // This text came from the defaults and was not assigned above, so the move has to carry
    // untouched members as well.
    EXPECT_EQ(moved.pad_device[0], "keyboard");
    EXPECT_EQ(moved.game.language_discs.value.size(), 2u);
    EXPECT_EQ(moved.game.resolution.value, "4k");
    EXPECT_TRUE(s.player_name.empty() && s.bios_path.empty() && s.pad_device[0].empty() && s.language.empty());
    EXPECT_TRUE(s.game.language_discs.value.empty() && s.game.sky_light_offsets.empty() && s.game.resolution.value.empty());
    EXPECT_TRUE(s.has_master_volume && s.master_volume == 7) << "numbers and flags are copied";
}

}  // namespace
