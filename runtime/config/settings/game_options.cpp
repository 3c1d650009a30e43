/*
 * Carries a game's option variables from one run to the next through a text file. Loading arms a
 * table of guest addresses, names and ranges, then reads the saved values; saving writes what
 * guest memory holds at that moment, not what was loaded. Load, status, save and reset share one
 * static state with no lock, so they must not overlap. Loading comes first, as status and save
 * work from the armed entries, and save must run before a reset.
 */
#include "config/settings/game_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/bus/mem.h"
#include "platform/atomic_file.h"

namespace {

constexpr int kFormatVersion = 1;

struct game_option {
    uint32_t addr;
    uint8_t size;
    char name[GAME_OPTIONS_NAME_MAX + 1];
    int32_t min, max;
    int32_t loaded;
    bool valid;
};

struct game_options_state {
    game_option options[GAME_OPTIONS_MAX];
    int count;
    std::string path;  // whole: a cut path would save to some other file
    int fopen, matched, rejected, version_rejected, have_file;
};

game_options_state state;

// Cut to the limit without splitting a UTF-8 sequence, so the status stays valid JSON.
void copy_name(char (&to)[GAME_OPTIONS_NAME_MAX + 1], const char* from) {
    size_t n = from ? std::strlen(from) : 0;
    if (n > GAME_OPTIONS_NAME_MAX) {
        // from[n] is the first byte dropped. While it is a continuation byte the cut moves back:
        // if byte 31 is the second half of a two-byte character, n becomes 30 and both halves go.
        n = GAME_OPTIONS_NAME_MAX;
        while (n > 0 && (static_cast<unsigned char>(from[n]) & 0xC0) == 0x80) --n;
    }
    if (n) std::memcpy(to, from, n);
    to[n] = '\0';
}

// Builds the value little-endian and unsigned: bytes 0x34, 0x12 give 0x1234. With sizes of 1 or 2
// it stays within 0 to 65535.
uint32_t current_value(const game_option& o) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < o.size; ++i) v |= (mem_read8(o.addr + i) & 0xFFu) << (8 * i);
    return v;
}

void read_file() {
    std::FILE* file = std::fopen(state.path.c_str(), "rb");
    if (!file) return;
    state.fopen = 1;
    int accepted = 0;
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        if (line[0] == '\n' || line[0] == '\r' || line[0] == '#') continue;
        const char* eq = std::strchr(line, '=');
        if (!eq) continue;
        const std::string key(line, static_cast<size_t>(eq - line));  // spaces are part of the key
        // Base 0 takes decimal, 0x hexadecimal and leading-zero octal, so "010" is 8. The line
        // ending is ignored, and text without digits reads as 0.
        const long value = std::strtol(eq + 1, nullptr, 0);
        if (key == "format_version") {
            // A newer format stops the read while matched and have_file are still 0.
            if (value > kFormatVersion) {
                state.version_rejected = 1;
                std::fclose(file);
                return;
            }
            continue;
        }
        for (int i = 0; i < state.count; ++i) {
            game_option& o = state.options[i];
            if (key != o.name) continue;
            // A key repeated in the file replaces the earlier value and is counted again.
            if (value >= o.min && value <= o.max) {
                o.loaded = static_cast<int32_t>(value);
                o.valid = true;
                ++accepted;
            } else {
                ++state.rejected;
            }
            break;
        }
    }
    std::fclose(file);
    state.matched = accepted;
    state.have_file = accepted > 0;
}

void append_json_text(std::string& out, const std::string& text) {
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
}

}  // namespace

extern "C" {

void game_options_load(const char* path, int count, const uint32_t* addrs, const int32_t* sizes,
                       const char* const* names, const int32_t* mins, const int32_t* maxs) {
    // Cleared before the arguments are checked, so a refused call also disarms the options of an
    // earlier one.
    state.count = 0;
    if (!path || count <= 0) return;
    state.path = path;
    const int armed = count < GAME_OPTIONS_MAX ? count : GAME_OPTIONS_MAX;
    for (int i = 0; i < armed; ++i) {
        game_option& o = state.options[i];
        o.addr = addrs[i];
        o.size = sizes[i] == 2 ? 2 : 1;
        copy_name(o.name, names[i]);
        o.min = mins ? mins[i] : INT32_MIN;
        o.max = maxs ? maxs[i] : INT32_MAX;
        o.loaded = 0;
        o.valid = false;
    }
    // read_file searches the first state.count entries and adds to the counters, so both must be
    // set before it runs.
    state.count = armed;
    state.have_file = state.fopen = state.matched = state.rejected = state.version_rejected = 0;
    read_file();
}

void game_options_reset(void) { state = game_options_state{}; }

size_t game_options_status_json(char* buffer, size_t size) {
    std::string text;
    char piece[160];
    std::snprintf(piece, sizeof piece,
                  "{\"count\":%d,\"have_file\":%d,\"fopen\":%d,\"matched\":%d,\"rejected\":%d,"
                  "\"version_rejected\":%d,\"format_version\":%d,\"path\":\"",
                  state.count, state.have_file, state.fopen, state.matched, state.rejected,
                  state.version_rejected, kFormatVersion);
    text = piece;
    append_json_text(text, std::filesystem::path(state.path).generic_string());
    text += "\",\"fields\":[";
    // Fields are added while the text still fits; the closing brackets always are.
    for (int i = 0; i < state.count && text.size() < size; ++i) {
        const game_option& o = state.options[i];
        if (i) text += ',';
        text += "{\"name\":\"";
        append_json_text(text, o.name);
        std::snprintf(piece, sizeof piece,
                      "\",\"addr\":\"0x%08X\",\"size\":%d,\"min\":%d,\"max\":%d,\"loaded\":%u,\"valid\":%d,\"cur\":%u}",
                      o.addr, o.size, o.min, o.max, static_cast<uint32_t>(o.loaded), o.valid ? 1 : 0,
                      current_value(o));
        text += piece;
    }
    text += "]}";
    // A null buffer or a size of 0 still gets a length back, but with size 0 the loop above adds
    // no fields to it.
    if (buffer && size > 0) {
        const size_t n = text.size() < size ? text.size() : size - 1;
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return text.size();
}

void game_options_save(void) {
    if (state.count == 0) return;
    uint32_t values[GAME_OPTIONS_MAX];
    bool any = false;
    for (int i = 0; i < state.count; ++i) {
        values[i] = current_value(state.options[i]);
        any = any || values[i] != 0;
    }
    // Once a file was loaded, all-zero values are written too; otherwise its old non-zero values
    // would come back at the next start.
    if (!any && !state.have_file) return;  // no file for an untouched game
    std::string text = "# Persistent game options (issue #5). Written by the runtime on exit.\r\n";
    // Placed ahead of the options so that a reader can refuse a newer format before it takes any
    // value.
    text += "format_version=" + std::to_string(kFormatVersion) + "\r\n";
    for (int i = 0; i < state.count; ++i)
        text += std::string(state.options[i].name) + "=" + std::to_string(values[i]) + "\r\n";
    // Through a temporary: an exit during the write leaves the previous file whole.
    const platform_bytes bytes{text.data(), text.size()};
    platform_atomic_replace(state.path.c_str(), &bytes, 1);
}

}  // extern "C"
