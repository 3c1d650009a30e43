// The hand-over of a downloaded update over program folders laid out as the framework
// installs them: refused for a plain folder or player data inside, saves backed up with
// the installed version in the name, the newest five kept.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "fake_framework.h"
#include "files.h"
#include "launcher/migration/bring_files.h"
#include "launcher/update/restart_and_update.h"
#include "migration_fixture.h"

using namespace updates_test;
using namespace migration_test;

namespace {

// An installed copy at version 1.4.2 with update 1.5.0 waiting. The script and the log are
// declared before the updater, which uses both, so they are destroyed after it.
struct Installed : InstalledFolders {
    fs::path& program = current;
    fs::path data = root / "data";
    FakeScript script;
    ActivityLog log;
    std::unique_ptr<Updater> updater;
    Installed() {
        put(program / "release-manifest.xml", "<manifest><version>1.4.2</version></manifest>");
        put(app / "vt-update", "");
        fs::create_directories(data);
        // Has to be set before the Updater is built: a package pending at that moment puts it
        // straight into the downloaded state, so the tests can hand over without a check or a
        // download.
        script.pending = package("1.5.0", 10);
        updater = std::make_unique<Updater>(std::make_unique<FakeFramework>(script), "/releases", &log,
                                            std::vector<std::string>{});
    }
    // Returns the messages logged after construction, each cut behind its first double space, so
    // that tests compare plain text without the prefix of the line.
    std::vector<std::string> own_lines() const {
        std::vector<std::string> lines = log.lines();
        lines.erase(lines.begin());  // the Updater's own opening line
        for (std::string& line : lines) line = line.substr(line.find("  ") + 2);
        return lines;
    }
};

// Two refusals, each on a fresh copy with saves present. Each must return false, log one reason,
// create no backups folder and never reach the framework.
TEST(RestartAndUpdate, RefusalsLeaveEverythingAlone) {
    Installed plain;
    // Renaming the file beside the program folder is the only change to a good layout, so its
    // absence alone causes the refusal.
    fs::rename(plain.app / "vt-update", plain.app / "other");
    put(plain.data / "saves" / "a.sav", "a");
    EXPECT_FALSE(restart_and_update(*plain.updater, plain.program, plain.data, plain.log, true, false));
    EXPECT_EQ(plain.own_lines(),
              std::vector<std::string>{"The update was not started: the program is not in the folder the updater installed"});
    EXPECT_FALSE(entry_exists(plain.data / "backups"));
    EXPECT_EQ(plain.script.applies, 0);

    Installed inside;
    // Here the layout is a proper installed one and only the place of the data folder is wrong.
    const fs::path data = inside.program / "data";
    put(data / "saves" / "a.sav", "a");
    EXPECT_FALSE(restart_and_update(*inside.updater, inside.program, data, inside.log, true, false));
    EXPECT_EQ(inside.own_lines(), std::vector<std::string>{"The update was not started: Move your player data outside "
                                                           "the program folder before updating: " + data.string()});
    EXPECT_FALSE(entry_exists(data / "backups"));
    EXPECT_EQ(inside.script.applies, 0);
}

TEST(RestartAndUpdate, SavesAreBackedUpBeforeTheHandOver) {
    Installed copy;
    // Without a saves folder there is nothing to copy, so the hand-over goes ahead and no backups
    // folder appears.
    EXPECT_TRUE(restart_and_update(*copy.updater, copy.program, copy.data, copy.log, true, false));
    EXPECT_EQ(copy.own_lines(), std::vector<std::string>{"Restarting to apply the update..."});
    EXPECT_FALSE(entry_exists(copy.data / "backups"));

    put(copy.data / "saves" / "slot.sav", "slot");
    const fs::path backups = copy.data / "backups";
    // Five older backups plus the one about to be made are six, one more than is kept, so the one
    // of 20200101 has to go. The "replaced-" folder has another prefix and must not count.
    for (const char* old : {"saves-20200101-000000-1.0", "saves-20200102-000000-1.0", "saves-20200103-000000-1.0",
                            "saves-20200104-000000-1.0", "saves-20200105-000000-1.0", "replaced-20200101-000000"})
        fs::create_directories(backups / old);
    // Carries the oldest date of all, yet the name ends in ".partial": it must be neither listed
    // as a backup nor removed as the oldest.
    fs::create_directories(backups / "saves-20100101-000000-0.9.partial");
    EXPECT_TRUE(restart_and_update(*copy.updater, copy.program, copy.data, copy.log, true, false));
    const std::vector<fs::path> kept = list_backups(backups, "saves-");
    ASSERT_EQ(kept.size(), 5u);
    EXPECT_EQ(kept.front().filename(), "saves-20200102-000000-1.0");
    // The name carries the version being replaced, 1.4.2 from the manifest, and not the 1.5.0
    // about to be installed.
    EXPECT_TRUE(kept.back().filename().string().ends_with("-1.4.2"));
    // Index 0 is the restart line of the first call, so the second call begins at index 1, and its
    // backup is reported first.
    EXPECT_EQ(copy.own_lines().at(1), "Your saves are copied to " + kept.back().string());
    EXPECT_EQ(vt_test::read_file((kept.back() / "slot.sav").string()), "slot");
    EXPECT_TRUE(entry_exists(backups / "saves-20100101-000000-0.9.partial"));
    EXPECT_TRUE(entry_exists(backups / "replaced-20200101-000000"));
    EXPECT_EQ(copy.script.applies, 2);
}

// Runs in a child process because root ignores folder permissions and giving up privileges would
// otherwise affect the tests that follow. The verdict comes back as the exit code, since a failed
// EXPECT in the child would not reach the parent.
TEST(RestartAndUpdate, AnUnwritableBackupStopsTheHandOver) {
    Installed copy;
    put(copy.data / "saves" / "slot.sav", "slot");
    fs::create_directories(copy.data / "backups");
    const pid_t child = ::fork();
    if (child == 0) {
        // Opens the tree to the user the child is about to become. Closing the backups folder has
        // to come after this loop, which would otherwise make it writable again.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(copy.root))
            fs::permissions(entry.path(), fs::perms::all);
        // The recursive iterator visits what lies below the root but not the root itself.
        fs::permissions(copy.root, fs::perms::all);
        ::chmod((copy.data / "backups").c_str(), 0555);
        // Comes after the permission changes, which need the rights of the owner or of root.
        vt_test::become_unprivileged();
        const bool handed = restart_and_update(*copy.updater, copy.program, copy.data, copy.log, true, false);
        const std::vector<std::string> lines = copy.own_lines();
        // Checks just the start of the line, because the rest depends on the error met.
        const bool refused = lines.size() == 1 && lines[0].starts_with("The update was not started: ");
        // _exit skips destructors and exit handlers, so the child does not clean up the fixture
        // that the parent still holds.
        _exit(!handed && refused && copy.script.applies == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The version is the text between the two tags, taken as it stands, so " 1.2 " keeps its spaces. A
// missing closing tag, tags in the wrong order or a missing file give an empty string.
TEST(RestartAndUpdate, InstalledVersionText) {
    vt_test::TempDir temp;
    const std::pair<const char*, const char*> cases[] = {{"<m><version>1.2.3</version></m>", "1.2.3"},
                                                         {"<version> 1.2 </version>", " 1.2 "},
                                                         {"</version><version>1.2.3", ""},
                                                         {"<version>1.2.3", ""}};
    for (const auto& [text, version] : cases) {
        temp.write("release-manifest.xml", text);
        EXPECT_EQ(read_installed_version(temp.path()), version) << text;
    }
    fs::remove(fs::path(temp.path()) / "release-manifest.xml");
    EXPECT_EQ(read_installed_version(temp.path()), "");
    put(fs::path(temp.path()) / "saves" / "s", "s");
    // An empty version becomes "unknown", so the folder name still has its last part.
    EXPECT_TRUE(backup_saves(temp.path(), "", "20261228-000000").filename() == "saves-20261228-000000-unknown");
}

}  // namespace
