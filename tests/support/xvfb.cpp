#include "xvfb.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/spawn.h"

namespace vt_test {

namespace {

// The process id an X server's lock file names, or -1.
int lock_owner(int display) {
    std::ifstream lock("/tmp/.X" + std::to_string(display) + "-lock");
    int pid = -1;
    return lock >> pid ? pid : -1;
}

}  // namespace

Xvfb::Xvfb(const std::string& folder) : folder_(folder) {
    auth_ = folder + "/xauth";
    std::string cookie;
    std::ifstream random("/dev/urandom", std::ios::binary);
    for (int i = 0; i < 16; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", unsigned(uint8_t(random.get())));
        cookie += hex;
    }
    for (int n = 40 + getpid() % 200, tries = 0; tries < 20 && pid_ < 0; ++n, ++tries) {
        if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
            std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)))
            continue;
        display_ = ":" + std::to_string(n);
        if (run({"/usr/bin/xauth", "-q", "-f", auth_, "add", display_, ".", cookie}, folder) != 0) return;
        // -noreset: by default the server starts over each time its last client leaves,
        // and a client that connects while it does (the program opening its window while
        // a test's probe has just looked and gone) is refused; the program then runs on
        // without a window.
        std::vector<std::string> argv = {"/usr/bin/Xvfb", display_, "-auth", auth_, "-nolisten", "tcp", "-noreset",
                                         "-screen",       "0",      "1024x768x24"};
        const int pid = start(argv, folder + "/xvfb.log");
        // Until the server is up or gone: a loaded machine may take many seconds.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (pid > 0 && std::chrono::steady_clock::now() < until) {
            // Another server that took the same number at the same moment owns the socket
            // and the lock: only a lock naming our server is ours.
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) && lock_owner(n) == pid) {
                pid_ = pid;
                break;
            }
            if (!platform_spawn_running(pid)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (pid_ < 0 && pid > 0 && platform_spawn_running(pid)) stop(pid);
    }
}

Xvfb::~Xvfb() {
    for (auto& [title, w] : watches_)
        if (w.pid > 0) stop(w.pid);
    if (pid_ > 0) stop(pid_);
}

void Xvfb::dismiss(const std::string& probe, const std::string& title) {
    if (pid_ <= 0 || watches_.count(title)) return;
    Watch w;
    w.log = folder_ + "/dismiss-" + std::to_string(watches_.size()) + ".log";
    std::vector<std::string> text = {probe, title, "dismiss"};
    std::vector<std::string> env = {"DISPLAY=" + display_, "XAUTHORITY=" + auth_};
    std::vector<char*> argv, envp;
    for (std::string& a : text) argv.push_back(a.data());
    for (std::string& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const platform_spawn_request r{text[0].c_str(), argv.data(), envp.data(), w.log.c_str(), w.log.c_str(),
                                   nullptr, nullptr};
    if (platform_spawn(&r, &w.pid) != 0) w.pid = -1;
    watches_[title] = w;
}

int Xvfb::dismissed(const std::string& title) const {
    const auto it = watches_.find(title);
    if (it == watches_.end()) return 0;
    std::ifstream log(it->second.log);
    int n = 0;
    for (std::string line; std::getline(log, line);) n += line == "dismissed";
    return n;
}

int Xvfb::start(const std::vector<std::string>& args, const std::string& log) {
    std::vector<std::string> text = args;
    std::vector<char*> argv;
    for (std::string& a : text) argv.push_back(a.data());
    argv.push_back(nullptr);
    const platform_spawn_request r{text[0].c_str(), argv.data(), nullptr, log.c_str(), log.c_str(), nullptr, nullptr};
    int pid = -1;
    return platform_spawn(&r, &pid) == 0 ? pid : -1;
}

int Xvfb::run(const std::vector<std::string>& args, const std::string& folder) {
    const int pid = start(args, folder + "/tool.log");
    int code = -1, sig = 0;
    if (pid < 0 || platform_spawn_wait(pid, &code, &sig) != 0) return -1;
    return code;
}

void Xvfb::stop(int pid) {
    kill(pid, SIGTERM);
    int code = 0, sig = 0;
    platform_spawn_wait(pid, &code, &sig);
}

}  // namespace vt_test
