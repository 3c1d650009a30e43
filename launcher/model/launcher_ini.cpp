/*
 * Reads and writes a small file of "key = value" lines, and provides the whole-file replacement
 * that the writing relies on. The reader matches the same key constants the writer puts out,
 * including the single blanks around '=', so a line spaced differently is ignored. When a key
 * occurs twice, the later line wins.
 */
#include "launcher/model/launcher_ini.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "launcher/model/file_replace.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace vantorque::launcher {

namespace {

constexpr std::string_view kCheckKey = "check_for_updates = ";
constexpr std::string_view kCloseKey = "close_after_start = ";
constexpr std::string_view kWindowKey = "window = ";

const char* word(bool on) { return on ? "true" : "false"; }

}  // namespace

LauncherIni read_launcher_ini(const fs::path& path) {
    LauncherIni ini;
    std::ifstream in(path, std::ios::binary);
    if (!in) return ini;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string_view text = line;
        if (text.starts_with(kCheckKey)) {
            // The two switches lean towards their defaults: anything but "false" keeps the update
            // check on, and anything but "true" keeps close_after_start off.
            ini.check_for_updates = text.substr(kCheckKey.size()) != "false";
        } else if (text.starts_with(kCloseKey)) {
            ini.close_after_start = text.substr(kCloseKey.size()) == "true";
        } else if (text.starts_with(kWindowKey)) {
            ini.window = parse_window_placement(text.substr(kWindowKey.size()));
        }
    }
    return ini;
}

bool write_launcher_ini(const fs::path& path, const LauncherIni& ini) {
    std::string text = std::string(kCheckKey) + word(ini.check_for_updates) + "\n" + std::string(kCloseKey) +
                       word(ini.close_after_start) + "\n";
    // Without a placement no window line is written, and reading the file back gives none again.
    if (const auto& w = ini.window) {
        text += std::string(kWindowKey) + std::to_string(w->x) + " " + std::to_string(w->y) + " " +
                std::to_string(w->width) + " " + std::to_string(w->height) + " " + (w->maximized ? "1" : "0") + "\n";
    }
    return write_file_atomically(path, text);
}

std::optional<WindowPlacement> parse_window_placement(std::string_view text) {
    std::istringstream in{std::string(text)};
    int32_t x = 0, y = 0, width = 0, height = 0, maximized = 0;
    // Extraction also fails on a number too large for int32_t. "100 50 1280 720 0" gives a 1280 by
    // 720 window at 100, 50; with a width of 199 the result would be none. Text after the fifth
    // number is not looked at.
    if (!(in >> x >> y >> width >> height >> maximized)) return std::nullopt;
    const auto within = [](int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; };
    if (!within(width, 200, 16384) || !within(height, 200, 16384) || !within(x, -1000000, 1000000) ||
        !within(y, -1000000, 1000000) || !within(maximized, 0, 1))
        return std::nullopt;
    return WindowPlacement{x, y, width, height, maximized == 1};
}

bool write_file_atomically(const fs::path& target, std::string_view content, std::string* error) {
    const auto fail = [&](const char* text) {
        if (error) *error = text;
        return false;
    };
    if (target.empty() || !target.has_filename()) return fail("destination has no filename");
    fs::path temp = target;
    // Appended to the file name, so the temporary lies in the target's own folder. The process id
    // keeps two running launchers from writing to the same temporary.
    temp += "." + std::to_string(platform_process_id()) + ".tmp";
    switch (replace_file(target, temp, content)) {
    case ReplaceOutcome::replaced: return true;
    case ReplaceOutcome::write_failed: return fail("temporary write failed");
    case ReplaceOutcome::replace_failed: break;
    }
    return fail("atomic replace failed");
}

}  // namespace vantorque::launcher
