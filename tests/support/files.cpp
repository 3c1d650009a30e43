/*
 * Small helpers over the file system, and the step that takes root's rights from a forked child.
 */
#include "files.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace vt_test {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

void become_unprivileged() {
    if (::geteuid() != 0) return;
    // The group goes first, since after setuid the process may no longer change it. A failure ends
    // the child with 99 rather than letting it go on as root.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(99);
}

}  // namespace vt_test
