#include "host/picture/window_icon.h"

#include <stb/stb_image.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "host/files/host_paths.h"
#include "platform/sdl/sdl_window.h"

std::string host_window_icon_path_in(const std::string& base) {
    const fs::path b(base);
    for (const fs::path& p : {b / "assets" / "morvelant.png", b / "morvelant.png", b / ".." / "assets" / "morvelant.png"}) {
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    return {};
}

const std::string& host_window_icon_path(const char* argv0) {
    static const std::string path = host_window_icon_path_in(host_exe_dir(argv0).string());
    return path;
}

bool host_set_window_icon_from(platform_sdl_window* window, const std::string& path) {
    if (!window || path.empty()) return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    const bool read_ok = !std::ferror(file);
    std::fclose(file);
    if (!read_ok || bytes.empty() || bytes.size() > 0x7FFFFFFF) return false;
    int w = 0, h = 0, channels = 0;
    stbi_uc* rgba = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4);
    if (!rgba) return false;
    const bool set = platform_sdl_window_set_icon(window, rgba, w, h) != 0;
    stbi_image_free(rgba);
    return set;
}

bool host_set_window_icon(platform_sdl_window* window, const char* argv0) {
    return window && host_set_window_icon_from(window, host_window_icon_path(argv0));
}
