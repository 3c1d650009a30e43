// Capsule folder names, their file URLs, preview names and lengths in seconds.
#include <cstdio>

#include "game/capsule/files/capsule_files.h"

namespace vantorque::capsule {
namespace {

// Checks and builds the strings that name a capsule's folder and pictures, and rounds frame counts
// to seconds. The functions share no state and touch no files.
bool digits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

}  // namespace

bool parse_folder_name(std::string_view name, int64_t& seconds) {
    seconds = 0;
    const size_t dash = name.find('-');
    const std::string_view base = name.substr(0, dash);
    // Eighteen digits always fit int64_t, so the sum below cannot overflow.
    if (!digits(base) || base.size() > 18 || base[0] == '0') return false;
    if (dash != std::string_view::npos) {
        const std::string_view suffix = name.substr(dash + 1);
        // Leaves "-2" to "-99": "-1", "-02" and a bare dash are refused.
        if (!digits(suffix) || suffix.size() > 2 || suffix[0] == '0' || suffix == "1") return false;
    }
    int64_t value = 0;
    for (char c : base) value = value * 10 + (c - '0');
    seconds = value;
    return true;
}

std::string file_url(const std::string& path) {
    std::string text = path;
    for (char& c : text)
        if (c == '\\') c = '/';
    std::string out = !text.empty() && text[0] == '/' ? "file://" : "file:///";
    static const char hex[] = "0123456789ABCDEF";
    // Unsigned, so that bytes from 0x80 up give a valid index into the hex digits.
    for (unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/' || c == ':';
        if (plain) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string preview_name(uint32_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "preview_%03u.ppm", index);
    return name;
}

// Rounds half up without adding to the count first, which could wrap: 89 frames give 1, 90 give 2.
uint32_t frames_to_seconds(uint32_t frames) { return frames / 60 + (frames % 60 >= 30 ? 1 : 0); }

}  // namespace vantorque::capsule
