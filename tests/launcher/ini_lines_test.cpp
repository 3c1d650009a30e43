/*
 * Checks the editing of INI files as lists of lines, in memory and on disk. Section updates change
 * a list in place and need no file. The disk tests write into a temporary folder, read back, and
 * then look at what the folder holds, because a write goes through a .new file beside its target
 * that must be gone afterwards, whether the write worked or failed.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "files.h"
#include "launcher/model/ini_lines.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace vantorque::launcher;

namespace {

const std::vector<IniPair> kTwoKeys = {{"up", "W"}, {"down", "S"}};

}  // namespace

TEST(IniLines, SectionUpdatesKeepEveryOtherLine) {
    struct Case {
        const char* what;
        TextLines in;
        std::vector<IniPair> pairs;
        size_t width;
        bool strict;
        TextLines out;
    };
    // A key that is found has its line replaced where it stands; a missing one goes in just before
    // the next header, or at the end of the list. Strict and loose differ over "[player2" without
    // its bracket: loose ends player1 there and inserts "up = W" above it, strict reads on and
    // replaces "up = X".
    const Case cases[] = {
        {"an empty list gets the header and the pairs", {}, kTwoKeys, 0, false, {"[player1]", "up = W", "down = S"}},
        {"missing keys before the next header, after the block's blank and comment lines",
         {"[player1]", "left = A", "right = D", "cross = X", "", "; players 2 on", "[player2]", "up = I"},
         {{"left", "Q"}, {"up", "W"}, {"down", "S"}},
         0,
         false,
         {"[player1]", "left = Q", "right = D", "cross = X", "", "; players 2 on", "up = W", "down = S", "[player2]",
          "up = I"}},
        {"capitals in header and key are found, the line takes the padded lower-case form",
         {"[Player1]", "Up=X"},
         {{"up", "W"}},
         9,
         false,
         {"[Player1]", "up        = W"}},
        {"a ';' line is never replaced",
         {"[player1]", ";up = X"},
         {{"up", "W"}},
         0,
         false,
         {"[player1]", ";up = X", "up = W"}},
        {"loose: a header with a comment after it opens its section",
         {"[player1] ; keys", "up = X"},
         {{"up", "W"}},
         0,
         false,
         {"[player1] ; keys", "up = W"}},
        {"strict: a header with a comment after it opens its section too",
         {"[player1] ; keys", "up = X"},
         {{"up", "W"}},
         0,
         true,
         {"[player1] ; keys", "up = W"}},
        {"strict: a header without its ']' opens none, its lines belong to the section before",
         {"[player1]", "[player2", "up = X"},
         {{"up", "W"}},
         0,
         true,
         {"[player1]", "[player2", "up = W"}},
        {"loose: the same header does open a section",
         {"[player1]", "[player2", "up = X"},
         {{"up", "W"}},
         0,
         false,
         {"[player1]", "up = W", "[player2", "up = X"}},
        {"a file ending inside the section gets the missing keys at its end",
         {"# top", "[player1]", "up = X"},
         kTwoKeys,
         0,
         false,
         {"# top", "[player1]", "up = W", "down = S"}},
        {"of two pairs of one key the last one's line stays",
         {"[player1]", "up = X"},
         {{"up", "W"}, {"up", "I"}},
         0,
         false,
         {"[player1]", "up = I"}},
    };
    for (const Case& c : cases) {
        // The update works in place, so it gets a copy of the const case.
        TextLines lines = c.in;
        update_ini_section(lines, "player1", c.pairs, c.width, c.strict);
        EXPECT_EQ(lines, c.out) << c.what;
    }
}

TEST(IniLines, TextHelpers) {
    EXPECT_EQ(trim_blanks(" \t\rx y\r\t "), "x y");
    EXPECT_EQ(trim_blanks(" \t\r"), "");
    // The last two bytes are one UTF-8 capital letter; only A to Z are lowered, so they stay as
    // they are.
    EXPECT_EQ(to_lower_ascii("AbZ\xC3\x89"), "abz\xC3\x89");
    EXPECT_EQ(ini_pair_line(9, "up", "W"), "up        = W");
    EXPECT_EQ(ini_pair_line(0, "up", "W"), "up = W");
    // The width is a minimum: a key longer than it is written whole, not cut.
    EXPECT_EQ(ini_pair_line(2, "select", "Tab"), "select = Tab");
}

TEST(IniLines, FilesReadCrlfAndWriteLf) {
    const vt_test::TempDir dir;
    const fs::path file = dir.write("keybinds.ini", "[player1]\r\nup = W\r\nlast");
    EXPECT_EQ(read_text_lines(file), (TextLines{"[player1]", "up = W", "last"}));
    ASSERT_TRUE(write_text_lines(file, *read_text_lines(file)));
    EXPECT_EQ(vt_test::read_file(file), "[player1]\nup = W\nlast\n");
    EXPECT_EQ(read_text_lines(file), (TextLines{"[player1]", "up = W", "last"})) << "the final LF makes no line";

    // A missing file reads as an empty list, while a folder gives no value at all, so a caller can
    // tell "nothing there yet" from "cannot be read".
    EXPECT_EQ(read_text_lines(fs::path(dir.path()) / "missing.ini"), TextLines{});
    EXPECT_FALSE(read_text_lines(dir.path())) << "a folder is no file";

    // The write does not create missing folders; it fails instead.
    const fs::path nowhere = fs::path(dir.path()) / "no-folder" / "keybinds.ini";
    EXPECT_FALSE(write_text_lines(nowhere, {"x"}));
    EXPECT_EQ(vt_test::names_in(dir.path()), (std::set<std::string>{"keybinds.ini"})) << "no .new is left";
}

TEST(IniLines, ANewFileLeftByACrashIsOverwritten) {
    const vt_test::TempDir dir;
    dir.write("keybinds.ini.new", "half a fi");
    ASSERT_TRUE(write_text_lines(fs::path(dir.path()) / "keybinds.ini", {"[player1]"}));
    // Nothing of the leftover text may show up, so the old .new file is replaced, not appended to.
    EXPECT_EQ(vt_test::read_file(fs::path(dir.path()) / "keybinds.ini"), "[player1]\n");
    EXPECT_EQ(vt_test::names_in(dir.path()), (std::set<std::string>{"keybinds.ini"}));
}

TEST(IniLines, AFailedRenameLeavesTheOldFileAndNoNewFile) {
    const vt_test::TempDir dir;
    const fs::path target = fs::path(dir.path()) / "input.ini";
    fs::create_directory(target);  // a folder in the file's place cannot be replaced
    fs::create_directory(target / "inside");
    EXPECT_FALSE(write_text_lines(target, {"[mapping]"}));
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "input.ini.new"));
}
