/*
 * Turns a plugin option's text into an integer code: a switch on the option picks a table of exact
 * texts, the shared resolution names or a number from 1 to 100, and a text that matches nothing
 * gets that option's fallback.
 */
#include "mods/plugin_options.h"

#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "config/settings/display_codes.h"

namespace MorvelantV4 {

namespace {

using Row = std::pair<const char*, int32_t>;

int32_t lookup(const std::string& text, std::initializer_list<Row> rows, int32_t otherwise) {
    for (const Row& row : rows)
        if (text == row.first) return row.second;
    return otherwise;
}

int32_t resolution_code(const std::string& text) {
    if (text == "default") return 0;
    for (const internal_resolution_name& row : internal_resolution_names)
        if (text == row.name) return row.code;
    return -104;  // "4x"
}

// An unusable number is replaced, not clamped: "100" gives 100, but "0", "101" and "12px" all give
// 50.
int32_t strength(const std::string& text) {
    long v = 0;
    return plugin_option_integer(text, &v) && v >= 1 && v <= 100 ? int32_t(v) : 50;
}

}  // namespace

bool plugin_option_integer(const std::string& text, long* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but never resets it, so an ERANGE left from earlier would
    // reject a good number.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Refuses text without digits, text with a tail such as "12 " and overflow; *out then keeps
    // its old value.
    if (end == text.c_str() || *end != '\0' || errno == ERANGE) return false;
    *out = v;
    return true;
}

int32_t plugin_option_code(PluginOption option, const std::string& text) {
    switch (option) {
        case PluginOption::screen_model: return lookup(text, {{"crt", 1}, {"composite", 2}, {"trinitron", 3}}, -1);
        case PluginOption::scanlines: return lookup(text, {{"on", 1}, {"off", 0}}, -1);
        case PluginOption::scanline_strength: return strength(text);
        case PluginOption::smoothing: return lookup(text, {{"smooth", 1}, {"sharp", 0}}, -1);
        case PluginOption::texture_filtering: return lookup(text, {{"nearest", 0}, {"bilinear", 1}, {"xbr", 3}}, -1);
        case PluginOption::fmv_filtering:
            return lookup(text, {{"nearest", 0}, {"bilinear", 1}, {"sharp", 2}, {"bicubic", 3}}, -1);
        case PluginOption::rewind_buffer: return lookup(text, {{"50", 50}, {"100", 100}, {"150", 150}, {"200", 200}}, 50);
        case PluginOption::rewind_interval:
            return lookup(text, {{"1", 1}, {"4", 4}, {"8", 8}, {"12", 12}, {"15", 15}}, 15);
        case PluginOption::resolution: return resolution_code(text);
    }
    // Reached only by a value outside the enum.
    return -1;
}

}  // namespace MorvelantV4
