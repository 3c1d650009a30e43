// The translation tables: the language rules, the folder, the capture switch and the
// loader of every ".toml" file in the folder.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "config/toml_read.h"
#include "core/hash/checksum.h"
#include "mods/xlate.h"
#include "mods/xlate_internal.h"

namespace fs = std::filesystem;

namespace xlate_detail {

namespace {

// The module's single record. The helpers here use it without locking, so their callers must hold
// the lock.
XlateState state;

// A variable set to nothing counts as unset.
const char* env_text(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// The empty text, "jp" and "off" are the game's own language: nothing is applied.
bool source_language(const std::string& language) {
    return language.empty() || language == "jp" || language == "off";
}

// A field of another TOML type counts as absent.
bool text_field(const toml::value& t, const std::string& key, std::string* out) {
    // On false, out keeps its value; terminator relies on this for its default and translation for
    // its fallback.
    if (!t.contains(key) || !t.at(key).is_string()) return false;
    *out = t.at(key).as_string().str;
    return true;
}

int64_t int_field(const toml::value& t, const std::string& key, int64_t fallback) {
    if (!t.contains(key) || !t.at(key).is_integer()) return fallback;
    return t.at(key).as_integer();
}

// Guest addresses and widths: a value outside 32 bits counts as absent.
uint32_t u32_field(const toml::value& t, const std::string& key) {
    // Zero doubles as "absent", and callers drop such entries, so address 0 cannot be given in a
    // file.
    const int64_t v = int_field(t, key, 0);
    return v < 0 || v > int64_t(UINT32_MAX) ? 0 : uint32_t(v);
}

// The language's own key, else "en"; empty when neither is a text.
std::string translation(const toml::value& t, const std::string& language, const char* suffix) {
    // For language "fr" and suffix "_hex" the keys are "fr_hex", then "en_hex". A language key
    // that is present but empty still wins, and its entry is then skipped.
    std::string text;
    if (text_field(t, language + suffix, &text)) return text;
    text_field(t, std::string("en") + suffix, &text);
    return text;
}

TextTerminator terminator(const toml::value& t) {
    std::string term = "nul";
    text_field(t, "term", &term);
    if (term == "ffff" || term == "FFFF") return TextTerminator::ffff;
    if (term == "none") return TextTerminator::none;
    // Any unknown value, a misspelt one included, ends up here as well.
    return TextTerminator::nul;
}

// The tables of one array key; elements that are not tables are skipped.
template <typename Visit>
void each_table(const toml::value& root, const char* key, Visit visit) {
    if (!root.contains(key) || !root.at(key).is_array()) return;
    for (const toml::value& t : root.at(key).as_array())
        if (t.is_table()) visit(t);
}

// Totals for the log line. inplace is filled in only at the end of the load, from the size of the
// list.
struct LoadCounts {
    size_t entries = 0, glyphs = 0, patches = 0, inplace = 0, files = 0;
};

// A return inside the visitor skips one entry, not the file. Entries with an address go into both
// the in-place list and the hash table.
void load_entries(const toml::value& root, LoadCounts& n) {
    each_table(root, "entry", [&](const toml::value& t) {
        std::string hex;
        if (!text_field(t, "src_hex", &hex)) return;
        std::vector<uint8_t> source = xlate_parse_hex(hex);
        if (source.empty()) return;
        std::string text = translation(t, state.language, "");
        if (text.empty()) return;
        const TextTerminator term = terminator(t);
        // Must come before the table insert, which moves text away; source is copied because the
        // hash still needs it.
        if (const uint32_t at = u32_field(t, "ram_addr")) state.inplace.push_back({at, source, text, term, false});
        // An equal source replaces the earlier entry, so the later file by name wins. The entries
        // count still includes both.
        state.table[xlate_hash(source.data(), source.size())] = {std::move(text), term};
        ++n.entries;
    });
}

void load_glyph_labels(const toml::value& root, LoadCounts& n) {
    each_table(root, "glyph_label", [&](const toml::value& t) {
        std::string hex;
        if (!t.contains("addr") || !text_field(t, "src_hex", &hex)) return;
        std::vector<uint8_t> source = xlate_parse_hex(hex);
        if (source.empty()) return;
        std::string text = translation(t, state.language, "");
        if (text.empty()) return;
        const uint32_t addr = u32_field(t, "addr"), width = u32_field(t, "width");
        // Labels narrower than their source are refused, since glyph_pass could never patch them
        // and they would stay pending.
        if (!addr || !width || width < source.size()) return;
        state.glyphs.push_back({addr, width, std::move(source), std::move(text), false});
        ++n.glyphs;
    });
}

void load_vram_patches(const toml::value& root, LoadCounts& n) {
    each_table(root, "vram_patch", [&](const toml::value& t) {
        std::string hex;
        if (!text_field(t, "src_hex", &hex)) return;
        const int64_t x = int_field(t, "x", -1), y = int_field(t, "y", -1);
        const int64_t w = int_field(t, "w", 0), h = int_field(t, "h", 0);
        // In VRAM's 1024x512 pixels, written so that no sum can overflow.
        if (x < 0 || y < 0 || x > 1024 || y > 512 || w <= 0 || h <= 0 || w > 1024 - x || h > 512 - y) return;
        std::vector<uint16_t> source = xlate_parse_hex16(xlate_parse_hex(hex));
        std::vector<uint16_t> replacement = xlate_parse_hex16(xlate_parse_hex(translation(t, state.language, "_hex")));
        // The bounds above keep this at 1024 * 512 or less. Each pixel takes four hex digits, so a
        // 64x32 picture needs 8192 digits on each side.
        const size_t pixels = size_t(w * h);
        // A missing translation gives no words and fails here too, as pixels is at least 1.
        // pixels_match and the write loop index by these sizes without checking.
        if (source.size() != pixels || replacement.size() != pixels) return;
        state.patches.push_back({int32_t(x), int32_t(y), int32_t(w), int32_t(h), std::move(source),
                                 std::move(replacement), 0});
        ++n.patches;
    });
}

void load_separators(const toml::value& root) {
    each_table(root, "msg_sep", [&](const toml::value& t) {
        if (const uint32_t addr = u32_field(t, "addr")) state.separators.push_back({addr, false});
    });
}

// The file is parsed completely before any table is touched, so a syntax error leaves nothing half
// loaded from it.
void load_file(const fs::path& path, bool source_lang, LoadCounts& n) {
    toml::value root;
    try {
        root = toml_read_file(path);
    } catch (const std::exception&) {
        return;  // a file that does not parse is skipped without a word
    }
    if (!root.is_table()) return;
    load_entries(root, n);
    // In the game's own language only the entries are loaded; apply stays off, but captures can
    // still be marked as translated.
    if (!source_lang) {
        load_glyph_labels(root, n);
        load_vram_patches(root, n);
        load_separators(root);
    }
    ++n.files;
}

void clear_tables() {
    state.table.clear();
    state.glyphs.clear();
    state.patches.clear();
    state.inplace.clear();
    state.separators.clear();
    state.patch_count = 0;
    state.glyphs_pending = state.inplace_pending = state.separators_pending = 0;
}

// Needed after every load, because captures outlive the tables and the flag holds the answer for
// the previous ones.
void mark_translated() {
    for (CapturedText& c : state.captured) c.translated = state.table.count(c.hash) != 0;
}

}  // namespace

XlateState& xlate_state() { return state; }

std::vector<uint8_t> xlate_parse_hex(const std::string& text) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::vector<uint8_t> out;
    out.reserve(text.size() / 2);
    // The whole text is checked before any byte is made, an unused odd digit too. "82A0" gives 82
    // A0, while "82 A0" with its space gives nothing.
    for (size_t i = 0; i < text.size(); ++i)
        if (nibble(text[i]) < 0) return {};
    for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(uint8_t(nibble(text[i]) << 4 | nibble(text[i + 1])));
    return out;
}

std::vector<uint16_t> xlate_parse_hex16(const std::vector<uint8_t>& bytes) {
    if (bytes.size() % 2) return {};
    std::vector<uint16_t> out(bytes.size() / 2);
    // The bytes 34 12 become 0x1234.
    for (size_t i = 0; i < out.size(); ++i) out[i] = uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return out;
}

void xlate_load_tables() {
    // Clearing comes before the folder test, so a missing folder leaves no tables from an earlier
    // load.
    clear_tables();
    for (CapturedText& c : state.captured) c.translated = false;
    std::error_code ec;
    if (state.folder.empty() || !fs::exists(state.folder, ec)) {
        state.apply = false;
        xlate_hook_refresh();
        return;
    }
    const bool source_lang = source_language(state.language);
    LoadCounts n;
    // By name, so that which of two files wins does not hang on the file system's order.
    std::vector<fs::path> files;
    // With ec given, a folder that cannot be opened yields no files instead of throwing.
    for (const fs::directory_entry& e : fs::directory_iterator(state.folder, ec)) {
        std::error_code kind;
        if (e.path().extension() == ".toml" && e.is_regular_file(kind)) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) load_file(path, source_lang, n);
    n.inplace = state.inplace.size();
    // The counters start the RAM passes; left at zero, the labels just loaded would never be
    // written.
    state.glyphs_pending = int32_t(state.glyphs.size());
    state.patch_count = state.patches.size();
    state.inplace_pending = int32_t(state.inplace.size());
    state.separators_pending = int32_t(state.separators.size());
    // Stays off when nothing was loaded, so the hook can be removed if capture is off too.
    state.apply = !source_lang && (!state.table.empty() || !state.glyphs.empty() || !state.patches.empty() ||
                                   !state.inplace.empty() || !state.separators.empty());
    mark_translated();
    // Must follow the assignment to apply, since it decides from that flag and capture whether
    // entries call the hook.
    xlate_hook_refresh();
    std::fprintf(stderr,
                 "[xlate] loaded %zu entries + %zu glyph-labels + %zu vram-patches + %zu msg-inplace from %zu "
                 "file(s) in %s (lang=%s apply=%s)\n",
                 n.entries, n.glyphs, n.patches, n.inplace, n.files, state.folder.c_str(), state.language.c_str(),
                 state.apply ? "on" : "off");
}

// Hands out a copy, so the hook can go on using the entry after releasing the lock, even if a
// reload clears the table.
bool xlate_lookup(uint64_t hash, TranslationEntry* out) {
    const auto it = state.table.find(hash);
    if (it == state.table.end()) return false;
    *out = it->second;
    return true;
}

// Takes the lock itself, so the caller must not hold it.
void xlate_reset() {
    std::lock_guard<std::mutex> hold(state.lock);
    state.language.clear();
    state.folder.clear();
    state.apply = state.capture = false;
    clear_tables();
    state.captured.clear();
    // Holds positions in captured, so the two must be cleared together.
    state.captured_index.clear();
    for (std::atomic<uint32_t>& slot : state.ring) slot = 0;
    state.ring_next = 0;
    state.calls = state.hits = 0;
    xlate_hook_refresh();
}

}  // namespace xlate_detail

using namespace xlate_detail;

extern "C" {

void xlate_init(const char* base_folder, const char* default_language) {
    std::lock_guard<std::mutex> hold(state.lock);
    // PSX_LANG beats the caller's default; with neither, the current language is kept.
    if (const char* lang = env_text("PSX_LANG"))
        state.language = lang;
    else if (default_language && *default_language)
        state.language = default_language;
    if (base_folder && *base_folder) state.folder = (fs::path(base_folder) / "translations").string();
    // Only a leading '0' or '1' changes the switch here; with any other value it stays as it was.
    if (const char* v = std::getenv("PSX_XLATE_CAPTURE")) {
        if (v[0] == '0') state.capture = false;
        if (v[0] == '1') state.capture = true;
    }
    xlate_load_tables();
}

// Returns the previous setting. A non-empty PSX_XLATE_CAPTURE overrides the argument, and here
// anything not starting with '0' means on.
bool xlate_set_capture(bool flag) {
    const bool previous = state.capture;
    if (const char* v = env_text("PSX_XLATE_CAPTURE"))
        state.capture = v[0] != '0';
    else
        state.capture = flag;
    xlate_hook_refresh();
    return previous;
}

// While PSX_LANG is set, the argument has no effect. Null without it gives the empty language,
// which turns translation off.
void xlate_set_language(const char* language) {
    const char* env = env_text("PSX_LANG");
    const std::string chosen = env ? env : language ? language : "";
    std::lock_guard<std::mutex> hold(state.lock);
    // The same language does not reload, so edited files are picked up through the "reload"
    // command instead.
    if (chosen == state.language) return;
    state.language = chosen;
    xlate_load_tables();
}

}  // extern "C"
