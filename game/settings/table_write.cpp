/*
 * Turns the settings the user has set into a [vantorque] TOML table on a stream.
 * write_game_settings passes over the same record twice through visit_record, first with AnySet to
 * learn whether there is anything to write, then with Writer, which puts out one "key = value"
 * line per accepted setting. Both visitors must therefore offer the same methods for the same
 * kinds of field. Strings in values go through quote_toml_string, so odd bytes cannot break the
 * table's syntax.
 */
#include <cmath>
#include <cstdio>
#include <string>

#include "game/settings/settings_table.h"
#include "game/settings/table_keys.h"

namespace {

using namespace vantorque::settings_table;

constexpr const char* kLineEnd = "\r\n";

// Whether anything at all is set: only then is the table written.
struct AnySet {
    bool any = false;
    // A menu size has no set flag here: a width and height of at least 1 are what mark it as set,
    // and Writer::menu_size applies the same test.
    void menu_size(const char*, const SettingsMenuSize& s) { any |= s.width >= 1 && s.height >= 1; }
    // Looks at the set flag alone, without the ranges that Writer applies to the value.
    template <class T>
    void check(const Chosen<T>& f) { any |= f.set; }
    void flag(const char*, const Chosen<bool>& f, bool) { check(f); }
    void whole(const char*, const Chosen<std::int32_t>& f, std::int32_t, int, int) { check(f); }
    void real(const char*, const Chosen<double>& f, double) { check(f); }
    void name(const char*, const Chosen<std::int32_t>& f, std::int32_t, Names) { check(f); }
    void picked(const char*, const Chosen<std::int32_t>& f, std::int32_t, const Picks&) { check(f); }
    void text(const char*, const Chosen<std::string>& f) { check(f); }
    void list(const char*, const Chosen<KeyList>& f) { check(f); }
    void key_group(const game_settings& g) { any |= g.weapon_psionic_keys_set; }
    void sky(const char*, const std::map<std::int32_t, SkyLightOffset>& m) { any |= !m.empty(); }
};

// An empty list becomes "[]", so a list that was set to nothing is still written as such.
std::string list_text(const KeyList& list) {
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + quote_toml_string(list[i]);
    return out + "]";
}

// Each method writes its line or nothing. The unnamed default parameters are ignored, so a set
// value that equals its default is written too.
struct Writer {
    std::ostream& out;

    void line(const char* key, const std::string& value) { out << key << " = " << value << kLineEnd; }

    void menu_size(const char* key, const SettingsMenuSize& s) {
        if (s.width >= 1 && s.height >= 1)
            line(key, "[" + std::to_string(s.width) + ", " + std::to_string(s.height) + "]");
    }
    void flag(const char* key, const Chosen<bool>& f, bool) {
        if (f.set) line(key, f.value ? "true" : "false");
    }
    // Both bounds are inclusive, and a value outside them is left out rather than clamped.
    void whole(const char* key, const Chosen<std::int32_t>& f, std::int32_t, int lo, int hi) {
        if (f.set && f.value >= lo && f.value <= hi) line(key, std::to_string(f.value));
    }
    void real(const char* key, const Chosen<double>& f, double) {
        if (!f.set || !std::isfinite(f.value) || f.value < 0.005 || f.value > 2.0) return;
        // 17 significant digits are enough for a double to read back as the same value, and that
        // text fits well within 40 characters.
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", f.value);
        line(key, text);
    }
    // Writes the name at position f.value, not the number. The sign is tested before the cast,
    // since a negative value would turn into a huge index.
    void name(const char* key, const Chosen<std::int32_t>& f, std::int32_t, Names names) {
        if (f.set && f.value >= 0 && static_cast<std::size_t>(f.value) < names.size())
            line(key, quote_toml_string(names[static_cast<std::size_t>(f.value)]));
    }
    // The stored number is written as it is when picks.any, used as an index into picks.values
    // when picks.position, and otherwise has to be one of picks.values. With values {30, 60}, a
    // stored 1 writes 60 by position, while without position 1 writes nothing and 60 writes 60.
    void picked(const char* key, const Chosen<std::int32_t>& f, std::int32_t, const Picks& picks) {
        if (!f.set) return;
        if (picks.any) return line(key, std::to_string(f.value));
        if (picks.position) {
            if (f.value >= 0 && static_cast<std::size_t>(f.value) < picks.values.size())
                line(key, std::to_string(picks.values[static_cast<std::size_t>(f.value)]));
            return;
        }
        for (const int v : picks.values)
            if (v == f.value) return line(key, std::to_string(v));
    }
    void text(const char* key, const Chosen<std::string>& f) {
        if (f.set) line(key, quote_toml_string(f.value));
    }
    void list(const char* key, const Chosen<KeyList>& f) {
        if (f.set) line(key, list_text(f.value));
    }
    // One flag covers the whole group, so the lists are written together or not at all.
    void key_group(const game_settings& g) {
        if (g.weapon_psionic_keys_set)
            each_key_list(g, [&](const char* key, const KeyList& list) { line(key, list_text(list)); });
    }
    void sky(const char* key, const std::map<std::int32_t, SkyLightOffset>& map) {
        if (map.empty()) return;
        std::string text = "{";
        bool first = true;
        for (const auto& [level, offset] : map) {
            // Rejected entries are skipped, and `first` changes only after an accepted one, so no
            // stray comma appears. If every entry is rejected the value is "{}".
            if (!sky_entry_valid(level, offset.turn, offset.raise)) continue;
            text += (first ? "\"" : ", \"") + std::to_string(level) + "\" = [" + std::to_string(offset.turn) +
                    ", " + std::to_string(offset.raise) + "]";
            first = false;
        }
        line(key, text + "}");
    }
};

// The length of the UTF-8 sequence at `i`, or 0 when the bytes there are not one
// (overlong forms, surrogates and values above U+10FFFF included).
std::size_t utf8_length(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    std::size_t n = 0;
    // The allowed range of the second byte depends on the first: E0 needs A0 or more and F0 needs
    // 90 or more to shut out overlong forms, ED stops at 9F before the surrogates, and F4 stops at
    // 8F to stay within U+10FFFF.
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    else return 0;
    // The length test comes first, so a sequence cut off by the end of the text is refused before
    // its missing bytes are read.
    if (i + n > s.size() || b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return n;
}

}  // namespace

std::string quote_toml_string(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x20 || c == 0x7F) {
                // The escape is six characters and a terminator, since c is at most 0x7F here.
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04X", c);
                out += escape;
            } else {
                out += static_cast<char>(c);
            }
            ++i;
        } else if (const std::size_t n = utf8_length(text, i)) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            out += "\\uFFFD";
            ++i;
        }
    }
    return out + "\"";
}

void write_game_settings(std::ostream& out, const user_settings& settings) {
    AnySet any;
    visit_record(settings, any);
    if (!any.any) return;
    // The leading line end sets the table apart from what the stream already holds. In TOML, keys
    // that follow belong to this table until another header comes.
    out << kLineEnd << "[vantorque]" << kLineEnd;
    Writer writer{out};
    visit_record(settings, writer);
}
