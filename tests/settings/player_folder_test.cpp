// The player data folder as the game program sets it up: where each kind of copy keeps
// its data, keybinds.ini carried over once, and one lock name for one folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files.h"
#include "game/settings/player_folder.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
namespace folder = vantorque::player_folder;

namespace {

// Builds small program trees in temporary folders and checks where `set_up` puts the data folder,
// what it copies there and how names resolve afterwards. Marker files and environment variables
// decide the place, so `touch` lays out the tree, creating parent folders as needed, before
// `set_up` runs. The folders it finds are kept for the whole process and serve `path_of`,
// `find_file` and `program_folder`, so each later test calls `set_up` again for its own tree. The
// last test covers lock names, which depend on the folder passed in alone.
void touch(const fs::path& path, const std::string& text = "x") {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Looks at the folder's own entries, not below them. After a set-up no half-made copy with this
// mark in its name may be left.
bool partial_left(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".partial-") != std::string::npos) return true;
    return false;
}

// Defined first: the folders are recorded for the rest of the process.
TEST(PlayerFolder, BeforeSetUpNamesStayBare) {
    // With no folder recorded, a name comes back as given, relative to the current directory.
    EXPECT_EQ(folder::path_of("hd-movies"), fs::path("hd-movies"));
    EXPECT_EQ(folder::find_file("mouse-aim.ini"), fs::path("mouse-aim.ini"));
    EXPECT_TRUE(folder::program_folder().empty());
}

TEST(PlayerFolder, EachKindOfCopyKeepsItsDataInItsPlace) {
    struct Case {
        const char* what;
        const char* program;            // below the tree
        std::vector<const char*> files;  // below the tree
        const char* data;               // below the tree; "XDG" for the data home's folder
        bool copied;                    // keybinds.ini carried over
    };
    // The marker files decide. With the updater beside the manifest the data goes to the user's
    // data home; with the updater and .portable one level up it goes to a data folder next to the
    // program folder. Without such markers it stays with the program.
    const Case cases[] = {
        {"installed", "usr/bin", {"usr/bin/release-manifest.xml", "usr/bin/vt-update"}, "XDG/VantorquePortData", true},
        {"\"Current\" without the updater beside it", "app/Current", {"app/Current/release-manifest.xml"},
         "app/Current", false},
        {"portable", "app/current", {"app/current/release-manifest.xml", "app/vt-update", "app/.portable"},
         "app/data", true},
        {"plain", "plain", {}, "plain", false},
    };
    for (const Case& c : cases) {
        vt_test::TempDir dir;
        // Paths are compared as text further down, so links in the temporary folder's own path are
        // resolved first.
        const fs::path tree = fs::canonical(dir.path());
        ScopedEnv env;
        env.set("XDG_DATA_HOME", (tree / "XDG").string());
        // This variable would name the data folder directly and hide the choice under test, so one
        // inherited from the shell is removed.
        env.set("PSX_USER_DIR", nullptr);
        const fs::path program = tree / c.program;
        for (const char* f : c.files) touch(tree / f);
        touch(program / "keybinds.ini", "bindings");
        const fs::path data = folder::set_up(program);
        EXPECT_EQ(data, tree / c.data) << c.what;
        EXPECT_TRUE(fs::is_directory(data)) << c.what;
        EXPECT_EQ(folder::program_folder(), program) << c.what;
        EXPECT_EQ(folder::path_of("hd-movies"), data / "hd-movies") << c.what;
        // Where nothing is carried over, the data folder is the program folder itself and the file
        // is already in it.
        if (c.copied) {
            EXPECT_EQ(vt_test::read_file((data / "keybinds.ini").string()), "bindings") << c.what;
        }
        EXPECT_FALSE(partial_left(data)) << c.what;
    }
}

TEST(PlayerFolder, KeybindsAreCarriedOverOnceAndNeverReplaced) {
    vt_test::TempDir dir;
    const fs::path tree = fs::canonical(dir.path());
    ScopedEnv env;
    env.set("PSX_USER_DIR", (tree / "data").string());
    const fs::path program = tree / "program";
    touch(program / "keybinds.ini", "first");
    const fs::path data = folder::set_up(program);
    EXPECT_EQ(vt_test::read_file((data / "keybinds.ini").string()), "first");
    // The second set-up meets a newer file in the program folder but must keep the one in the data
    // folder, which may hold the player's own changes.
    touch(program / "keybinds.ini", "changed in the program folder");
    folder::set_up(program);
    EXPECT_EQ(vt_test::read_file((data / "keybinds.ini").string()), "first");
    EXPECT_FALSE(partial_left(data));
}

TEST(PlayerFolder, TheDataFoldersFileWinsOverTheProgramFolders) {
    vt_test::TempDir dir;
    const fs::path tree = fs::canonical(dir.path());
    ScopedEnv env;
    env.set("PSX_USER_DIR", (tree / "data").string());
    const fs::path program = tree / "program";
    touch(program / "mouse-aim.ini");
    touch(program / "other.ini");
    const fs::path data = folder::set_up(program);
    // Created after `set_up`, so `find_file` has to look at the disk when called and not at a list
    // made earlier.
    touch(data / "mouse-aim.ini");
    fs::create_directories(data / "other.ini");  // a folder of that name is no file
    EXPECT_EQ(folder::find_file("mouse-aim.ini"), data / "mouse-aim.ini");
    EXPECT_EQ(folder::find_file("other.ini"), program / "other.ini");
}

TEST(PlayerFolder, RefusalsKeepWhatWasRecorded) {
    vt_test::TempDir dir;
    const fs::path tree = fs::canonical(dir.path());
    ScopedEnv env;
    env.set("PSX_USER_DIR", (tree / "data").string());
    folder::set_up(tree / "program");
    // The first set-up succeeded and recorded its folders. This relative path must make the next
    // call throw before it records anything, which the last check confirms through
    // `program_folder`.
    env.set("PSX_USER_DIR", "rel/x");
    try {
        folder::set_up(tree / "other");
        ADD_FAILURE() << "a relative folder was taken";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "PSX_USER_DIR must name a whole path, from / on: rel/x");
    }
    EXPECT_EQ(folder::program_folder(), tree / "program");
}

TEST(SingleInstance, OneFolderHasOneNameThroughALinkAndDirectly) {
    vt_test::TempDir dir;
    const fs::path tree = fs::canonical(dir.path());
    fs::create_directories(tree / "data");
    fs::create_directory_symlink(tree / "data", tree / "link");
    namespace one = vantorque::single_instance;
    // A link, a trailing slash and the plain path all give one name, so two copies started on the
    // same data meet at the same lock. "other" was never created, so a name can also be made for a
    // folder that does not exist.
    EXPECT_EQ(one::object_name(tree / "link"), one::object_name(tree / "data"));
    EXPECT_EQ(one::object_name(tree / "data/"), one::object_name(tree / "data"));
    EXPECT_NE(one::object_name(tree / "other"), one::object_name(tree / "data"));
    EXPECT_EQ(one::object_name(tree / "data").rfind("VantorqueGame-", 0), 0u);
}

}  // namespace
