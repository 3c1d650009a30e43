/* The window icon: morvelant.png from the program's assets, decoded with stb_image;
 * the mods' bezel artwork, decoded the same way. */
#ifndef MORVELANT_HOST_WINDOW_ICON_H
#define MORVELANT_HOST_WINDOW_ICON_H
#include <string>
#include <vector>

struct platform_sdl_window;

/* The first regular file of base/assets/morvelant.png, base/morvelant.png and
 * base/../assets/morvelant.png; empty when none. */
std::string host_window_icon_path_in(const std::string& base);
/* The same from the program's folder, computed once. */
const std::string& host_window_icon_path(const char* argv0);
/* Sets the icon from that file; false (no icon, nothing said) on any failure. */
bool host_set_window_icon_from(platform_sdl_window* window, const std::string& path);
bool host_set_window_icon(platform_sdl_window* window, const char* argv0);

struct host_rgba_image {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;  // empty when the file could not be decoded
};
host_rgba_image host_read_rgba_file(const std::string& path, std::string* error);
/* Decodes the bezel artwork (relative to the program's folder) and says what it found. */
void host_report_bezel_artwork(const char* path, const char* argv0);

#endif
