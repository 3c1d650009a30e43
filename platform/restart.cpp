/*
 * Passes a process id from an old copy of the program to a new one through an environment
 * variable. The old copy puts its id into its own environment and spawns itself with the arguments
 * read from /proc; the new copy reads the id, clears the variable and polls until that process is
 * gone or the time is up. Both sides must use the same variable name.
 */
#include "platform/restart.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/clock.h"
#include "platform/sleep.h"
#include "platform/spawn.h"

namespace {

constexpr size_t kValueRoom = 32;
constexpr int kPollMs = 10;

// 1 ended, 0 there, -1 denied.
int process_state(pid_t pid, bool was_parent) {
    // An orphaned child gets a new parent, so a changed parent id proves the end.
    if (was_parent) return getppid() != pid ? 1 : 0;
    if (kill(pid, 0) == 0) return 0;
    return errno == ESRCH ? 1 : -1;
}

}  // namespace

extern "C" {

int platform_wait_for_process_in(const char* variable, int wait_ms) {
    const char* value = std::getenv(variable);
    if (!value || !*value || std::strlen(value) >= kValueRoom) return PLATFORM_WAIT_NONE;
    // Copied first, because setenv may invalidate the pointer getenv gave.
    const std::string text = value;
    setenv(variable, "", 1);
    char* end = nullptr;
    const unsigned long number = std::strtoul(text.c_str(), &end, 10);
    // No such process can have id 0 or a number that does not parse.
    if (end == text.c_str() || number == 0 || number > 0x7FFFFFFFul) return PLATFORM_WAIT_ENDED;
    const pid_t pid = pid_t(number);
    // Taken once before the loop; asked again later, it would turn false as soon as the parent
    // ended.
    const bool was_parent = getppid() == pid;
    const uint64_t deadline = platform_monotonic_ns() + uint64_t(wait_ms > 0 ? wait_ms : 0) * 1000000ull;
    for (;;) {
        const int state = process_state(pid, was_parent);
        if (state == 1) return PLATFORM_WAIT_ENDED;
        if (state < 0) return PLATFORM_WAIT_DENIED;
        // Tested after the state, so a wait of 0 or less still looks once.
        if (platform_monotonic_ns() >= deadline) return PLATFORM_WAIT_RUNNING;
        host_sleep_us(kPollMs * 1000);
    }
}

int platform_start_copy_of_self(const char* variable) {
    setenv(variable, std::to_string(getpid()).c_str(), 1);
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && all.empty()) return errno ? errno : EIO;
    std::vector<std::string> words;
    // Each argument ends in a zero byte, and empty ones are kept: "a\0\0b\0" gives "a", "" and
    // "b".
    for (size_t at = 0; at < all.size();) {
        const size_t stop = all.find('\0', at);
        words.push_back(all.substr(at, stop == std::string::npos ? std::string::npos : stop - at));
        if (stop == std::string::npos) break;
        at = stop + 1;
    }
    if (words.empty()) return ENOENT;
    std::vector<char*> argv;
    // These pointers lead into words, which must not change until the spawn returns.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    platform_spawn_request request{};
    request.program = "/proc/self/exe";
    request.argv = argv.data();
    int pid = 0;
    return platform_spawn(&request, &pid);
}

}  // extern "C"
