// The real game program holds its data folder's game lock while it runs, under the name
// the launcher looks for, and a second game on that folder does not start.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "files.h"
#include "launcher/shared/instance_locks.h"
#include "platform/spawn.h"
#include "program_run.h"
#include "scoped_env.h"

using namespace startup_test;

namespace {

// Looks once a millisecond, at most 20000 times, so it waits at least 20 seconds before giving up.
// The process is checked before each read, so a program that has ended gives false at once instead
// of using up the wait.
bool wait_for_text(const Sandbox& box, int pid, const std::string& file, const std::string& text) {
    for (int i = 0; i < 20000 && platform_spawn_running(pid); ++i) {
        if (vt_test::read_file(box.root() + "/" + file).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(GameLock, TheRunningGameHoldsItAndASecondGameOfItsFolderStops) {
    Sandbox box;
    ScopedEnv env;  // the launcher's side looks in the game's run-time folder
    env.set("XDG_RUNTIME_DIR", box.env.at("XDG_RUNTIME_DIR"));
    const std::string folder = box.user_dir();
    const std::vector<std::string> args = {"--headless", "--bios", boot_rom(), "--disc",
                                           std::string(VT_GUEST_DIR) + "/demo-live.cue"};
    // The folder must start out free, or the true results below would not show that the first game
    // took the lock.
    EXPECT_FALSE(vantorque::game_is_running(folder));

    const int first = box.start(args, "first");
    // The newline is part of the text, so neither a half-written line nor a longer path that
    // begins with this folder ends the wait.
    ASSERT_TRUE(wait_for_text(box, first, "first.err", "morvelant: data folder " + folder + "\n"));
    EXPECT_TRUE(vantorque::game_is_running(folder));
    EXPECT_TRUE(vantorque::game_is_running(folder + "/."));
    EXPECT_TRUE(std::filesystem::exists(box.root() + "/run/" + vantorque::game_mutex_name(folder) + ".lock"));

    // Started from the same sandbox, so it gets the same data folder. The whole error output is
    // compared, which shows that the program printed nothing after the refusal.
    const ProgramResult second = box.wait(box.start(args, "second"), "second");
    EXPECT_EQ(second.exit_code, 1);
    EXPECT_EQ(second.err,
              "morvelant: main() entered\nCannot start: Vantorque is already running with this folder for your saves "
              "and settings: " + folder + "\n");
    EXPECT_TRUE(vantorque::game_is_running(folder)) << "the refused game took nothing from the first";

    // SIGTERM must lead to an ordinary exit with code 0. The process is waited for before the last
    // look, because until it ends it may still hold the lock.
    kill(first, SIGTERM);
    const ProgramResult r = box.wait(first, "first");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(vantorque::game_is_running(folder));
}

}  // namespace
