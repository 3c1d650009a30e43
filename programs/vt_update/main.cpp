// vt-update: started detached by the launcher's updater. It waits for the launcher to end,
// swaps the downloaded release in by rename and, when asked, starts the new launcher.
//   vt-update --wait PID --app FOLDER --version V [--restart ARGUMENT...]
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "launcher/shared/data_folder.h"
#include "launcher/update/folder_framework.h"

namespace fs = std::filesystem;

namespace {

// An ended launcher whose parent has not reaped it yet still has its id: a zombie has
// ended too.
bool running(long pid) {
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t name_end = line.rfind(')');
    return name_end == std::string::npos || line.compare(name_end, 3, ") Z") != 0;
}

}  // namespace

int main(int argc, char** argv) {
    long pid = 0;
    fs::path app;
    std::string version;
    bool restart = false;
    std::vector<std::string> restart_arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (restart) restart_arguments.push_back(argument);
        else if (argument == "--restart") restart = true;
        else if (i + 1 < argc && argument == "--wait") pid = std::strtol(argv[++i], nullptr, 10);
        else if (i + 1 < argc && argument == "--app") app = argv[++i];
        else if (i + 1 < argc && argument == "--version") version = argv[++i];
        else {
            std::fprintf(stderr, "vt-update: unknown argument %s\n", argument.c_str());
            return 2;
        }
    }
    if (pid <= 0 || app.empty() || version.empty()) {
        std::fprintf(stderr, "usage: vt-update --wait PID --app FOLDER --version V [--restart ARGUMENT...]\n");
        return 2;
    }
    while (running(pid)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    try {
        vantorque::launcher::apply_downloaded_release(app, version);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vt-update: %s\n", error.what());
        return 1;
    }
    if (!restart) return 0;
    const std::string launcher = (app / vantorque::kCurrentFolderName / "VantorqueLauncher").string();
    std::vector<char*> args{const_cast<char*>(launcher.c_str())};
    for (std::string& argument : restart_arguments) args.push_back(argument.data());
    args.push_back(nullptr);
    ::execv(launcher.c_str(), args.data());
    std::perror("vt-update: cannot start the launcher");
    return 1;
}
