/*
 * Finds the per-user folders from the environment and the program's own path from /proc/self/exe.
 * Successful paths go out through copy_out, which writes the whole text or leaves the buffer
 * untouched and returns 0, so a cut path is never handed back.
 */
#include "platform/known_folders.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int copy_out(const std::string& text, char* buf, size_t size) {
    // Equal is too long as well: 10 characters need a size of 11 for the closing zero.
    if (!buf || text.empty() || text.size() >= size) return 0;
    std::memcpy(buf, text.c_str(), text.size() + 1);
    return 1;
}

const char* absolute_env(const char* name) {
    const char* v = std::getenv(name);
    // An empty or relative value counts as unset, so the caller moves on to its next choice.
    return (v && v[0] == '/') ? v : nullptr;
}

}  // namespace

extern "C" int platform_user_data_folder(char* buf, size_t size) {
    if (const char* xdg = absolute_env("XDG_DATA_HOME")) return copy_out(xdg, buf, size);
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) return 0;
    return copy_out(std::string(home) + "/.local/share", buf, size);
}

extern "C" int platform_runtime_folder(char* buf, size_t size) {
    if (const char* run = absolute_env("XDG_RUNTIME_DIR")) return copy_out(run, buf, size);
    if (const char* tmp = absolute_env("TMPDIR")) return copy_out(tmp, buf, size);
    return copy_out("/tmp", buf, size);
}

extern "C" int platform_program_path(char* buf, size_t size) {
    char link[4096];
    const ssize_t n = readlink("/proc/self/exe", link, sizeof link);
    // A path that filled the buffer may have been cut.
    if (n <= 0 || size_t(n) >= sizeof link) return 0;
    // readlink writes no closing zero, so the length has to come from `n`.
    return copy_out(std::string(link, size_t(n)), buf, size);
}

extern "C" int platform_program_folder(char* buf, size_t size) {
    char link[4096];
    if (!platform_program_path(link, sizeof link)) return 0;
    std::string path(link);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return 0;
    // For "/app" the slash is at 0 and substr would be empty, which copy_out refuses.
    return copy_out(slash == 0 ? std::string("/") : path.substr(0, slash), buf, size);
}

extern "C" int platform_utf8_code_page_active(void) { return 1; }
extern "C" unsigned platform_active_code_page(void) { return 65001u; }
