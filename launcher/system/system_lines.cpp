// The machine's description and its display, as the system and SDL tell them.
#include <cmath>

#include "launcher/system/system_services.h"
#include "platform/sdl/sdl_display.h"
#include "platform/system_info.h"

namespace vantorque::launcher {

namespace {

// The longest value the description keeps, in characters.
constexpr size_t kMostValueCharacters = 126;

// Counts UTF-8 characters by passing over continuation bytes, those of the form 10xxxxxx: "é" is
// the two bytes C3 A9 and counts as one.
size_t characters(const std::string& text) {
    size_t count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// The primary display's current mode, with video started only for the question.
bool primary_mode(platform_sdl_mode* mode) {
    char error[256];
    // A failed start returns before the stop, so each stop answers a start that worked.
    if (!platform_sdl_video_start(error, sizeof error)) return false;
    const bool read = platform_sdl_display_current_mode(0, mode) != 0;
    platform_sdl_video_stop();
    return read;
}

}  // namespace

std::string read_windows_value(const std::string& name, const std::filesystem::path& os_release) {
    std::string value;
    const std::string file = os_release.string();
    if (!platform_os_release_value(file.empty() ? nullptr : file.c_str(), name, &value)) return "?";
    // The limit is on characters, not bytes: 126 two-byte letters, 252 bytes, are still kept.
    return characters(value) > kMostValueCharacters ? "?" : value;
}

std::vector<std::string> system_lines() {
    const std::string kernel = platform_kernel_release();
    std::vector<std::string> lines = {"System: " + read_windows_value("PRETTY_NAME") + ", kernel " +
                                      (kernel.empty() ? "?" : kernel)};
    platform_sdl_mode mode{};
    // Without a readable mode the line is left out instead of showing a "?". The rate is rounded
    // to a whole number, so 59.94 prints as 60 Hz.
    if (primary_mode(&mode))
        lines.push_back("Display: " + std::to_string(mode.width) + " by " + std::to_string(mode.height) + " at " +
                        std::to_string(std::lround(mode.refresh_hz)) + " Hz");
    for (const std::string& driver : platform_drm_drivers(nullptr)) lines.push_back("Graphics: " + driver);
    return lines;
}

double display_refresh_rate() {
    platform_sdl_mode mode{};
    // A rate at or below 1 counts as unknown, so callers must test for 0 before dividing by the
    // answer.
    if (!primary_mode(&mode) || mode.refresh_hz <= 1.0) return 0.0;
    return mode.refresh_hz;
}

}  // namespace vantorque::launcher
