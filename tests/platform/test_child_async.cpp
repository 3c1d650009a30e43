// The asynchronous child: what reaches it (environment, working folder, no input), what
// comes back on its one pipe, its lowered priority and its process group killed whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.h"
#include "process_ended.h"

namespace {

// Starts real shells through the asynchronous child interface and checks what they print and how
// they end. run_script takes a child through its whole life: start, read the pipe to its end, wait
// for the exit code, release. The reading comes before the wait because a child that fills the
// pipe blocks until someone reads. The last test does these steps itself, since it has to kill the
// child while its output is still open.
struct ChildRun {
    int start_error = -1;
    int exit_code = -7;
    std::string output;
};

ChildRun run_script(const std::string& script, char* const* envp = nullptr, const char* dir = nullptr) {
    std::vector<std::string> words = {"/bin/sh", "-c", script};
    // words and argv are named locals so that the pointers in the request stay valid during the
    // start.
    std::vector<char*> argv = platform_argv(words);
    platform_child_start_request r{};
    r.program = "/bin/sh";
    r.argv = argv.data();
    r.envp = envp;
    r.working_dir = dir;
    platform_child child{};
    ChildRun run;
    run.start_error = platform_child_start(&r, &child);
    // Without a child there is nothing to read, wait for or release; exit_code keeps its -7, which
    // no child can return.
    if (run.start_error) return run;
    char buffer[64];
    // Output longer than 64 bytes arrives in several reads. The loop stops at 0, the end of the
    // pipe, and also at a negative result.
    for (long n; (n = platform_child_read(&child, buffer, sizeof buffer)) > 0;) run.output.append(buffer, size_t(n));
    EXPECT_EQ(platform_child_wait_end(&child, &run.exit_code), 0);
    platform_child_release(&child);
    EXPECT_EQ(child.pid, 0);
    EXPECT_EQ(child.output, -1);
    return run;
}

TEST(ChildAsync, BothStreamsComeBackOnOnePipeWithTheExitCode) {
    // The first row relies on both streams sharing one pipe, which keeps "out" ahead of "err". A
    // child ended by a signal is reported as 128 plus its number, so signal 9 gives 137.
    const struct {
        const char* script;
        const char* output;
        int exit_code;
    } cases[] = {
        {"echo out; echo err 1>&2; exit 3", "out\nerr\n", 3},
        {"printf 'no newline'", "no newline", 0},
        {"read line; echo \"read=$? [$line]\"", "read=1 []\n", 0},  // no input: end of file at once
        {"kill -9 $$", "", 128 + 9},
    };
    for (const auto& c : cases) {
        const ChildRun run = run_script(c.script);
        ASSERT_EQ(run.start_error, 0) << c.script;
        EXPECT_EQ(run.output, c.output) << c.script;
        EXPECT_EQ(run.exit_code, c.exit_code) << c.script;
    }
}

TEST(ChildAsync, TheChildGetsItsEnvironmentAndWorkingFolder) {
    char pattern[] = "/tmp/vt_child_async_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // The shell prints its folder with pwd -P, which resolves links, so the expected path must be
    // resolved too.
    const std::string dir = std::filesystem::canonical(pattern).string();
    // The variable exists here as "old", so reading "new" in the child proves that the given value
    // wins over the inherited one.
    setenv("VT_CHILD_ASYNC_INHERITED", "old", 1);
    std::vector<std::string> env =
        platform_environment_with({"VT_CHILD_ASYNC_INHERITED=new", "VT_CHILD_ASYNC_ADDED=x y"}, {"HOME"});
    std::vector<char*> envp = platform_argv(env);
    // ${HOME-unset} prints "unset" only if the variable is absent; an empty HOME would print
    // nothing.
    const ChildRun run = run_script("echo \"$VT_CHILD_ASYNC_INHERITED|$VT_CHILD_ASYNC_ADDED|${HOME-unset}|$(pwd -P)\"",
                               envp.data(), dir.c_str());
    EXPECT_EQ(run.output, "new|x y|unset|" + dir + "\n");
    unsetenv("VT_CHILD_ASYNC_INHERITED");
    std::filesystem::remove_all(dir);
}

TEST(ChildAsync, NoDescriptorOfOursReachesTheChild) {
    const int fd = ::open("/dev/null", O_RDONLY);  // inheritable: no close-on-exec
    // Descriptors 0 to 2 are the standard streams, which a child has anyway, so only a higher
    // number can show a leak.
    ASSERT_GE(fd, 3);
    const ChildRun run = run_script("test -e /proc/self/fd/" + std::to_string(fd) + " && echo leaked");
    EXPECT_EQ(run.output, "");
    ::close(fd);
}

TEST(ChildAsync, AMissingProgramOrFolderIsTheStartsError) {
    std::vector<std::string> words = {"/nonexistent/compiler"};
    std::vector<char*> argv = platform_argv(words);
    platform_child_start_request r{};
    r.program = words[0].c_str();
    r.argv = argv.data();
    platform_child child{};
    EXPECT_EQ(platform_child_start(&r, &child), ENOENT);
    EXPECT_EQ(child.pid, 0);
    EXPECT_EQ(child.output, -1);
    // For a missing folder the test asks only for some error, not for a particular one.
    EXPECT_NE(run_script("true", nullptr, "/nonexistent/folder").start_error, 0);
}

int nice_of(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Field 19 counts from the one after the command's closing parenthesis (field 3).
    std::size_t at = text.rfind(')');
    // Starting from the last parenthesis copes with spaces and parentheses in the command's name.
    // The loop steps over 17 spaces: the first stands before field 3, the last before field 19,
    // the nice value. A missing process gives an empty text and so -100, outside the nice range of
    // -20 to 19.
    for (int field = 2; field < 19 && at != std::string::npos; ++field) at = text.find(' ', at + 1);
    return at == std::string::npos ? -100 : std::atoi(text.c_str() + at + 1);
}

TEST(ChildAsync, AKillEndsTheLoweredGroupWithWhatTheChildStarted) {
    // The shell prints the id of the sleep and then waits, so both are alive at the kill. The
    // sleep holds the pipe too and would keep it open if only the shell died.
    std::vector<std::string> words = {"/bin/sh", "-c", "sleep 30 & echo $!; wait"};
    std::vector<char*> argv = platform_argv(words);
    platform_child_start_request r{};
    r.program = "/bin/sh";
    r.argv = argv.data();
    r.below_normal_priority = 1;
    platform_child child{};
    ASSERT_EQ(platform_child_start(&r, &child), 0);
    std::string line;
    char c;
    while (platform_child_read(&child, &c, 1) == 1 && c != '\n') line += c;
    const int grandchild = std::atoi(line.c_str());
    ASSERT_GT(grandchild, 0);
    EXPECT_EQ(::getpgid(grandchild), child.pid);
    const int ours = getpriority(PRIO_PROCESS, 0);
    // Nice values stop at 19: from 0 the child runs at 10, and from 12 it runs at 19 and not 22.
    EXPECT_EQ(nice_of(child.pid), ours + 10 > 19 ? 19 : ours + 10);
    EXPECT_EQ(nice_of(grandchild), nice_of(child.pid));
    // The kill has to come before the next read, which would otherwise block until the sleep is
    // over.
    EXPECT_EQ(platform_child_kill(&child), 0);
    char rest[16];
    EXPECT_EQ(platform_child_read(&child, rest, sizeof rest), 0);  // every writer is gone
    int code = 0;
    EXPECT_EQ(platform_child_wait_end(&child, &code), 0);
    EXPECT_EQ(code, 128 + SIGKILL);
    platform_child_release(&child);
    EXPECT_TRUE(vt_test::process_ended(grandchild));
}

}  // namespace
