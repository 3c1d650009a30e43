// The launcher's small system services, each one function without state: the lines
// that describe the machine (startup.log's head, problem reports), the desktop's shell
// operations, a move that never replaces, console output, the display's refresh rate,
// the animation setting and the hit test of the self-drawn window frame.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sdl/sdl_hit_test.h"

namespace vantorque::launcher {

// "System: " and the os-release name with ", kernel " and the kernel's release; "Display: "
// with the primary display's mode when video starts; "Graphics: " and each DRM driver,
// sorted, once.
std::vector<std::string> system_lines();

// A value of the system's os-release file (or of the given file), "?" when it cannot be
// read or holds 127 characters or more.
std::string read_windows_value(const std::string& name, const std::filesystem::path& os_release = {});

// Opens a file, folder or address with the desktop's program for it, without waiting.
// 0 when started; callers need not look.
int open_with_shell(const std::string& target);
// Shows the file selected in the file manager, else opens its folder.
int show_in_explorer(const std::filesystem::path& path);

// A move that never replaces, on the disk when it answers: 0 moved, 1 the target exists
// (nothing changed), 2 any other failure.
int move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

// The bytes to standard output, or standard error; whether they were all written.
bool write_console_text(const std::string& bytes, bool to_error);

// The primary display's refresh rate in Hz; 0 when it cannot be read or reads 0 or 1.
double display_refresh_rate();

// False only when the desktop says its animations are off.
bool animations_enabled();

// The frame of the borderless window: the title strip's height, the part of it left of
// this x that drags the window, and the border that resizes it.
struct FrameMetrics {
    float title_height = 0;
    float draggable_width = 0;
    float border_width = 0;
};

// The answer of the window's hit test at (x, y) in a window of that size.
platform_sdl_hit window_hit_test(int x, int y, int width, int height, const FrameMetrics& metrics, bool maximised);

}  // namespace vantorque::launcher
