// A child run to its end with nothing of ours but the standard streams: the exit code it
// reports, the signal that ended it, and no descriptor leaking into it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/spawn.h"

namespace {

int run_shell(const std::string& script, int* exit_code) {
    std::vector<std::string> words = {"/bin/sh", "-c", script};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return platform_spawn_run_closed("/bin/sh", argv.data(), exit_code);
}

TEST(SpawnRunClosed, TheChildsEndIsItsExitCodeOrItsSignal) {
    const struct {
        const char* script;
        int exit_code;
    } cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"exit 255", 255},
        {"kill -9 $$", 128 + 9},
    };
    for (const auto& c : cases) {
        int code = -7;
        EXPECT_EQ(run_shell(c.script, &code), 0) << c.script;
        EXPECT_EQ(code, c.exit_code) << c.script;
    }
}

TEST(SpawnRunClosed, NoOpenDescriptorOfOursReachesTheChild) {
    const int fd = ::open("/dev/null", O_RDONLY);  // inheritable: no close-on-exec
    ASSERT_GE(fd, 3);
    int code = -1;
    ASSERT_EQ(run_shell("test -e /proc/self/fd/" + std::to_string(fd), &code), 0);
    EXPECT_EQ(code, 1) << "the child saw descriptor " << fd;
    ::close(fd);
}

TEST(SpawnRunClosed, AMissingProgramIsTheStartsError) {
    std::vector<std::string> words = {"/nonexistent/decoder"};
    char* argv[] = {words[0].data(), nullptr};
    int code = -7;
    EXPECT_EQ(platform_spawn_run_closed(words[0].c_str(), argv, &code), ENOENT);
    EXPECT_EQ(code, -7);
}

}  // namespace
