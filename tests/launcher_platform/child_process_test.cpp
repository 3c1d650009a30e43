// Children started exactly as told: their arguments and whole environment unchanged,
// their output after the header, the start's failures, and which children die with the
// launcher. argv_echo says what it was given.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "files.h"
#include "launcher/process/child_process.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace vantorque::launcher;

namespace {

// What argv_echo wrote: its items, each "kind:text".
std::vector<std::string> items(const std::string& output) {
    std::vector<std::string> out;
    size_t start = 0;
    // An item counts only once its closing NUL is in the text, so a last item still being written
    // is left out. For example, "arg:a", a NUL and "en" give just "arg:a".
    for (size_t end; (end = output.find('\0', start)) != std::string::npos; start = end + 1)
        out.push_back(output.substr(start, end - start));
    return out;
}

// Gives the items of one kind without the prefix, in their order. The search is held to position
// 0, so "env:X=arg:" is no "arg:" item, and a bare "arg:" becomes an empty string, which is how an
// empty argument shows up.
std::vector<std::string> with_kind(const std::vector<std::string>& all, const std::string& kind) {
    std::vector<std::string> out;
    for (const std::string& item : all)
        if (item.rfind(kind, 0) == 0) out.push_back(item.substr(kind.size()));
    return out;
}

ProcessSpec echo_spec(const fs::path& output, Environment set = {}) {
    ProcessSpec spec;
    spec.program = VT_ARGV_ECHO;
    // The environment is read at this call, so a test must set its own variables before it calls
    // echo_spec.
    spec.environment = merge_environment(read_environment(), set, {});
    spec.output_file = output;
    return spec;
}

bool alive(pid_t pid) {
    const std::string stat = vt_test::read_file("/proc/" + std::to_string(pid) + "/stat");
    // The state letter stands two characters after the program name's closing parenthesis. The
    // name may hold parentheses itself, so the last one in the text is taken. State Z, ended but
    // not yet reaped, counts as not alive.
    const size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

// Reaps a child that an ended process left to the test (its subreaper): how it ended,
// -1 when it is still running after five seconds.
int reap_orphan(pid_t pid) {
    for (int i = 0; i < 5000; ++i) {
        int status = 0;
        // Folds both endings into one number as a shell does: an exit code stays itself, a signal
        // adds 128, so SIGKILL (9) gives 137. waitpid sees only the caller's own children, so the
        // test must have made itself the subreaper first.
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}

// The file once it holds the item of that kind.
std::string wait_for_item(const fs::path& file, const std::string& kind) {
    for (int i = 0; i < 5000; ++i) {
        const std::string text = vt_test::read_file(file.string());
        // The kind shows up only after the item's NUL has been written, so the caller never reads
        // half a process id. After the last try an empty text is returned, and the caller's count
        // check fails.
        if (!with_kind(items(text), kind).empty()) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {};
}

TEST(ChildProcess, ArgumentsAndEnvironmentArriveUnchanged) {
    vt_test::TempDir dir;
    ScopedEnv env;
    env.set("VT_ECHO_CASE", "inherited");
    env.set("VT_ECHO_GONE", "inherited");
    ProcessSpec spec = echo_spec(fs::path(dir.path()) / "out.log", {{"vt_echo_case", "set"}, {"=C:", "C:\\games"}});
    // A second merge that only removes: the lower-case name must take out the inherited
    // VT_ECHO_GONE.
    spec.environment = merge_environment(spec.environment, {}, {"vt_echo_gone"});
    // Each argument is one that quoting or re-encoding would spoil: a blank, a quote, a trailing
    // backslash, an empty one, and a last byte that is not valid UTF-8.
    spec.arguments = {"a b", "x\"y", "c:\\dir\\", "", "-y", "\xC3\xA9\xFF"};
    spec.working_folder = dir.path();
    ChildProcess child = start_child_process(spec);
    EXPECT_EQ(child.wait(10000), 0u);

    const std::vector<std::string> got = items(vt_test::read_file(dir.path() + "/out.log"));
    EXPECT_EQ(with_kind(got, "arg:"), spec.arguments);
    // getcwd reports the folder with its links resolved, so the expected path has to be made
    // canonical too.
    EXPECT_EQ(with_kind(got, "cwd:"), std::vector<std::string>{fs::canonical(dir.path()).string()});
    const std::vector<std::string> environment = with_kind(got, "env:");
    // Compares the whole list in order, so an entry added, lost or moved on the way to the child
    // fails here.
    EXPECT_EQ(environment, environment_block(spec.environment));
    // The set name replaced the inherited one of the other letter case, at the end.
    EXPECT_EQ(std::count(environment.begin(), environment.end(), "VT_ECHO_CASE=inherited"), 0);
    EXPECT_EQ(environment.end()[-2], "vt_echo_case=set");
    EXPECT_EQ(environment.back(), "=C:=C:\\games");
    EXPECT_EQ(std::count(environment.begin(), environment.end(), "VT_ECHO_GONE=inherited"), 0);
}

TEST(ChildProcess, MergeKeepsTheInheritedOrder) {
    const Environment inherited = {{"B", "1"}, {"Path", "/bin"}, {"a", "2"}, {"=D:", "D:\\"}};
    // Names match without regard to case. PATH drops the inherited Path and goes to the end with
    // C, in the order given, and A removes a. What is left of the inherited list keeps its order.
    EXPECT_EQ(merge_environment(inherited, {{"PATH", "/usr/bin"}, {"C", "3"}}, {"A"}),
              (Environment{{"B", "1"}, {"=D:", "D:\\"}, {"PATH", "/usr/bin"}, {"C", "3"}}));
    EXPECT_EQ(environment_block({{"N", "v=w"}, {"E", ""}}), (std::vector<std::string>{"N=v=w", "E="}));
    // Windows command-line words, for the texts that show a command.
    EXPECT_EQ(quote_argument("a\\\"b"), "\"a\\\\\\\"b\"");
    // Backslashes double only in front of a quote, here the closing one, so the one after "C:"
    // stays single. In the text before, one backslash and a quote become three backslashes and a
    // quote.
    EXPECT_EQ(quote_argument("C:\\dir\\"), "\"C:\\dir\\\\\"");
}

TEST(ChildProcess, TheHeaderComesFirstAndAnOldOutputIsReplaced) {
    vt_test::TempDir dir;
    const fs::path log = fs::path(dir.path()) / "startup.log";
    // The old content is one long run of x, so an output that was appended to it, or written over
    // it without cutting the file, can be recognised below.
    dir.write("startup.log", std::string(4096, 'x'));
    for (const bool tied : {false, true}) {
        ProcessSpec spec = echo_spec(log);
        spec.arguments = {"one"};
        spec.text_written_first = "launcher: started\r\n";
        spec.tied = tied;
        EXPECT_EQ(start_child_process(spec).wait(10000), 0u);
        const std::string text = vt_test::read_file(log.string());
        EXPECT_EQ(text.rfind("launcher: started\r\narg:one", 0), 0u) << tied;
        EXPECT_EQ(text.find(std::string(64, 'x')), std::string::npos) << "the old bytes are gone";
    }
}

TEST(ChildProcess, AStartThatFailsSaysWhichStepAndLeavesNoProcess) {
    vt_test::TempDir dir;
    // argv_echo makes this file before anything else, so its absence shows that the program never
    // ran.
    const std::string marker = dir.path() + "/started";
    const struct {
        const char* what;
        fs::path program, output;
        int error;
        std::string text;
    } cases[] = {
        {"output in a missing folder", VT_ARGV_ECHO, fs::path(dir.path()) / "missing/out.log", ENOENT,
         "cannot open " + dir.path() + "/missing/out.log"},
        {"a program that is not there", fs::path(dir.path()) / "none", {}, ENOENT,
         "cannot start " + dir.path() + "/none"},
    };
    for (const auto& c : cases) {
        for (const bool tied : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (tied ? ", tied" : ""));
            ProcessSpec spec = echo_spec(c.output, {{"ARGV_ECHO_TOUCH", marker}});
            spec.program = c.program;
            spec.tied = tied;
            try {
                start_child_process(spec);
                ADD_FAILURE() << "started";
            } catch (const std::system_error& e) {
                EXPECT_EQ(e.code().value(), c.error);
                // what() of a system_error ends with the system's own wording for the code, so
                // only the part before it is compared.
                EXPECT_EQ(std::string(e.what()).rfind(c.text + ": ", 0), 0u) << e.what();
            }
            // Gives a child that was started after all the time to make the marker.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_FALSE(fs::exists(marker));
        }
    }
}

TEST(ChildProcess, ExitCodesWaitsAndTermination) {
    vt_test::TempDir dir;
    ProcessSpec spec = echo_spec({}, {{"ARGV_ECHO_EXIT", "3"}});
    EXPECT_EQ(start_child_process(spec).wait(10000), 3u);

    for (const bool tied : {false, true}) {
        SCOPED_TRACE(tied ? "tied" : "untied");
        spec = echo_spec({}, {{"ARGV_ECHO_SLEEP", "1"}});
        spec.tied = tied;
        ChildProcess child = start_child_process(spec);
        EXPECT_EQ(child.exit_code(), std::nullopt);
        EXPECT_EQ(child.wait(30), std::nullopt);
        EXPECT_TRUE(child.terminate());
        // Read with no wait in between: once terminate returns true, the end must already be
        // recorded, as 128 + 9 = 137.
        EXPECT_EQ(child.exit_code(), 128u + SIGKILL);
        EXPECT_TRUE(child.terminate()) << "an ended child at once";
    }
}

TEST(ChildProcess, DestroyingATiedChildKillsItsWholeGroup) {
    // Makes this process the new parent of orphaned descendants. Without it the grandchild would
    // go to another process and reap_orphan could not wait for it.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    vt_test::TempDir dir;
    const fs::path log = fs::path(dir.path()) / "out.log";
    ProcessSpec spec = echo_spec(log, {{"ARGV_ECHO_SLEEP", "1"}, {"ARGV_ECHO_CHILD", "1"}});
    spec.tied = true;
    std::optional<ChildProcess> child = start_child_process(spec);
    const pid_t pid = child->process_id();
    // The grandchild must exist and have reported its id before the kill, or there would be
    // nothing to check.
    const std::vector<std::string> grandchild = with_kind(items(wait_for_item(log, "grandchild:")), "grandchild:");
    ASSERT_EQ(grandchild.size(), 1u);
    child.reset();
    EXPECT_FALSE(alive(pid));
    // The grandchild sleeps in an endless pause loop and ends only by a signal, so 137 shows that
    // the kill reached the group and not just the direct child.
    EXPECT_EQ(reap_orphan(std::stoi(grandchild[0])), 128 + SIGKILL);
}

TEST(ChildProcess, AnUntiedChildOutlivesItsChildProcess) {
    vt_test::TempDir dir;
    std::optional<ChildProcess> child = start_child_process(echo_spec({}, {{"ARGV_ECHO_SLEEP", "1"}}));
    const pid_t pid = child->process_id();
    child.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(alive(pid));
    EXPECT_EQ(getsid(pid), pid) << "a session of its own";
    kill(pid, SIGKILL);  // reaped in the background
    // An ended process keeps its /proc entry until it is reaped, so waiting for the entry to go
    // checks the reaping as well as the death.
    for (int i = 0; i < 5000 && fs::exists("/proc/" + std::to_string(pid)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid)));
}

// A launcher killed outright: its tied child dies with it, an untied one lives on.
TEST(ChildProcess, OnlyATiedChildDiesWithItsKilledLauncher) {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    for (const bool tied : {true, false}) {
        SCOPED_TRACE(tied ? "tied" : "untied");
        int channel[2];
        ASSERT_EQ(pipe(channel), 0);
        const pid_t launcher = fork();
        // The forked copy plays the launcher. It must never return into the test framework, so it
        // either leaves through _exit or pauses until it is killed.
        if (launcher == 0) {
            ProcessSpec spec = echo_spec({}, {{"ARGV_ECHO_SLEEP", "1"}});
            spec.tied = tied;
            ChildProcess child = start_child_process(spec);
            const int pid = child.process_id();
            if (write(channel[1], &pid, sizeof pid) != sizeof pid) _exit(2);
            for (;;) pause();
        }
        // While the test holds its own write end, read would not see the end of the pipe if the
        // launcher stopped before writing.
        close(channel[1]);
        int pid = -1;
        ASSERT_EQ(read(channel[0], &pid, sizeof pid), ssize_t(sizeof pid));
        close(channel[0]);
        kill(launcher, SIGKILL);
        waitpid(launcher, nullptr, 0);
        if (tied) {
            EXPECT_EQ(reap_orphan(pid), 128 + SIGKILL);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_TRUE(alive(pid));
            kill(pid, SIGKILL);
            // The killed child has become the test's own, so the test has to reap it.
            EXPECT_EQ(reap_orphan(pid), 128 + SIGKILL);
        }
    }
}

}  // namespace
