/*
 * Looks for the icon in a fixed order of places, reads an image file whole through stdio and has
 * stb_image decode it to RGBA. The icon and the bezel artwork go through the same reader, where an
 * empty pixel vector is the sign of failure. Setting the icon drops the reason and returns false;
 * the artwork report prints it.
 */
#include "host/picture/window_icon.h"

#include <stb/stb_image.h>

#include <cstdio>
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
    // The first call fixes the path for the whole run: a later argv0 is ignored, and an empty
    // result is kept too.
    static const std::string path = host_window_icon_path_in(host_exe_dir(argv0).string());
    return path;
}

host_rgba_image host_read_rgba_file(const std::string& path, std::string* error) {
    host_rgba_image image;
    const auto fail = [&](const char* why) {
        if (error) *error = why;
        return host_rgba_image{};
    };
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return fail("cannot open the file");
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    const bool read_ok = !std::ferror(file);
    std::fclose(file);
    // stb_image takes the length as an int, so a larger count would not survive the cast below.
    if (!read_ok || bytes.empty() || bytes.size() > 0x7FFFFFFF) return fail("cannot read the file");
    int channels = 0;
    // The final 4 asks for four bytes per pixel whatever the file holds, so a 32x32 image gives 32
    // * 32 * 4 = 4096 bytes. channels receives the file's own count and is not used.
    stbi_uc* rgba = stbi_load_from_memory(bytes.data(), int(bytes.size()), &image.width, &image.height, &channels, 4);
    if (!rgba) return fail(stbi_failure_reason());
    image.pixels.assign(rgba, rgba + size_t(image.width) * size_t(image.height) * 4);
    stbi_image_free(rgba);
    return image;
}

bool host_set_window_icon_from(platform_sdl_window* window, const std::string& path) {
    if (!window || path.empty()) return false;
    const host_rgba_image icon = host_read_rgba_file(path, nullptr);
    return !icon.pixels.empty() && platform_sdl_window_set_icon(window, icon.pixels.data(), icon.width, icon.height) != 0;
}

void host_report_bezel_artwork(const char* path, const char* argv0) {
    if (!path || !*path) return;
    fs::path file(path);
    if (file.is_relative()) file = host_exe_dir(argv0) / file;
    std::string error;
    const host_rgba_image art = host_read_rgba_file(file.string(), &error);
    // Nothing draws the artwork yet: it is checked and let go.
    if (art.pixels.empty()) std::printf("morvelant: bezel artwork not loaded: %s\n", error.c_str());
    else std::printf("morvelant: bezel artwork %dx%d from %s\n", art.width, art.height, file.string().c_str());
}

bool host_set_window_icon(platform_sdl_window* window, const char* argv0) {
    return window && host_set_window_icon_from(window, host_window_icon_path(argv0));
}
