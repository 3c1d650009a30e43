/*
 * Covers the launcher's own small settings file: how strictly its lines are read, what is written,
 * and how the file is replaced on disk. Reading never fails outright in these cases, since a line
 * that is not in the exact form leaves the default. The last test calls the shared atomic write
 * directly, to pin its error texts and to show that no temporary file remains after a failure.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files.h"
#include "launcher/model/launcher_ini.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace vantorque::launcher;

TEST(LauncherIni, ReadsOnlyTheExactForms) {
    struct Case {
        const char* what;
        std::string text;
        LauncherIni expected;
    };
    const WindowPlacement placed{120, 80, 1280, 800, true};
    // The expected values are the update check, closing after start, and the placement. The
    // defaults are true, false and no placement, so a refused line shows up as {true, false, {}}.
    // One bad number, such as width 199, drops the whole placement; nothing is clamped.
    const Case cases[] = {
        {"only an exact false turns the check off", "check_for_updates = False\n", {true, false, {}}},
        {"only an exact true closes after start", "close_after_start = yes\n", {true, false, {}}},
        {"both set", "check_for_updates = false\nclose_after_start = true\n", {false, true, {}}},
        {"no blanks around '=' is no line", "check_for_updates=false\n", {true, false, {}}},
        {"a window", "window = 120 80 1280 800 1\n", {true, false, placed}},
        {"a sixth word is taken", "window = 120 80 1280 800 1 extra\n", {true, false, placed}},
        {"width 199", "window = 120 80 199 800 1\n", {true, false, {}}},
        {"maximized 2", "window = 120 80 1280 800 2\n", {true, false, {}}},
        {"x -1000001", "window = -1000001 80 1280 800 0\n", {true, false, {}}},
        {"four numbers", "window = 120 80 1280 800\n", {true, false, {}}},
        {"a later bad line drops the placement", "window = 120 80 1280 800 1\nwindow = 1 2\n", {true, false, {}}},
        {"CRLF reads as LF",
         "check_for_updates = false\r\nclose_after_start = true\r\nwindow = 120 80 1280 800 1\r\n",
         {false, true, placed}},
    };
    const vt_test::TempDir dir;
    for (const Case& c : cases) {
        const fs::path file = dir.write("launcher.ini", c.text);
        EXPECT_EQ(read_launcher_ini(file), c.expected) << c.what;
    }
    EXPECT_EQ(read_launcher_ini(fs::path(dir.path()) / "none.ini"), LauncherIni{}) << "no file gives the defaults";
}

TEST(LauncherIni, WritesTheLinesInOrderThroughATemporary) {
    const vt_test::TempDir dir;
    const fs::path file = fs::path(dir.path()) / "launcher.ini";
    ASSERT_TRUE(write_launcher_ini(file, {true, false, WindowPlacement{120, 80, 1280, 800, true}}));
    EXPECT_EQ(vt_test::read_file(file),
              "check_for_updates = true\nclose_after_start = false\nwindow = 120 80 1280 800 1\n");
    // Without a placement no window line is written, and the line from the first write must be
    // gone.
    ASSERT_TRUE(write_launcher_ini(file, {false, true, {}}));
    EXPECT_EQ(vt_test::read_file(file), "check_for_updates = false\nclose_after_start = true\n");
    EXPECT_EQ(read_launcher_ini(file), (LauncherIni{false, true, {}}));
    // Only the final name may be left, so the temporary was renamed and not copied.
    EXPECT_EQ(vt_test::names_in(dir.path()), (std::set<std::string>{"launcher.ini"}));
}

TEST(LauncherIni, AtomicWritesSayWhatFailed) {
    const vt_test::TempDir dir;
    std::string error;
    // The missing parent folder is not created, so the write stops at its first step, before any
    // rename.
    EXPECT_FALSE(write_file_atomically(fs::path(dir.path()) / "missing" / "launcher.ini", "x", &error));
    EXPECT_EQ(error, "temporary write failed");
    EXPECT_TRUE(vt_test::names_in(dir.path()).empty()) << "nothing is left";

    // Appending an empty name leaves a path that ends in a separator, whose filename is empty.
    EXPECT_FALSE(write_file_atomically(fs::path(dir.path()) / "", "x", &error));
    EXPECT_EQ(error, "destination has no filename");

    // A folder in the file's place takes the temporary but refuses the rename.
    const fs::path taken = fs::path(dir.path()) / "launcher.ini";
    fs::create_directories(taken / "inside");
    EXPECT_FALSE(write_file_atomically(taken, "x", &error));
    EXPECT_EQ(error, "atomic replace failed");
    // The temporary was written before the rename failed, so it has to be removed again on that
    // path.
    EXPECT_EQ(vt_test::names_in(dir.path()), (std::set<std::string>{"launcher.ini"}));

    const fs::path file = fs::path(dir.path()) / "other.ini";
    // The explicit length keeps the zero byte, where a plain literal would end at "a". The call
    // also shows that the error pointer may be left out.
    ASSERT_TRUE(write_file_atomically(file, std::string("a\0b", 3)));
    EXPECT_EQ(vt_test::read_file(file), std::string("a\0b", 3));
}
