// launcher.ini in the player data folder: the launcher's own switches and where its
// window was, apart from the game's settings.toml. Always replaced whole.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantorque::launcher {

struct WindowPlacement {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool maximized = false;
    bool operator==(const WindowPlacement&) const = default;
};

struct LauncherIni {
    bool check_for_updates = true;
    bool close_after_start = false;
    std::optional<WindowPlacement> window;
    bool operator==(const LauncherIni&) const = default;
};

// Never fails: a missing or unreadable file, or a line that does not fit, leaves the
// defaults of what it would have set.
LauncherIni read_launcher_ini(const std::filesystem::path& path);
bool write_launcher_ini(const std::filesystem::path& path, const LauncherIni& ini);
// Five integers x y width height maximized; none when one is missing or out of range.
std::optional<WindowPlacement> parse_window_placement(std::string_view text);

// Through "<target>.<pid>.tmp" renamed over the target. On failure the target is as it
// was, no temporary is left and `error` (when given) says which step failed.
bool write_file_atomically(const std::filesystem::path& target, std::string_view content, std::string* error = nullptr);

}  // namespace vantorque::launcher
