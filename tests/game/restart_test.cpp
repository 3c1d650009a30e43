// The new copy's wait for the game it replaces: an ended process, a live one, a value
// that does not fit, and the line with exit code 1 when the old game stays.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "game/glue/restart.h"
#include "platform/restart.h"

namespace {

constexpr const char* kVar = "VANTORQUE_RESTART_AFTER_PID";

// A child that sleeps until killed.
pid_t sleeper() {
    // The parent gets the pid and must kill and reap the child itself. The loop is there because
    // pause returns after a handled signal.
    const pid_t pid = fork();
    if (pid == 0) {
        for (;;) pause();
    }
    return pid;
}

TEST(Restart, AnEndedProcessLetsTheNewCopyStartAtOnce) {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    // The child must be reaped first: until then its pid still belongs to a zombie and would not
    // count as free.
    waitpid(pid, nullptr, 0);
    setenv(kVar, std::to_string(pid).c_str(), 1);
    EXPECT_EQ(platform_wait_for_process_in(kVar, 10000), PLATFORM_WAIT_ENDED);
    ASSERT_NE(std::getenv(kVar), nullptr);
    EXPECT_STREQ(std::getenv(kVar), "") << "grandchildren do not see it";
    unsetenv(kVar);
}

TEST(Restart, ALiveProcessIsWaitedForThenRefused) {
    const pid_t pid = sleeper();
    setenv(kVar, std::to_string(pid).c_str(), 1);
    EXPECT_EQ(platform_wait_for_process_in(kVar, 100), PLATFORM_WAIT_RUNNING);
    // The wait empties the variable, so it has to be set again for the second call.
    setenv(kVar, std::to_string(pid).c_str(), 1);
    // The call ends its process, so EXPECT_EXIT runs it in a child and the test itself goes on.
    EXPECT_EXIT(vantorque::restart::wait_for_previous(100), ::testing::ExitedWithCode(1),
                "^vantorque: the game before this one has not closed, so this one does not start beside it\n$");
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    unsetenv(kVar);
}

TEST(Restart, ValuesWithoutAProcessAreNotWaitedFor) {
    struct Case {
        const char* value;
        int result;
        const char* left;  // the variable afterwards
    };
    // Named, and not a temporary, because the cases keep pointers into it. Its 32 digits do not
    // fit, and the variable is then left as it was, while "x" and "0" are emptied.
    const std::string long_value(32, '1');
    const Case cases[] = {
        {long_value.c_str(), PLATFORM_WAIT_NONE, long_value.c_str()},
        {"", PLATFORM_WAIT_NONE, ""},
        {"x", PLATFORM_WAIT_ENDED, ""},
        {"0", PLATFORM_WAIT_ENDED, ""},
    };
    for (const Case& c : cases) {
        setenv(kVar, c.value, 1);
        EXPECT_EQ(platform_wait_for_process_in(kVar, 10000), c.result) << c.value;
        EXPECT_STREQ(std::getenv(kVar), c.left) << c.value;
    }
    unsetenv(kVar);
    EXPECT_EQ(platform_wait_for_process_in(kVar, 10000), PLATFORM_WAIT_NONE);
}

TEST(Restart, TheOldGameAsParentIsGoneWhenItNoLongerIs) {
    // The grandchild waits for its parent, which ends a moment later.
    int result[2];
    ASSERT_EQ(pipe(result), 0);
    const pid_t middle = fork();
    if (middle == 0) {
        // getppid names the middle process only while that process lives, which is why it sleeps
        // for 100 ms before it ends. The grandchild sends its result through the pipe, since its
        // memory is not shared with the test.
        if (fork() == 0) {
            setenv(kVar, std::to_string(getppid()).c_str(), 1);
            const int r = platform_wait_for_process_in(kVar, 10000);
            (void)!write(result[1], &r, sizeof r);
            // _exit leaves without running the exit handlers and buffered output inherited from
            // the test process.
            _exit(0);
        }
        usleep(100000);
        _exit(0);
    }
    waitpid(middle, nullptr, 0);
    int r = -1;
    ASSERT_EQ(read(result[0], &r, sizeof r), ssize_t(sizeof r));
    EXPECT_EQ(r, PLATFORM_WAIT_ENDED);
    close(result[0]);
    close(result[1]);
}

}  // namespace
