// Choosing the file to mount for the image the player chose, and every message it gives.
#include <gtest/gtest.h>

#include <filesystem>

#include "devices/disc/disc_mount.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {


// Checks which file is mounted for a chosen path, and the text that explains the choice. Each
// table row describes a folder, the name picked in it and the expected plan; the loop builds that
// folder, calls validate_cue_for_play once and compares the result field by field. The sheets
// mostly come from a helper that gives each listed file one track, the first MODE2/2352 and the
// rest AUDIO. A second test covers empty and relative paths and the path helpers.
std::string sheet_for(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string text;
    int n = 1;
    for (const auto& [name, type] : files) {
        text += "FILE \"" + name + "\" " + type + "\n";
        // The fixed leading zero gives two-digit track numbers for up to nine files.
        text += std::string(" TRACK 0") + std::to_string(n) + (n == 1 ? " MODE2/2352\n" : " AUDIO\n");
        text += "  INDEX 01 00:00:00\n";
        ++n;
    }
    return text;
}

// One row of the table. The names are relative to the temporary folder, and the first field labels
// the row in failure output.
struct MountCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // folder contents: name, text
    const char* chosen;
    const char* mount;       // file name in the folder
    // For a sheet that can be used this is the file of its first data track; for one that cannot,
    // the table expects the path of the sheet itself.
    const char* data_file;
    // is_cue means a usable sheet is mounted, not merely that the path ends in .cue: the WAVE row
    // mounts game.cue with is_cue false. switched marks a track file replaced by its sheet,
    // fell_back a sheet replaced by a raw image. No row sets both.
    bool is_cue, switched, fell_back;
    // Compared word for word, so a change of wording must be made here too. Empty means the player
    // is told nothing.
    const char* message;
};

TEST(DiscMount, ChoosesTheFileAndTellsThePlayerWhy) {
    // Two files make a two-track disc, the case where switching to the sheet comes with a message
    // giving the track count.
    const std::string track2 = sheet_for({{"game (Track 1).bin", "BINARY"}, {"game (Track 2).bin", "BINARY"}});
    // The rows that pick a sheet come first, then those that pick a track file or another type.
    // Most payloads are the single byte "x", so the expected choices rest on names, sheet text and
    // which files exist, not on valid sectors. For example, with game.bin absent and game.img
    // present, picking game.cue must mount game.img, set fell_back and warn about lost CD audio.
    const MountCase cases[] = {
        {"a playable sheet mounts as it is",
         {{"game.cue", sheet_for({{"game.bin", "BINARY"}})}, {"game.bin", "x"}},
         "game.cue", "game.cue", "game.bin", true, false, false, ""},
        {"the data file is the first data track's file",
         {{"game.cue", "FILE a.bin BINARY\n TRACK 01 AUDIO\n INDEX 01 00:00:00\nFILE b.bin BINARY\n TRACK 02 MODE2/2352\n"
                       " INDEX 01 00:00:00\n"},
          {"a.bin", "x"},
          {"b.bin", "x"}},
         "game.cue", "game.cue", "b.bin", true, false, false, ""},
        {"a missing BIN falls back to the IMG beside the sheet",
         {{"game.cue", sheet_for({{"game.bin", "BINARY"}})}, {"game.img", "x"}},
         "game.cue", "game.img", "game.img", false, false, true,
         "The cue sheet \"game.cue\" does not resolve to a usable BINARY payload; falling back to \"game.img\". CD "
         "audio tracks described by the cue will not be available."},
        {"the data track's file serves when another file is missing",
         {{"game.cue", sheet_for({{"data.bin", "BINARY"}, {"gone.bin", "BINARY"}})}, {"data.bin", "x"}},
         "game.cue", "data.bin", "data.bin", false, false, true,
         "The cue sheet \"game.cue\" does not resolve to a usable BINARY payload; falling back to \"data.bin\". CD "
         "audio tracks described by the cue will not be available."},
        {"a sibling whose extension differs in case",
         {{"game.cue", sheet_for({{"gone.bin", "BINARY"}})}, {"game.ISO", "x"}},
         "game.cue", "game.ISO", "game.ISO", false, false, true,
         "The cue sheet \"game.cue\" does not resolve to a usable BINARY payload; falling back to \"game.ISO\". CD "
         "audio tracks described by the cue will not be available."},
        {"a WAVE file that exists", {{"game.cue", sheet_for({{"game.wav", "WAVE"}})}, {"game.wav", "x"}}, "game.cue",
         "game.cue", "game.cue", false, false, false,
         "The cue sheet \"game.cue\" references a non-BINARY track payload (WAVE/MP3), which has no fixed sector "
         "geometry and cannot be mounted."},
        {"a sheet that cannot be read", {}, "lost.cue", "lost.cue", "lost.cue", false, false, false,
         "The cue sheet \"lost.cue\" could not be read."},
        {"a sheet without FILE", {{"game.cue", "REM only remarks\nTITLE \"PROFILE\"\n"}}, "game.cue", "game.cue",
         "game.cue", false, false, false, "The cue sheet \"game.cue\" names no FILE."},
        {"every file missing", {{"game.cue", sheet_for({{"a.bin", "BINARY"}, {"b.bin", "BINARY"}})}}, "game.cue",
         "game.cue", "game.cue", false, false, false,
         "The cue sheet \"game.cue\" references files that are not next to it: \"a.bin\", \"b.bin\"."},
        {"a track file of a multi-track sheet mounts the sheet",
         {{"game.cue", track2}, {"game (Track 1).bin", "x"}, {"game (Track 2).bin", "x"}},
         "game (Track 1).bin", "game.cue", "game (Track 1).bin", true, true, false,
         "Mounting \"game.cue\" instead of \"game (Track 1).bin\" so the disc's 2 tracks (including CD audio) are "
         "available."},
        {"a single-track sheet switches silently",
         {{"other.cue", sheet_for({{"game.bin", "BINARY"}})}, {"game.bin", "x"}}, "game.bin", "other.cue", "game.bin",
         true, true, false, ""},
        {"a sheet that also names a missing file is not chosen",
         {{"game.cue", sheet_for({{"game.bin", "BINARY"}, {"gone.bin", "BINARY"}})}, {"game.bin", "x"}}, "game.bin",
         "game.bin", "game.bin", false, false, false, ""},
        {"a .car file is a track file too", {{"game.cue", sheet_for({{"game.car", "BINARY"}})}, {"game.car", "x"}},
         "game.car", "game.cue", "game.car", true, true, false, ""},
        {"a CHD passes unchanged", {{"game.CHD", "x"}, {"game.cue", sheet_for({{"game.CHD", "BINARY"}})}}, "game.CHD",
         "game.CHD", "game.CHD", false, false, false, ""},
        {"other extensions pass unchanged", {{"game.exe", "x"}}, "game.exe", "game.exe", "game.exe", false, false,
         false, ""},
    };
    for (const MountCase& c : cases) {
        // A new folder for each row, since a sheet or image left by an earlier row could be found
        // as a sibling and change the choice.
        vt_test::TempDir dir;
        // The row for an unreadable sheet lists no files, so its lost.cue is never created.
        for (const auto& [name, text] : c.files) dir.write(name, text);
        const fs::path folder = dir.path();
        const disc_mount_plan plan = validate_cue_for_play(folder / c.chosen);
        // EXPECT instead of ASSERT lets one run report every wrong field of every row.
        EXPECT_EQ(plan.chosen, folder / c.chosen) << c.what;
        EXPECT_EQ(plan.mount, folder / c.mount) << c.what;
        EXPECT_EQ(plan.data_file, folder / c.data_file) << c.what;
        EXPECT_EQ(plan.is_cue, c.is_cue) << c.what;
        EXPECT_EQ(plan.switched_to_cue, c.switched) << c.what;
        EXPECT_EQ(plan.fell_back, c.fell_back) << c.what;
        EXPECT_EQ(plan.message, c.message) << c.what;
    }
}

TEST(DiscMount, RelativeAndEmptyPaths) {
    // An empty path must come back as a plain plan with no message, not as an unreadable sheet.
    const disc_mount_plan empty = validate_cue_for_play("");
    EXPECT_TRUE(empty.message.empty());
    EXPECT_FALSE(empty.is_cue);

    vt_test::TempDir dir;
    dir.write("game.bin", "x");
    dir.write("game.cue", sheet_for({{"game.bin", "BINARY"}}));
    // The current directory belongs to the whole process, so it is changed for a single call and
    // put back before any check. Otherwise later tests would run inside a temporary folder.
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    const disc_mount_plan plan = validate_cue_for_play("game.bin");
    fs::current_path(before);
    // The relative name must come back joined to the directory that was current during the call,
    // so the plan stays valid after the directory changes.
    EXPECT_EQ(plan.chosen, fs::path(dir.path()) / "game.bin");
    EXPECT_EQ(plan.mount, fs::path(dir.path()) / "game.cue");
    EXPECT_TRUE(plan.switched_to_cue);

    // No folder "x" is created here, so the ".." has to be resolved without relying on it
    // existing.
    EXPECT_TRUE(same_file_path(fs::path(dir.path()) / "x/../game.bin", fs::path(dir.path()) / "game.bin"));
    // Neither path exists, which std::filesystem::equivalent reports as an error; the comparison
    // must still give an answer.
    EXPECT_TRUE(same_file_path("/no/such/./file", "/no/such/file"));
    EXPECT_FALSE(same_file_path(fs::path(dir.path()) / "game.cue", fs::path(dir.path()) / "game.bin"));
    // The extension check ignores case, and a sheet does not count as a raw image.
    EXPECT_TRUE(has_raw_image_extension("a/B.IMG"));
    EXPECT_FALSE(has_raw_image_extension("a/b.cue"));
}

}  // namespace
