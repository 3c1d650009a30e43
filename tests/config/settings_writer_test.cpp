// settings.toml written back: the present keys in their fixed order and spacing, CR LF
// line ends, paths relative to the file's folder where they lie inside it, and a
// replacement that leaves the old file as it was whenever it fails.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

#include "child_process.h"
#include "config/settings/settings_reader.h"
#include "config/settings/settings_writer.h"
#include "files.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Ends inside the [video] section, so video keys follow it directly, while each later section
// brings its own blank line and heading. The expected texts are this header plus an addition and
// are compared byte for byte, CR LF included.
const std::string kHeader =
    "# morvelant user settings - written by settings UIs. Safe to hand-edit.\r\n"
    "# Overrides the bundled game.toml; the command line overrides this file.\r\n"
    "\r\n"
    "[video]\r\n";

std::string slurp(const fs::path& path) { return vt_test::read_file(path.string()); }
// A set, so the order in which the system lists a folder cannot affect a comparison.
std::set<std::string> names_in(const fs::path& dir) { return vt_test::names_in(dir.string()); }

// Formats into memory without touching a file. folder stands for the place of settings.toml and
// decides which paths are shortened.
std::string text_of(const user_settings& s, const fs::path& folder) {
    std::ostringstream out;
    write_settings_text(out, s, folder);
    return out.str();
}

// Every key the writer knows, each with a value other than its default.
user_settings every_field(const fs::path& folder) {
    // Starting from the defaults gives a sane value to fields that are not set below.
    user_settings s = settings_defaults();
    // Flag and value are set together because the writer goes by the flag: a value without its
    // flag is left out, and a flag alone writes the default. A new key needs both here and a line
    // in every_field_text.
    s.has_supersampling = true, s.supersampling = 4;
    s.has_renderer = true, s.renderer = 2;
    s.has_window_width = true, s.window_width = 1920;
    s.has_fov_scale = true, s.fov_scale = 1.25;
    s.has_auto_skip_fmv = true, s.auto_skip_fmv = true;
    s.has_fast_boot = true, s.fast_boot = true;
    s.has_bios_hle = true, s.bios_hle = true;
    s.has_fullscreen = true, s.fullscreen = 2;
    s.has_low_latency_input = true, s.low_latency_input = false;
    // This setting goes through choose instead of a separate flag, and the one choice is written
    // twice, in [video] and again in [vantorque].
    s.render_thread.choose(true);
    s.has_present_thread = true, s.present_thread = true;
    s.has_frame_generation = true, s.frame_generation = true;
    s.has_vsync = true, s.vsync = -1;
    s.has_frame_interpolation = true, s.frame_interpolation = true;
    s.has_frame_interpolation_fps = true, s.frame_interpolation_fps = 120;
    s.has_frame_interpolation_blend = true, s.frame_interpolation_blend = 2;
    s.has_aspect_ratio = true, s.aspect_width = 16, s.aspect_height = 9;
    s.has_adaptive_view = true, s.adaptive_view = true;
    s.has_rewind_pad = true, s.rewind_pad = 100;
    s.has_save_state_menu_pad = true, s.save_state_menu_pad = 200;
    s.has_fast_forward_speed = true, s.fast_forward_speed = 2.5;
    s.has_fast_forward_mode = true, s.fast_forward_toggle = true;
    s.has_fast_forward_pad = true, s.fast_forward_pad = 300;
    // The highest pad value the reader takes for rewind_pad; one more is refused there. The round
    // trip checks that it survives for this key.
    s.has_fast_forward_toggle_pad = true, s.fast_forward_toggle_pad = 2098151;
    s.has_master_volume = true, s.master_volume = 55;
    s.has_muted = true, s.muted = true;
    s.has_skip_launcher = true, s.skip_launcher = true;
    s.has_player_name = true, s.player_name = "Ann \"Ace\" \\ \t\x7f\xc3\xa9";
    s.has_lobby_url = true, s.lobby_url = "https://lobby.example/x";
    // The paths cover the different cases: this one lies inside the folder and is written as
    // "bios/scph.bin", the disc lies elsewhere and stays absolute, and the memory card folder is
    // already relative and is kept.
    s.has_bios_path = true, s.bios_path = folder / "bios" / "scph.bin";
    s.has_disc_path = true, s.disc_path = "/elsewhere/disc one.cue";
    s.has_disc_selected = true, s.disc_selected = 2;
    s.has_memcard_dir = true, s.memcard_dir = "cards";
    s.has_card1 = true, s.card1 = folder / "cards" / "a.mcd";
    // Starts with the folder but leaves it through "..", so it counts as outside and is written in
    // full, the ".." included.
    s.has_card2 = true, s.card2 = folder / ".." / "x.mcd";
    s.has_enable1 = true, s.enable1 = false;
    s.has_enable2 = true, s.enable2 = false;
    for (int p = 0; p < SETTINGS_PLAYERS; ++p) {
        s.has_pad_device[p] = true, s.pad_device[p] = "pad" + std::to_string(p);
        // Even p gives 2, digital, and odd p gives 1, analog, so players 1, 3 and 5 are digital
        // and both words appear in the file.
        s.has_pad_mode[p] = true, s.pad_mode[p] = p % 2 ? 1 : 2;
        s.has_pad_deadzone[p] = true, s.pad_deadzone[p] = 100 + p;
    }
    // This 777 does not reach the file: player 1 has a dead zone of his own, so the shared line
    // carries his 100.
    s.has_deadzone = true, s.deadzone = 777;
    s.has_multitap = true, s.multitap = false;
    s.has_multitap_analog = true, s.multitap_analog = false;
    s.has_jogcon_force_feedback = true, s.jogcon_force_feedback = true;
    s.has_language = true, s.language = "fr";
    s.has_timing_mode = true, s.timing_mode = "custom";
    s.has_timing_extra_early = true, s.timing_extra_early = 12;
    s.has_timing_extra_late = true, s.timing_extra_late = 34;
    return s;
}

// The text every_field must produce. It needs the same folder, because card2 is written with its
// full path. Some keys are padded to a column and others are not; the spacing is part of what is
// checked.
std::string every_field_text(const fs::path& folder) {
    std::string players;
    for (int p = 0; p < SETTINGS_PLAYERS; ++p) {
        const std::string n = "p" + std::to_string(p + 1);
        // A player's three lines stay together before the next player begins, and the numbers
        // repeat the formulas of every_field: mode by p % 2, dead zone 100 + p.
        players += n + "_device = \"pad" + std::to_string(p) + "\"\r\n" + n + "_mode   = \"" +
                   (p % 2 ? "analog" : "digital") + "\"\r\n" + n + "_deadzone = " + std::to_string(100 + p) + "\r\n";
    }
    return kHeader +
           "supersampling     = 4\r\n"
           "renderer          = \"vulkan\"\r\n"
           "window_width      = 1920\r\n"
           "fov_scale         = 1.25\r\n"
           "auto_skip_fmv     = true\r\n"
           "fast_boot         = true\r\n"
           "bios_hle          = true\r\n"
           "fullscreen        = 2\r\n"
           "low_latency_input = false\r\n"
           "render_thread = true\r\n"
           "present_thread = true\r\n"
           "frame_generation = true\r\n"
           "vsync             = \"adaptive\"\r\n"
           "frame_interpolation = true\r\n"
           "frame_interpolation_fps = 120\r\n"
           "frame_interpolation_blend = 2\r\n"
           "aspect_ratio      = \"16:9\"\r\n"
           "adaptive_view     = true\r\n"
           "\r\n[hotkeys]\r\n"
           "rewind_pad = 100\r\n"
           "save_state_menu_pad = 200\r\n"
           "fast_forward_speed = 2.5\r\n"
           "fast_forward_mode = \"toggle\"\r\n"
           "fast_forward_pad = 300\r\n"
           "fast_forward_toggle_pad = 2098151\r\n"
           "\r\n[audio]\r\nmaster_volume = 55\r\nmuted = true\r\n"
           "\r\n[launcher]\r\nskip_launcher = true\r\n"
           "\r\n[netplay]\r\n"
           "player_name = \"Ann \\\"Ace\\\" \\\\ \\u0009\\u007F\xc3\xa9\"\r\n"
           "lobby_url = \"https://lobby.example/x\"\r\n"
           "\r\n[bios]\r\npath = \"bios/scph.bin\"\r\n"
           "\r\n[disc]\r\npath = \"/elsewhere/disc one.cue\"\r\nselected = 2\r\n"
           "\r\n[memcard]\r\n"
           "dir     = \"cards\"\r\n"
           "card1   = \"cards/a.mcd\"\r\n"
           "card2   = \"" + (folder / ".." / "x.mcd").string() + "\"\r\n"
           "enable1 = false\r\n"
           "enable2 = false\r\n"
           "\r\n[controller]\r\n" + players +
           "multitap  = false\r\n"
           "multitap_analog = false\r\n"
           "jogcon_force_feedback = true\r\n"
           "deadzone  = 100\r\n"
           "\r\n[localization]\r\nlanguage = \"fr\"\r\n"
           "\r\n[cadenzo_timing]\r\nmode = \"custom\"\r\nextra_early = 12\r\nextra_late = 34\r\n"
           // The game layer's table carries render_thread too.
           "\r\n[vantorque]\r\nrender_thread = true\r\n";
}

// With nothing to write, [video] still appears because it belongs to the header, while the other
// sections are left out altogether.
TEST(SettingsWriter, DefaultsGiveTheHeaderAndAnEmptyVideoSection) {
    vt_test::TempDir dir;
    const fs::path target = fs::path(dir.path()) / "settings.toml";
    user_settings s = settings_defaults();
    s.has_turbo_loads = true;  // read, but never written back
    s.turbo_loads = true;
    // Stops the test on failure, since there would be no written file to compare.
    ASSERT_TRUE(write_user_settings(target, s));
    EXPECT_EQ(slurp(target), kHeader);
}

TEST(SettingsWriter, EveryKeyInItsOrderAndSpacing) {
    vt_test::TempDir dir;
    const fs::path target = fs::path(dir.path()) / "settings.toml";
    // The folder given to every_field is the one that holds the target. The writer shortens paths
    // against the target's own folder, so with another folder the expected relative paths would
    // not come out.
    ASSERT_TRUE(write_user_settings(target, every_field(dir.path())));
    EXPECT_EQ(slurp(target), every_field_text(dir.path()));
}

// What one changed value adds after the header.
TEST(SettingsWriter, OneValueSet) {
    vt_test::TempDir dir;
    // Declared ahead of the table because the memory card row captures it by reference. The rows
    // format into memory, so nothing is created in this folder.
    const fs::path folder = dir.path();
    using change = std::function<void(user_settings&)>;
    // Out-of-range values are handled key by key. A speed of 7 is clamped to 5, 0.3 to 1, and NaN
    // becomes the default 4, although the reader would refuse all three. An unknown vsync becomes
    // "on" and an unknown renderer "software", but a blend of 3 drops the line even though its
    // flag is set.
    const struct {
        const char* name;
        // A change that sets just the flag shows how the default is written, such as "opengl" for
        // the renderer.
        change set;
        // Video keys stand directly after the header; other keys need the blank line and heading
        // of their section. An empty text means nothing may be added: an empty player name yields
        // not even a [netplay] heading. Numbers have six significant digits, so 1.234567 becomes
        // 1.23457.
        std::string expected;
    } cases[] = {
        {"fast forward speed rounded", [](user_settings& s) { s.has_fast_forward_speed = true, s.fast_forward_speed = 2.26; },
         "\r\n[hotkeys]\r\nfast_forward_speed = 2.3\r\n"},
        {"fast forward speed not finite", [](user_settings& s) { s.has_fast_forward_speed = true, s.fast_forward_speed = NAN; },
         "\r\n[hotkeys]\r\nfast_forward_speed = 4\r\n"},
        {"fast forward speed clamped high", [](user_settings& s) { s.has_fast_forward_speed = true, s.fast_forward_speed = 7; },
         "\r\n[hotkeys]\r\nfast_forward_speed = 5\r\n"},
        {"fast forward speed clamped low", [](user_settings& s) { s.has_fast_forward_speed = true, s.fast_forward_speed = 0.3; },
         "\r\n[hotkeys]\r\nfast_forward_speed = 1\r\n"},
        {"fast forward hold", [](user_settings& s) { s.has_fast_forward_mode = true; },
         "\r\n[hotkeys]\r\nfast_forward_mode = \"hold\"\r\n"},
        {"vsync adaptive", [](user_settings& s) { s.has_vsync = true, s.vsync = -1; }, "vsync             = \"adaptive\"\r\n"},
        {"vsync vrr", [](user_settings& s) { s.has_vsync = true, s.vsync = 2; }, "vsync             = \"vrr\"\r\n"},
        {"vsync immediate", [](user_settings& s) { s.has_vsync = true, s.vsync = 0; }, "vsync             = \"immediate\"\r\n"},
        {"vsync other", [](user_settings& s) { s.has_vsync = true, s.vsync = 7; }, "vsync             = \"on\"\r\n"},
        {"renderer other", [](user_settings& s) { s.has_renderer = true, s.renderer = 5; }, "renderer          = \"software\"\r\n"},
        {"renderer opengl", [](user_settings& s) { s.has_renderer = true; }, "renderer          = \"opengl\"\r\n"},
        {"blend out of range", [](user_settings& s) { s.has_frame_interpolation_blend = true, s.frame_interpolation_blend = 3; }, ""},
        {"fov six digits", [](user_settings& s) { s.has_fov_scale = true, s.fov_scale = 1.234567; }, "fov_scale         = 1.23457\r\n"},
        {"fov whole", [](user_settings& s) { s.has_fov_scale = true; }, "fov_scale         = 1\r\n"},
        {"empty player name", [](user_settings& s) { s.has_player_name = true; }, ""},
        {"lobby alone", [](user_settings& s) { s.has_lobby_url = true, s.lobby_url = "x"; }, "\r\n[netplay]\r\nlobby_url = \"x\"\r\n"},
        {"player dead zone wins the shared line",
         [](user_settings& s) {
             // With both set, the player's 100 replaces the shared 5000 on the shared line; the
             // next row shows 5000 written when no player has a dead zone.
             s.has_pad_deadzone[0] = true, s.pad_deadzone[0] = 100;
             s.has_deadzone = true, s.deadzone = 5000;
         },
         "\r\n[controller]\r\np1_deadzone = 100\r\ndeadzone  = 100\r\n"},
        {"shared dead zone", [](user_settings& s) { s.has_deadzone = true, s.deadzone = 5000; },
         "\r\n[controller]\r\ndeadzone  = 5000\r\n"},
        {"third player's mode", [](user_settings& s) { s.has_pad_mode[2] = true, s.pad_mode[2] = 2; },
         "\r\n[controller]\r\np3_mode   = \"digital\"\r\n"},
        {"mode other than digital", [](user_settings& s) { s.has_pad_mode[4] = true, s.pad_mode[4] = 9; },
         "\r\n[controller]\r\np5_mode   = \"analog\"\r\n"},
        {"multitap alone", [](user_settings& s) { s.has_multitap = true; }, "\r\n[controller]\r\nmultitap  = true\r\n"},
        {"selected disc alone", [](user_settings& s) { s.has_disc_selected = true; }, "\r\n[disc]\r\nselected = 1\r\n"},
        {"card in a subfolder", [&](user_settings& s) { s.has_card1 = true, s.card1 = folder / "sub" / "card.mcd"; },
         "\r\n[memcard]\r\ncard1   = \"sub/card.mcd\"\r\n"},
        {"path elsewhere stays absolute", [](user_settings& s) { s.has_bios_path = true, s.bios_path = "/roms/x.bin"; },
         "\r\n[bios]\r\npath = \"/roms/x.bin\"\r\n"},
        {"relative path kept", [](user_settings& s) { s.has_bios_path = true, s.bios_path = "../roms/x.bin"; },
         "\r\n[bios]\r\npath = \"../roms/x.bin\"\r\n"},
        {"path text escaped", [](user_settings& s) { s.has_disc_path = true, s.disc_path = "/d/a\"b\\c.cue"; },
         "\r\n[disc]\r\npath = \"/d/a\\\"b\\\\c.cue\"\r\n"},
        {"timing mode", [](user_settings& s) { s.has_timing_mode = true; }, "\r\n[cadenzo_timing]\r\nmode = \"stock\"\r\n"},
        {"language", [](user_settings& s) { s.has_language = true; }, "\r\n[localization]\r\nlanguage = \"en\"\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh defaults for each row, so no change carries over to the next.
        user_settings s = settings_defaults();
        c.set(s);
        // The whole text is compared, so an extra key or section fails as surely as a wrong value.
        EXPECT_EQ(text_of(s, folder), kHeader + c.expected);
    }
}

TEST(SettingsWriter, EveryFieldReadsBackAsWritten) {
    vt_test::TempDir dir;
    const fs::path target = fs::path(dir.path()) / "settings.toml";
    const user_settings written = every_field(dir.path());
    ASSERT_TRUE(write_user_settings(target, written));
    const user_settings read = load_settings_toml(target);
    // A failed load would hand back defaults and make each check below fail without saying why.
    ASSERT_FALSE(read.load_failed);
    // The texts are compared and not the records, because the records differ by design: inner
    // paths come back relative and the shared dead zone comes back as 100 instead of 777. Relative
    // paths are written unchanged, so the text still matches. Since the values differ from the
    // defaults, a key lost by reader or writer shows up.
    EXPECT_EQ(text_of(read, dir.path()), slurp(target));
    EXPECT_EQ(read.player_name, written.player_name);
    EXPECT_EQ(read.fast_forward_toggle_pad, 2098151);
    // Paths inside the folder come back relative to it, for start-up to resolve.
    EXPECT_EQ(read.card1, fs::path("cards/a.mcd"));
    // A path outside the folder was written in full and must come back with the same spelling.
    EXPECT_EQ(read.card2, written.card2);
    // The shared line carries player 1's dead zone.
    EXPECT_EQ(read.deadzone, 100);
}

TEST(SettingsWriter, RelativeToTheSettingsFolder) {
    vt_test::TempDir dir;
    const fs::path folder = dir.path();
    fs::create_directories(folder / "real");
    // The link needs its target first. Seen through the link, c.bin lies in "real" only if
    // symbolic links are resolved; a comparison of the plain text would call it outside.
    fs::create_directory_symlink(folder / "real", folder / "link");
    // The files named here are not created, so the function has to cope with paths whose last part
    // does not exist. A path outside the base, an already relative one and an empty one come back
    // as given, and so does a path with an empty base.
    const struct {
        fs::path path;
        fs::path base;
        fs::path expected;
    } cases[] = {
        {folder / "a" / "b.bin", folder, "a/b.bin"},
        {folder / "link" / "c.bin", folder / "real", "c.bin"},  // both resolved before comparing
        {folder / "x" / ".." / "d.bin", folder, "d.bin"},
        {folder / ".." / "e.bin", folder, folder / ".." / "e.bin"},
        {"/f.bin", folder, "/f.bin"},
        {"g.bin", folder, "g.bin"},
        {folder / "h.bin", "", folder / "h.bin"},
        {"", folder, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string() + " in " + c.base.string());
        // Path equality compares the parts as spelled and does not resolve "..", so the e.bin row
        // proves that an outside path is returned untouched and not tidied up.
        EXPECT_EQ(relative_to_settings_folder(c.path, c.base), c.expected);
    }
}

TEST(SettingsWriter, FailuresLeaveTheOldFile) {
    struct Case {
        const char* name;
        const char* target;  // below the test folder
        // Puts the obstacle in place after the common files exist. It takes the folder as a
        // parameter because each row gets a new one, made long after this table.
        std::function<void(const fs::path& dir)> arrange;
        // Set for the row that gives up privileges. Doing that in a child process leaves the test
        // process able to clean up and run further rows.
        bool in_child;
        // The errno the failed write must leave. Replacing a file by rename needs write permission
        // on the folder and not on the file, so EACCES for the read-only target has to come from
        // looking at the target itself.
        int error;
    };
    const Case cases[] = {
        {"parent is a regular file", "plain/settings.toml",
         [](const fs::path& dir) { std::ofstream(dir / "plain") << "x"; }, false, ENOTDIR},
        {"target read-only", "cfg/settings.toml",
         [](const fs::path& dir) { fs::permissions(dir / "cfg/settings.toml", fs::perms::owner_read); }, false, EACCES},
        {"target is a folder", "cfg/sub",
         [](const fs::path& dir) { std::ofstream(dir / "cfg/sub/inside") << "x"; }, false, EISDIR},
        {"folder not writable", "cfg/settings.toml",
         [](const fs::path& dir) {
             // The child will run as another user and must be able to pass through the outer
             // folder. Without these execute bits the refusal would come from here and not from
             // cfg.
             fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
             // Everyone may enter and list cfg but no one may write, so the old file can be
             // reached while no temporary file can be created beside it.
             fs::permissions(dir / "cfg", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                              fs::perms::group_exec | fs::perms::others_read |
                                              fs::perms::others_exec);
             // Comes last because an unprivileged user could not change the modes of folders he
             // does not own. It is needed at all because root is not held back by permission bits.
             vt_test::become_unprivileged();
         },
         true, EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vt_test::TempDir dir;
        const fs::path root = dir.path();
        // Plain LF ends and no header, unlike anything the writer produces, so any rewrite of this
        // file would be noticed.
        dir.write("cfg/settings.toml", "[video]\nsupersampling = 2\n");
        // Made for each row, not just for the one that targets it, so the list of names checked at
        // the end is the same throughout.
        fs::create_directory(root / "cfg" / "sub");
        const user_settings s = every_field(root);
        int error = 0;
        if (c.in_child) {
            const auto child = vt_test::run_in_child([&] {
                c.arrange(root);
                // Variables set in the child are not seen by the parent, so the error travels as
                // the exit code: 0 if the write unexpectedly succeeds, otherwise errno, which must
                // fit in eight bits. _exit skips the destructors and exit handlers the child
                // inherited, which belong to the parent.
                _exit(write_user_settings(root / c.target, s) ? 0 : errno);
            });
            error = child.exit_code;
        } else {
            c.arrange(root);
            // Cleared so that an error left over from arrange cannot pass for the writer's.
            errno = 0;
            EXPECT_FALSE(write_user_settings(root / c.target, s));
            // Saved before the calls below can overwrite errno.
            error = errno;
        }
        EXPECT_EQ(error, c.error);
        // The folder comes first, because the file inside can be reached only once the folder may
        // be entered. Both are opened up again so the checks can read them.
        fs::permissions(root / "cfg", fs::perms::owner_all);
        fs::permissions(root / "cfg/settings.toml", fs::perms::owner_all);
        EXPECT_EQ(slurp(root / "cfg/settings.toml"), "[video]\nsupersampling = 2\n");
        // Besides the two prepared entries nothing may remain, so a temporary file left by a
        // failed write would be caught here.
        EXPECT_EQ(names_in(root / "cfg"), (std::set<std::string>{"settings.toml", "sub"}));
    }
}

TEST(SettingsWriter, ReplacesAndCreatesFolders) {
    vt_test::TempDir dir;
    const fs::path root = dir.path();
    // The comment and the unknown key are there to vanish: the file is replaced as a whole and not
    // merged with what it held.
    dir.write("settings.toml", "# hand-made\n[video]\nunknown = 1\n");
    // The second target lies in two folders that do not exist, which the writer has to create. The
    // order matters: run first, it would leave "new" in root and break the list of names for the
    // other target.
    for (const fs::path& target : {root / "settings.toml", root / "new" / "deeper" / "settings.toml"}) {
        SCOPED_TRACE(target.string());
        ASSERT_TRUE(write_user_settings(target, settings_defaults()));
        EXPECT_EQ(slurp(target), kHeader);
        EXPECT_EQ(names_in(target.parent_path()), std::set<std::string>{"settings.toml"} ) << "no temporary left";
        // On the second pass the file is already gone, which remove_all accepts without an error.
        fs::remove_all(root / "settings.toml");
    }
}

TEST(SettingsWriter, TemporaryNamesNeverRepeat) {
    const fs::path target = "/cfg/settings.toml";
    // A temporary name is the target plus ".tmp.", the process id, a clock value and a counter,
    // with dots between. Beginning with the full target path puts it in the same folder, so a
    // rename stays on one file system. The folder /cfg need not exist, since only names are built.
    const std::string lead = target.string() + ".tmp." + std::to_string(::getpid()) + ".";
    const std::string a = settings_temp_name(target).string();
    const std::string b = settings_temp_name(target).string();
    // Must hold before going on, because the cutting below relies on the length of this lead.
    ASSERT_EQ(a.compare(0, lead.size(), lead), 0) << a;
    ASSERT_EQ(b.compare(0, lead.size(), lead), 0) << b;
    // Takes the digits after the last dot; stoull throws if there are none, which also fails the
    // test.
    const auto counter = [](const std::string& name) { return std::stoull(name.substr(name.rfind('.') + 1)); };
    // Two calls may see the same clock value, so it is the counter that keeps names from one
    // process apart. The exact step of one assumes that no other thread asks for a name in
    // between.
    EXPECT_EQ(counter(b), counter(a) + 1);
    // The part between the lead and the last dot. If the name ends in ".tmp.42.1000.7", the lead
    // runs through "42." and this gives "1000".
    const std::string clock_a = a.substr(lead.size(), a.rfind('.') - lead.size());
    EXPECT_FALSE(clock_a.empty());
    EXPECT_EQ(clock_a.find_first_not_of("0123456789"), std::string::npos);
}

}  // namespace
