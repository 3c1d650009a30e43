/*
 * Answers questions about the host from text files, uname, sysfs links and the output of a
 * command. Each query stands alone and keeps nothing between calls, so asking again reads the
 * system again. A source that is missing gives an ordinary result (false, an empty string or list,
 * or true for the animations) and no error detail.
 */
#include "platform/system_info.h"

#include <sys/utsname.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/child_process.h"

namespace fs = std::filesystem;

namespace {

// The shell-like value form of os-release: quoted in '' or "", where a backslash keeps
// the character after it.
std::string unquote(const std::string& raw) {
    // At least two characters are needed, so that a lone quote is not taken as both its opening
    // and its closing one.
    if (raw.size() < 2 || (raw.front() != '"' && raw.front() != '\'') || raw.back() != raw.front()) return raw;
    const std::string inner = raw.substr(1, raw.size() - 2);
    if (raw.front() == '\'') return inner;
    std::string out;
    for (size_t i = 0; i < inner.size(); ++i) {
        // Steps over the backslash so that the next character is added as it is: a\"b gives a"b. A
        // backslash at the very end has nothing to keep and stays.
        if (inner[i] == '\\' && i + 1 < inner.size()) ++i;
        out += inner[i];
    }
    return out;
}

bool value_in(const char* path, const std::string& name, std::string* value) {
    std::ifstream in(path);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) {
        // The '=' must follow the name directly, so VERSION does not match VERSION_ID=12. The
        // length test comes first and keeps that index inside the line.
        if (line.size() <= name.size() || line.compare(0, name.size(), name) != 0 || line[name.size()] != '=') continue;
        std::string raw = line.substr(name.size() + 1);
        while (!raw.empty() && (raw.back() == '\r' || raw.back() == ' ' || raw.back() == '\t')) raw.pop_back();
        *value = unquote(raw);
        return true;
    }
    return false;
}

bool readable(const char* path) { return std::ifstream(path).good(); }

}  // namespace

bool platform_os_release_value(const char* file, const std::string& name, std::string* value) {
    if (name.empty() || !value) return false;
    if (file) return value_in(file, name, value);
    // The second file is the one the first names when a system has no /etc copy.
    const char* path = readable("/etc/os-release") ? "/etc/os-release" : "/usr/lib/os-release";
    return value_in(path, name, value);
}

std::string platform_kernel_release() {
    utsname names{};
    if (uname(&names) != 0) return {};
    return names.release;
}

std::vector<std::string> platform_drm_drivers(const char* folder) {
    // The set gives both promises of the result: two cards with one driver yield one entry, and
    // the names come out sorted.
    std::set<std::string> drivers;
    std::error_code ec;
    // The error_code forms do not throw on a file system error: a missing folder gives an empty
    // list, and a failure midway keeps the drivers found so far.
    for (fs::directory_iterator it(folder ? folder : "/sys/class/drm", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // card0 passes, card0-HDMI-A-1 stops at the '-', and a bare card is too short.
        if (name.size() <= 4 || name.compare(0, 4, "card") != 0 ||
            !std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::error_code link_error;
        // Only the link's text is read, and its last part is the driver's name. A card without
        // such a link is left out.
        const fs::path driver = fs::read_symlink(it->path() / "device" / "driver", link_error);
        if (!link_error && !driver.filename().empty()) drivers.insert(driver.filename().string());
    }
    return {drivers.begin(), drivers.end()};
}

bool platform_desktop_animations() {
    std::string answer;
    if (platform_run_tool({"gsettings", "get", "org.gnome.desktop.interface", "enable-animations"}, &answer) != 0)
        return true;
    // A search limited to position 0 is a prefix test, so a newline after the word does not
    // matter.
    return answer.rfind("false", 0) != 0;
}
