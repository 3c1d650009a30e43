/*
 * Resolves a tool's name against PATH, spawns it with both output streams sent to /dev/null, and
 * waits for its exit code.
 */
#include "tool_run.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "platform/spawn.h"

namespace vt_test {
namespace {

std::string find_on_path(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // An empty PATH entry means the current folder: with PATH ":/bin", the first candidate for
        // chdman is ./chdman.
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return name;
}

}  // namespace

int run_tool(const std::vector<std::string>& args) {
    if (args.empty()) return -1;
    // argv needs writable char pointers, so they point into this copy, which has to outlive the
    // spawn call.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string program = find_on_path(args[0]);
    platform_spawn_request request{};
    request.program = program.c_str();
    request.argv = argv.data();
    request.stdout_path = "/dev/null";
    request.stderr_path = "/dev/null";
    int pid = 0, code = -1, signal = 0;
    if (platform_spawn(&request, &pid) != 0 || platform_spawn_wait(pid, &code, &signal) != 0) return -1;
    return code;
}

}  // namespace vt_test
