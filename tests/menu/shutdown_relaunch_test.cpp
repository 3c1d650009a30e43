/*
 * Checks that shutdown runs its steps once and in order, and that a relaunch replaces the process
 * image while keeping its id and arguments. The relaunch tests fork a child which execs this same
 * test program, or a copy of it; environment variables set beforehand make the new image act as a
 * probe in RelaunchProbes and exit before any test runs. The parent then judges the exit status
 * and the file the child left behind.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/host_teardown.h"
#include "host/menu/ingame_menu.h"

namespace fs = std::filesystem;

namespace {

// The steps are functions without arguments, so each leaves its digit in this shared string, and
// the string gives the order.
std::string steps_seen;
#define STEP(name, mark) \
    void name() { steps_seen += mark; }
STEP(s1, "1") STEP(s2, "2") STEP(s3, "3") STEP(s4, "4") STEP(s5, "5") STEP(s6, "6") STEP(s7, "7") STEP(s8, "8")
STEP(s9, "9")
#undef STEP

TEST(Shutdown, RunsItsStepsInOrderOncePerRun) {
    const host_shutdown_steps recording = {s1, s2, s3, s4, s5, s6, s7, s8, s9};
    host_set_shutdown_steps(&recording);
    steps_seen.clear();
    // Arming allows one run: the second host_shutdown adds no digits, and only after arming again
    // does host_teardown add the next nine.
    host_shutdown_arm();
    host_shutdown();
    host_shutdown();
    EXPECT_EQ(steps_seen, "123456789") << "a second call frees nothing";
    host_shutdown_arm();
    host_teardown();
    EXPECT_EQ(steps_seen, "123456789123456789");
    host_set_shutdown_steps(nullptr);
}

// Binary mode and a whole-buffer copy keep the NUL bytes of /proc/self/cmdline. A file that cannot
// be opened gives an empty string.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string self_path() {
    char buffer[PATH_MAX] = {};
    // readlink writes no terminator, so the string is built from the returned length; a failure
    // gives an empty path.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

// What the relaunched image does instead of its tests, chosen by the relaunch tests'
// switches: record its process id and arguments, or lose its own execute bits and
// relaunch. An environment of the test program runs it once every library is set up,
// before any test, so no probe stands among the tests.
class RelaunchProbes : public ::testing::Environment {
public:
    void SetUp() override {
        if (const char* out = std::getenv("VT_RELAUNCH_OUT")) {
            const std::string cmdline = read_text("/proc/self/cmdline");
            // The stream is a temporary, destroyed and so flushed at the end of this statement;
            // _Exit would not flush it.
            std::ofstream(out) << getpid() << "\n" << cmdline;
            std::_Exit(0);
        }
        if (std::getenv("VT_RELAUNCH_NOEXEC")) {
            const std::string self = self_path();
            // The codes 98, 97 and 99 differ from the expected 1, so a failing status tells which
            // stage was reached.
            if (chmod(self.c_str(), 0644) != 0) std::_Exit(98);
            static char* args[] = {const_cast<char*>(self.c_str()), nullptr};
            host_keep_command_line(1, args);
            ingame_menu_relaunch();
            std::_Exit(97);
        }
    }
};
::testing::Environment* const probes = ::testing::AddGlobalTestEnvironment(new RelaunchProbes);

int wait_status(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct TempDir {
    fs::path path;
    TempDir() {
        char name[] = "/tmp/vt_relaunch_XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { fs::remove_all(path); }
};

TEST(Relaunch, TheSameProcessRunsAgainWithItsArguments) {
    TempDir dir;
    const fs::path out = dir.path / "probe.txt";
    const std::string self = self_path();
    const pid_t child = fork();
    if (child == 0) {
        // Set before the relaunch because exec hands the environment on; the new image finds it
        // and turns into the probe.
        setenv("VT_RELAUNCH_OUT", out.c_str(), 1);
        static std::string a0 = self, a1 = "--probe", a2 = "with space";
        static char* args[] = {a0.data(), a1.data(), a2.data(), nullptr};
        host_keep_command_line(3, args);
        ingame_menu_relaunch();
    }
    ASSERT_GT(child, 0);
    EXPECT_EQ(wait_status(child), 0);
    std::istringstream probe(read_text(out));
    pid_t seen = 0;
    probe >> seen;
    EXPECT_EQ(seen, child) << "the same process id";
    // Extraction of the id stops before the newline, so the rest begins with it. The kernel ends
    // each argument with a NUL, which keeps "with space" recognisable as one argument.
    std::string rest((std::istreambuf_iterator<char>(probe)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rest, "\n" + self + '\0' + "--probe" + '\0' + "with space" + '\0');
}

TEST(Relaunch, WithoutExecuteBitsItPrintsTheFailureAndExitsOne) {
    TempDir dir;
    // A copy, because the probe removes the execute bits of the file it runs from, and the test
    // program itself must keep them.
    const fs::path copy = dir.path / "relaunch_copy";
    fs::copy_file(self_path(), copy);
    const fs::path err = dir.path / "stderr.txt";
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Redirected before execl, since descriptor 2 stays open across both exec attempts and
        // collects the failure message.
        dup2(fd, 2);
        setenv("VT_RELAUNCH_NOEXEC", "1", 1);
        execl(copy.c_str(), copy.c_str(), static_cast<char*>(nullptr));
        _exit(99);
    }
    ASSERT_GT(child, 0);
    EXPECT_EQ(wait_status(child), 1);
    EXPECT_NE(read_text(err).find("morvelant: relaunching\nmorvelant: relaunch failed (Permission denied)\n"),
              std::string::npos)
        << read_text(err);
}

}  // namespace
