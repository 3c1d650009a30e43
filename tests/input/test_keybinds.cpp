// keybinds.ini: sections, two keys per input, duplicate removal, the written form and a
// write that fails.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "child_process.h"
#include "input_env.h"

namespace {

// Checks the keyboard tables by loading small files or setting keys, then reading the codes back
// or passing in a key state array. Players count from 1, and the numbers here are action indices
// into a player's table. The tables are shared by all tests, so the fixture resets them first.
constexpr int kCross = 4, kCircle = 5, kStart = 14, kLsUp = 16, kUp = 0;
// Keys are SDL scancodes. Mouse buttons follow as 512 plus the button number, so Mouse1 is 513.
constexpr int32_t kX = 27, kQ = 20, kP = 19, kReturn = 40, kUpKey = 82;

class Keybinds : public ::testing::Test {
protected:
    void SetUp() override {
        input_test::use_dummy_video();
        keybinds_reset_all();
    }
    void load(const std::string& text) { keybinds_load_file(dir.write("keybinds.ini", text).c_str()); }
    vt_test::TempDir dir;
};

TEST_F(Keybinds, SectionsAndValues) {
    // Q is given only under [player6], [Player 3] and a comment line. None of these counts, so
    // cross stays on X for players 1 and 3 to 5.
    load("[player6]\ncross = Q\n[player1]\ncircle = P\n; cross = Q\n[player2]\ncross = X, Mouse1\n[Player 3]\ncross = Q\n");
    EXPECT_EQ(keybinds_primary_key(1, kCross), kX);
    EXPECT_EQ(keybinds_primary_key(1, kCircle), kP);
    EXPECT_EQ(keybinds_primary_key(2, kCross), kX);
    EXPECT_EQ(keybinds_secondary_key(2, kCross), 513);
    for (int p = 3; p <= 5; ++p) EXPECT_EQ(keybinds_primary_key(p, kCross), kX);

    uint8_t state[512] = {};
    EXPECT_FALSE(keybinds_action_down(state, 2, kCross));
    state[kX] = 1;
    EXPECT_TRUE(keybinds_action_down(state, 2, kCross));
    // Buttons are active low: a pressed one clears its bit, so cross alone gives 0xBFFF.
    EXPECT_EQ(keybinds_buttons(state, 2), 0xFFFF & ~0x4000);
}

TEST_F(Keybinds, KeyNamesAndAliases) {
    // Names ignore case and several spellings share a code. Mouse buttons end at 5, so "mouse6"
    // gives 0 just like an unknown name.
    const std::pair<const char*, int32_t> cases[] = {
        {"", 0},          {"None", 0},       {"Return", 40},   {"enter", 40},      {"Right Shift", 229},
        {"RSHIFT", 229},  {"esc", 41},       {"Mouse3", 515},  {"mouse6", 0},      {"LMB", 513},
        {"mouse x2", 517}, {"F11", 68},      {"Flurb", 0},
    };
    for (const auto& [name, code] : cases) EXPECT_EQ(keybinds_parse_key(name), code) << name;
    EXPECT_STREQ(keybinds_key_name(0), "None");
    EXPECT_STREQ(keybinds_key_name(516), "Mouse4");
    EXPECT_STREQ(keybinds_key_name(229), "Right Shift");
}

TEST_F(Keybinds, AFileNamingOneKeyKeepsTheRest) {
    keybinds_set_primary(2, kCircle, kQ);
    // A load changes only what the file names, which is why player 2 keeps Q on circle. A player
    // left without a single primary key is the exception and gets the defaults back.
    for (int a = 0; a < KEYBINDS_ACTIONS; ++a) keybinds_set_primary(3, a, 0);
    load("[player2]\ncross = P\n");
    EXPECT_EQ(keybinds_primary_key(2, kCross), kP);
    EXPECT_EQ(keybinds_primary_key(2, kCircle), kQ);
    EXPECT_EQ(keybinds_primary_key(3, kCross), kX);  // all primaries 0: defaults again
}

TEST_F(Keybinds, RebindingRemovesTheCodeForThatPlayerOnly) {
    // Return is the default for start. Binding it elsewhere takes it away there, whether it was a
    // primary or a secondary key, but only for the same player.
    keybinds_set_secondary(1, kCircle, kReturn);
    EXPECT_EQ(keybinds_primary_key(1, kStart), 0);
    keybinds_set_primary(1, kCross, kReturn);
    EXPECT_EQ(keybinds_primary_key(1, kCross), kReturn);
    EXPECT_EQ(keybinds_secondary_key(1, kCircle), 0);
    EXPECT_EQ(keybinds_primary_key(2, kStart), kReturn);
    keybinds_reset_player(1);
    EXPECT_EQ(keybinds_primary_key(1, kStart), kReturn);
}

TEST_F(Keybinds, UpDrivesTheDpadAndTheStick) {
    uint8_t state[512] = {};
    state[kUpKey] = 1;
    // Stick bytes rest at 0x80, and up drives the y byte to 0. One key does both jobs because the
    // defaults bind it to up and ls_up alike.
    uint8_t sticks[4] = {0x80, 0x80, 0x80, 0x80};
    keybinds_sticks(state, 1, sticks);
    EXPECT_EQ(keybinds_buttons(state, 1), 0xFFFF & ~0x0010);
    EXPECT_TRUE(keybinds_dpad_down(state, 1));
    EXPECT_EQ(sticks[1], 0);
    EXPECT_EQ(sticks[0], 0x80);
    EXPECT_EQ(keybinds_primary_key(1, kLsUp), keybinds_primary_key(1, kUp));
}

TEST_F(Keybinds, WrittenFileReadsBackAndPadsNames) {
    keybinds_set_secondary(3, kCross, 513);
    // An unbound key is written as None, so reading the file back gives 0 and not the default.
    keybinds_set_primary(4, kCircle, 0);
    const std::string path = dir.path() + "/keybinds.ini";
    ASSERT_TRUE(keybinds_write_file(path.c_str()));
    const std::string text = vt_test::read_file(path);
    EXPECT_NE(text.find("Rebind per slot\n# for simultaneous multi-keyboard play (route a port to \"Keyboard\").\n\n[player1]\nup"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nstart     = Return\n"), std::string::npos);
    EXPECT_NE(text.find("\ncross     = X, Mouse1\n"), std::string::npos);
    EXPECT_NE(text.find("\ncircle    = None\n"), std::string::npos);

    // Without this reset the checks below would pass on the values still in memory.
    keybinds_reset_all();
    ::testing::internal::CaptureStderr();
    keybinds_load_file(path.c_str());
    // Silence means that the loader accepted every line the writer produced.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(keybinds_secondary_key(3, kCross), 513);
    EXPECT_EQ(keybinds_primary_key(4, kCircle), 0);
}

TEST_F(Keybinds, PathRule) {
    const std::string d = dir.path();
    const std::pair<std::string, std::string> cases[] = {
        {"", "keybinds.ini"},
        {d + "/", d + "/keybinds.ini"},
        {d, d + "/keybinds.ini"},
        {d + "/game.exe", d + "/keybinds.ini"},
        {"plain", "keybinds.ini"},
    };
    for (const auto& [folder, path] : cases) {
        // The rows "" and "plain" resolve to a bare file name in the working directory, hence the
        // unlink at the end.
        keybinds_init(folder.c_str());
        EXPECT_EQ(keybinds_path(), path) << folder;
    }
    ::unlink("keybinds.ini");
}

TEST_F(Keybinds, AFailedWriteKeepsTheOldFileAndSaysSo) {
    const std::string path = dir.write("keybinds.ini", "[player1]\ncross = Q\n");
    ::chmod(dir.path().c_str(), 0755);
    // Dropping privileges cannot be undone, so it happens in a child process. The folder's mode
    // 0755 then denies that child the write, which root would be allowed.
    const vt_test::ChildResult r = vt_test::run_in_child([&] {
        vt_test::become_unprivileged();
        keybinds_init(dir.path().c_str());
        keybinds_set_primary(1, kCross, kP);
        const int saved = keybinds_save();
        // _exit does not flush stdio, so any buffered message would be lost without this.
        std::fflush(nullptr);
        // Exit code 0 stands for the expected outcome, a save that reported failure.
        _exit(saved ? 1 : 0);  // not the parent's exit handlers
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.err.find("[Keybinds] could not write " + path + ": Permission denied"), std::string::npos) << r.err;
    EXPECT_EQ(vt_test::read_file(path), "[player1]\ncross = Q\n");
}

TEST_F(Keybinds, BadLinesAreNamedOnStandardError) {
    ::testing::internal::CaptureStderr();
    load("[player1]\ncross = Flurb\njump = X\nnothing\n[keyboard]\ncross = X\n");
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string path = dir.path() + "/keybinds.ini";
    for (const std::string& want : {path + ":2: unknown key \"Flurb\"", path + ":3: unknown input \"jump\"",
                                    path + ":4: no \"=\" in \"nothing\"", path + ":5: unknown section [keyboard]"})
        EXPECT_NE(err.find(want), std::string::npos) << want << "\n" << err;
    // An unknown key name unbinds the input instead of keeping X, and the cross line under the
    // unknown section does not bring it back.
    EXPECT_EQ(keybinds_primary_key(1, kCross), 0);
}

TEST_F(Keybinds, MustReleaseMarks) {
    uint8_t state[512] = {};
    state[kX] = 1;
    // Marks a key that is already held, so that it reads as up, here and in the filtered copy,
    // until it has been let go.
    keybinds_mark_release(1, kX);
    EXPECT_FALSE(keybinds_action_down(state, 1, kCross));
    uint8_t filtered[512];
    keybinds_filtered_keys(state, filtered);
    EXPECT_EQ(filtered[kX], 0);
    state[kX] = 0;
    // Seeing the key up in this call is what ends the mark; the next press counts again.
    EXPECT_FALSE(keybinds_action_down(state, 1, kCross));
    EXPECT_FALSE(keybinds_release_pending(1, kX));
    state[kX] = 1;
    EXPECT_TRUE(keybinds_action_down(state, 1, kCross));
}

}  // namespace
