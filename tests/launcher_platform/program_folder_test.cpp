// What may lie in the program folder before an update, what a new data folder takes over
// from it, and paths moved from one folder into the other.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "files.h"
#include "launcher/shared/data_folder.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace vantorque;

namespace {

// Parent folders are made first because ofstream creates a file but no folders. A file already
// there is emptied and written anew.
void put(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file.string(), std::ios::binary) << bytes;
}

TEST(ProgramFolderInputs, DiscFilesInputFilesAndLinksAreRefused) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> arrange;  // in the program folder
        const char* refused;                             // relative path; null: allowed
    };
    // The BIOS cases fix how narrow the exception is: bios/openbios.bin may stay, but
    // bios/other.bin beside it is refused. Disc files are known by their extension in either
    // letter case and at any depth, while under input even a plain notes.txt is refused.
    const Case cases[] = {
        {"the bundled BIOS", [](const fs::path& p) { put(p / "bios/openbios.bin", "rom"); }, nullptr},
        {"the program's own files",
         [](const fs::path& p) {
             put(p / "VantorqueNative", "elf");
             put(p / "game.toml", "");
             put(p / "mods/bundled/manifest.toml", "");
         },
         nullptr},
        {"another BIOS", [](const fs::path& p) { put(p / "bios/other.bin", "rom"); }, "bios/other.bin"},
        {"a cue sheet in upper case, deep down", [](const fs::path& p) { put(p / "a/b/DISC.CUE", ""); }, "a/b/DISC.CUE"},
        {"a disc image", [](const fs::path& p) { put(p / "game.chd", ""); }, "game.chd"},
        {"any file under input", [](const fs::path& p) { put(p / "input/discs/notes.txt", ""); },
         "input/discs/notes.txt"},
        {"a link to a folder",
         [](const fs::path& p) {
             fs::create_directories(p);
             // The target is a real folder, so the link is not refused for being broken. The
             // expected path is the link itself, not something found inside /tmp.
             fs::create_directory_symlink("/tmp", p / "elsewhere");
         },
         "elsewhere"},
        {"a link at the bundled BIOS's name",
         [](const fs::path& p) {
             // The allowed name is not enough when a link stands there. The real.rom it leads to
             // is an ordinary file that is not refused, so the message has to name the link.
             put(p / "real.rom", "rom");
             fs::create_directories(p / "bios");
             fs::create_symlink(p / "real.rom", p / "bios/openbios.bin");
         },
         "bios/openbios.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case keeps the files of one case from causing the refusal expected
        // in the next.
        vt_test::TempDir dir;
        const fs::path program = fs::path(dir.path()) / "program";
        fs::create_directories(program);
        c.arrange(program);
        if (!c.refused) {
            EXPECT_NO_THROW(check_program_folder_inputs(program));
            continue;
        }
        try {
            check_program_folder_inputs(program);
            // Reached only if the check returns normally. Without this line a check that refuses
            // nothing would pass the test, since the comparison stands in the catch block.
            ADD_FAILURE() << "nothing refused";
        } catch (const std::runtime_error& e) {
            // The full text is compared, so the message must give the complete path of the refused
            // entry and not just its name inside the program folder.
            EXPECT_EQ(std::string(e.what()),
                      "Move the existing input files or links outside the program folder before updating: " +
                          (program / c.refused).string());
        }
    }
}

TEST(SeedDataFolder, KeybindsComeOverOnceAndAreNeverReplaced) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& source, const fs::path& data)> arrange;
        // The comparison relies on read_file giving an empty string for a file that does not
        // exist. The loop over the folder's names then shows that no file under another name was
        // left there.
        std::string expected;  // the data folder's keybinds.ini; empty: none
    };
    const Case cases[] = {
        {"a new data folder takes them", [](const fs::path& s, const fs::path&) { put(s / "keybinds.ini", "up = W\n"); },
         "up = W\n"},
        {"the player's own stay",
         [](const fs::path& s, const fs::path& d) {
             // The two files differ in one letter, W against I, so the bytes read at the end tell
             // which of them survived.
             put(s / "keybinds.ini", "up = W\n");
             put(d / "keybinds.ini", "up = I\n");
         },
         "up = I\n"},
        {"nothing to take", [](const fs::path&, const fs::path&) {}, ""},
        {"a link is no file to take",
         [](const fs::path& s, const fs::path&) {
             // The link leads to a readable file with valid text, so only its being a link can
             // keep it from being copied.
             put(s / "real.ini", "up = W\n");
             fs::create_symlink(s / "real.ini", s / "keybinds.ini");
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vt_test::TempDir dir;
        const fs::path source = fs::path(dir.path()) / "program", data = fs::path(dir.path()) / "data";
        fs::create_directories(source);
        fs::create_directories(data);
        c.arrange(source, data);
        use_data_folder(source, data);
        EXPECT_EQ(vt_test::read_file((data / "keybinds.ini").string()), c.expected);
        // No partial copy is left behind.
        for (const std::string& name : vt_test::names_in(data.string())) EXPECT_EQ(name, "keybinds.ini");
    }
}

TEST(SeedDataFolder, TheSameFolderIsLeftAloneAndAFailureSaysWhy) {
    vt_test::TempDir dir;
    const fs::path folder = dir.path();
    put(folder / "keybinds.ini", "up = W\n");
    // The same folder spelled with a final dot. A plain comparison of the two paths would take
    // them for different folders, and the copy would then have the same file as source and target.
    seed_data_folder(folder, fs::path(dir.path()) / ".");
    EXPECT_EQ(vt_test::names_in(dir.path()), std::set<std::string>{"keybinds.ini"});

    // This folder is never created, so the copy fails for want of a target folder. The reason in
    // the expected message comes from the standard error code, which keeps the test free of the
    // library's exact wording.
    const fs::path missing = folder / "missing";
    try {
        seed_data_folder(folder, missing);
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot copy keybinds.ini into " + missing.string() + ": " +
                                             std::make_error_code(std::errc::no_such_file_or_directory).message());
    }
}

TEST(RebasePath, PathsInTheGameFolderMoveIntoTheDataFolder) {
    vt_test::TempDir dir;
    // Only the game folder is created below. The data folder never exists, so the new path has to
    // be worked out without looking for its target.
    const fs::path game = fs::path(dir.path()) / "game", data = fs::path(dir.path()) / "data";
    fs::create_directories(game / "cards");
    const struct {
        fs::path path;
        fs::path expected;
    } cases[] = {
        {game / "cards/c1.mcd", data / "cards/c1.mcd"},
        {game / "saves/new/slot", data / "saves/new/slot"},  // below it, not there yet
        {game, data},
        {game / ".", data},
        {game / "cards/../x.mcd", data / "x.mcd"},
        {fs::path(dir.path()) / "gamex/saves", fs::path(dir.path()) / "gamex/saves"},
        {"/vt-elsewhere/../x", "/vt-elsewhere/../x"},  // unchanged, not normalised
    };
    // For example, game/cards/../x.mcd resolves to game/x.mcd, and the part below game, x.mcd, is
    // put under data. The gamex path begins with the same letters as game but is another folder,
    // so whole path components have to be compared, not text prefixes.
    for (const auto& c : cases) EXPECT_EQ(rebase_path(c.path, game, data), c.expected) << c.path;
}

}  // namespace
