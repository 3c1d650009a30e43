/*
 * Passes files and addresses to the desktop's own programs. Showing a file first asks the file
 * manager through gdbus and waits for the answer; if that fails, the parent folder goes to
 * platform_open_with_desktop, which starts xdg-open and does not wait. Plain paths become file
 * addresses on both routes.
 */
#include "platform/desktop_shell.h"

#include <errno.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <vector>

#include "platform/child_process.h"
#include "platform/spawn.h"

extern char** environ;

namespace {

// "scheme:" as RFC 3986 writes it: a letter, then letters, digits, "+", "-" or ".".
bool has_scheme(const std::string& target) {
    // In "a/b:c" the slash before the colon rules out a scheme, so the target is treated as a
    // path.
    const size_t colon = target.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(target[0]))) return false;
    for (size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(target[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// The desktop tool goes on by itself; its end is reaped in the background.
int start_detached(std::vector<std::string> words) {
    // argv and r.program point into words, so the vector has to stay unchanged until the spawn
    // call returns.
    std::vector<char*> argv = platform_argv(words);
    platform_start_request r{};
    r.program = words[0].c_str();
    r.argv = argv.data();
    r.envp = environ;
    int pid = -1, step = 0;
    const int rc = platform_spawn_untied(&r, &pid, &step);
    if (rc == 0) platform_spawn_release(pid);
    return rc;
}

}  // namespace

std::string platform_file_address(const std::string& path) {
    std::error_code ec;
    std::filesystem::path whole = std::filesystem::absolute(path, ec);
    // If the absolute form cannot be made, the path is used as given.
    const std::string text = ec ? path : whole.string();
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // An apostrophe is not among the bytes kept and becomes %27, which the quoted list in
        // platform_show_in_file_manager depends on.
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            out += ch;
        } else {
            out += '%';
            // The high four bits pick the first digit and the low four the second: a blank, 0x20,
            // gives %20.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

int platform_open_with_desktop(const std::string& target) {
    char program[4096];
    if (!platform_find_on_path("xdg-open", program, sizeof program)) return ENOENT;
    return start_detached({program, has_scheme(target) ? target : platform_file_address(target)});
}

// A missing gdbus (-1) and a failed call (nonzero exit code) both lead to the fallback, which
// opens /home/u for /home/u/a.txt without selecting the file.
int platform_show_in_file_manager(const std::string& path) {
    // The address is %-escaped, so it cannot end the quoted string of the list.
    if (platform_run_tool({"gdbus", "call", "--session", "--timeout", "10", "--dest", "org.freedesktop.FileManager1",
                           "--object-path", "/org/freedesktop/FileManager1", "--method",
                           "org.freedesktop.FileManager1.ShowItems", "['" + platform_file_address(path) + "']", ""},
                          nullptr) == 0)
        return 0;
    std::error_code ec;
    const std::filesystem::path whole = std::filesystem::absolute(path, ec);
    return platform_open_with_desktop((ec ? std::filesystem::path(path) : whole).parent_path().string());
}
