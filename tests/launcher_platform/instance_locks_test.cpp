// The two locks of a data folder: one name for every spelling of a folder, the
// launcher's held once, the game's seen while another process holds it and only looked
// at.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "child_process.h"
#include "files.h"
#include "launcher/shared/instance_locks.h"
#include "platform/instance_lock.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace vantorque;

namespace {

// Its own run-time folder for the lock files, and a data folder beside it.
class Locks : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(run());
        fs::create_directories(saves());
        env_.set("XDG_RUNTIME_DIR", run().string());
    }
    fs::path root() const { return fs::canonical(dir_.path()); }
    fs::path run() const { return fs::path(dir_.path()) / "run"; }
    fs::path saves() const { return fs::path(dir_.path()) / "Saves"; }
    fs::path lock_file(const std::string& name) const { return run() / (name + ".lock"); }

    vt_test::TempDir dir_;
    ScopedEnv env_;
};

TEST_F(Locks, EverySpellingOfAFolderGivesOneName) {
    fs::create_directory_symlink(saves(), root() / "alias");
    const std::string name = game_mutex_name(root() / "Saves");
    for (const fs::path& spelling : {saves() / "", root() / "./Saves/.", root() / "alias", root() / "x/../Saves",
                                     root() / "alias/"})
        EXPECT_EQ(game_mutex_name(spelling), name) << spelling;
    EXPECT_EQ(launcher_mutex_name(root() / "alias"), launcher_mutex_name(saves()));

    // Linux folders differ by letter case, and so do their names.
    fs::create_directories(root() / "saves");
    EXPECT_NE(game_mutex_name(root() / "saves"), name);
}

TEST_F(Locks, NamesAreTheKeyOfThePathsUtf16Units) {
    // FNV-1a 64 over the path's UTF-16LE bytes, worked out apart from the program.
    const struct {
        std::string folder;
        const char* name;
    } cases[] = {
        {"/vt-no-such-folder/saves", "VantorqueGame-8395270650060114482"},
        {"/vt-no-such-folder/Saves", "VantorqueGame-17782486602751907090"},
        {"/vt-no-such-folder/\xC3\xA9", "VantorqueGame-13073457165838437073"},
        {"/vt-no-such-folder/\xF0\x9F\x98\x80", "VantorqueGame-3313890311294824523"},  // a surrogate pair
        {"/vt-no-such-folder/\xFF\xFE", "VantorqueGame-9959195546768624720"},          // U+FFFD for each byte
    };
    for (const auto& c : cases) EXPECT_EQ(game_mutex_name(c.folder), c.name) << c.folder;
    EXPECT_EQ(launcher_mutex_name("/vt-no-such-folder/saves"), "VantorqueLauncher-8395270650060114482");
}

TEST_F(Locks, ASecondLauncherOfAFolderDoesNotOwnItsLock) {
    fs::create_directories(root() / "other");
    std::optional<LauncherInstance> first = hold_launcher_instance(saves());
    EXPECT_TRUE(first->owned());
    EXPECT_TRUE(fs::exists(lock_file(launcher_mutex_name(saves()))));
    EXPECT_FALSE(hold_launcher_instance(root() / "Saves/").owned());
    EXPECT_TRUE(hold_launcher_instance(root() / "other").owned());
    // The launcher's lock says nothing of a game.
    EXPECT_FALSE(game_is_running(saves()));
    first.reset();
    EXPECT_TRUE(hold_launcher_instance(saves()).owned());
}

// A child of the test that holds a lock until it is killed.
pid_t hold_in_child(const std::string& name) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        int handle = -1, error = 0;
        const char answer = platform_instance_lock(name.c_str(), &handle, &error) == PLATFORM_LOCK_TAKEN ? 'y' : 'n';
        if (write(ready[1], &answer, 1) != 1) _exit(2);
        for (;;) pause();
    }
    close(ready[1]);
    char answer = 0;
    const bool held = read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
    return held ? pid : -1;
}

TEST_F(Locks, TheGameIsRunningWhileAnotherProcessHoldsItsLock) {
    const std::string name = game_mutex_name(saves());
    EXPECT_FALSE(game_is_running(saves()));
    EXPECT_FALSE(fs::exists(lock_file(name))) << "looking makes no lock file";

    const pid_t holder = hold_in_child(name);
    ASSERT_GT(holder, 0);
    EXPECT_TRUE(game_is_running(root() / "Saves/."));
    EXPECT_TRUE(mutex_exists(name));
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_FALSE(game_is_running(saves()));
    EXPECT_TRUE(fs::exists(lock_file(name)));
}

TEST_F(Locks, LookingNeverTakesTheLock) {
    const std::string name = game_mutex_name(saves());
    int handle = -1, error = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(game_is_running(saves()));
        // A game starting right after the look finds its lock free.
        ASSERT_EQ(platform_instance_lock(name.c_str(), &handle, &error), PLATFORM_LOCK_TAKEN);
        EXPECT_TRUE(game_is_running(saves()));
        platform_instance_unlock(handle);
    }
}

TEST_F(Locks, ALockFileThatMayNotBeOpenedCountsAsHeld) {
    const std::string name = game_mutex_name(saves());
    int handle = -1, error = 0;
    ASSERT_EQ(platform_instance_lock(name.c_str(), &handle, &error), PLATFORM_LOCK_TAKEN);
    platform_instance_unlock(handle);  // the file stays, held by nobody
    ASSERT_EQ(chmod(lock_file(name).c_str(), 0), 0);
    const vt_test::ChildResult r = vt_test::run_in_child([&] {
        vt_test::become_unprivileged();
        std::fputs(game_is_running(saves()) ? "held" : "free", stdout);
    });
    EXPECT_EQ(r.out, "held");
}

}  // namespace
