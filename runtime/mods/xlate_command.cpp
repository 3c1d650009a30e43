// The replies of the debug command "xlate": statistics, reload, the VRAM patches, the
// glyph labels and the captured texts, as JSON text cut at the caller's buffer.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "mods/xlate.h"
#include "mods/xlate_internal.h"

namespace xlate_detail {

namespace {

// The reply text with the room its buffer has left.
struct Reply {
    std::string text;
    size_t size;
    // Drops to zero once the text has reached the buffer size; the text itself may grow past it
    // and is cut in xlate_command.
    size_t room() const { return text.size() < size ? size - text.size() : 0; }
    // The attribute counts the hidden object argument, so the format is number 2. One call adds at
    // most 511 characters, hence texts of free length go through add_escaped.
    void add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char piece[512];
        va_list args;
        va_start(args, format);
        const int k = std::vsnprintf(piece, sizeof piece, format, args);
        va_end(args);
        // vsnprintf returns the length the full output would have had, so it is capped to what
        // piece holds; a negative result adds nothing.
        if (k > 0) text.append(piece, std::min(size_t(k), sizeof piece - 1));
    }
    // The inside of a JSON string: a quote or a control byte in a translation must not end it.
    void add_escaped(const std::string& s) {
        for (const char c : s) {
            if (c == '"' || c == '\\')
                text += {'\\', c};
            else if (static_cast<unsigned char>(c) < 0x20)
                add("\\u%04x", unsigned(static_cast<unsigned char>(c)));
            else
                text += c;
        }
    }
};

const char* flag(bool on) { return on ? "true" : "false"; }

// Reads the tables and captures directly, so the caller must hold the lock, as for the three list
// replies below.
void stats(Reply& r) {
    const XlateState& s = xlate_state();
    size_t glyph_patched = 0, inplace_patched = 0;
    unsigned long long vram_applied = 0;
    for (const GlyphLabel& g : s.glyphs) glyph_patched += g.patched;
    for (const InplaceMessage& m : s.inplace) inplace_patched += m.patched;
    for (const VramPatch& p : s.patches) vram_applied += p.applied;
    r.add("{\"lang\":\"");
    r.add_escaped(s.language);
    r.add("\",\"apply\":%s,\"capture\":%s,\"table_entries\":%zu,\"distinct_captured\":%zu,\"calls\":%llu,"
          "\"hits\":%llu,",
          flag(s.apply), flag(s.capture), s.table.size(), s.captured.size(), (unsigned long long)s.calls.load(),
          (unsigned long long)s.hits.load());
    r.add("\"glyph_labels\":%zu,\"glyph_patched\":%zu,\"glyph_pending\":%d,\"vram_patches\":%zu,"
          "\"vram_applied\":%llu,\"msg_inplace\":%zu,\"msg_inplace_patched\":%zu,\"msg_inplace_pending\":%d}",
          s.glyphs.size(), glyph_patched, s.glyphs_pending, s.patches.size(), vram_applied, s.inplace.size(),
          inplace_patched, s.inplace_pending);
}

void vpatch(Reply& r) {
    // This query also writes: a forced pass ignores the rectangle, hence the zeros, and rewrites
    // each picture whose source pixels are in VRAM now.
    const int now = xlate_state().apply ? xlate_vram_pass(0, 0, 0, 0, true) : 0;
    r.add("{\"applied_now\":%d,\"patches\":[", now);
    bool first = true;
    for (const VramPatch& p : xlate_state().patches) {
        // Stopping while there is still room for a whole entry leaves space for the closing
        // brackets, so a long list becomes shorter instead of breaking off inside an entry.
        if (r.room() < 160) break;
        r.add("%s{\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"applied\":%llu}", first ? "" : ",", p.x, p.y, p.w, p.h,
              (unsigned long long)p.applied);
        first = false;
    }
    r.add("]}");
}

void glyphs(Reply& r) {
    r.add("[");
    bool first = true;
    for (const GlyphLabel& g : xlate_state().glyphs) {
        if (r.room() < 256) break;
        r.add("%s{\"addr\":\"%08x\",\"width\":%u,\"patched\":%s,\"en\":\"", first ? "" : ",", g.address, g.width,
              flag(g.patched));
        r.add_escaped(g.text);
        r.add("\"}");
        first = false;
    }
    r.add("]");
}

void captures(Reply& r, bool untranslated_only) {
    r.add("[");
    bool first = true;
    for (const CapturedText& c : xlate_state().captured) {
        // The flag is set when a text is first recorded and recomputed after a table load, so this
        // list shrinks when new translations are loaded.
        if (untranslated_only && c.translated) continue;
        // An entry has at most 192 hex digits, for 96 stored bytes, and with its keys and numbers
        // stays below 512 characters.
        if (r.room() < 512) break;
        r.add("%s{\"hash\":\"%016llx\",\"addr\":\"%08x\",\"pc\":\"%08x\",\"ra\":\"%08x\",\"len\":%u,\"count\":%llu,"
              "\"term\":\"%s\",\"xl\":%s,\"hex\":\"",
              first ? "" : ",", (unsigned long long)c.hash, c.addr, c.pc, c.ra, unsigned(c.len),
              (unsigned long long)c.count, c.kind == uint32_t(TextTerminator::ffff) ? "ffff" : "nul",
              flag(c.translated));
        // Only the stored start of the run is printed, while "len" gives its full length: a
        // 200-byte run shows len 200 and 96 bytes of hex.
        for (size_t i = 0; i < c.stored_len && r.room() >= 4; ++i) r.add("%02x", c.bytes[i]);
        r.add("\"}");
        first = false;
    }
    r.add("]");
}

}  // namespace

}  // namespace xlate_detail

using namespace xlate_detail;

extern "C" {

size_t xlate_command(const char* sub, char* out, size_t size) {
    if (!out || size == 0) return 0;
    const std::string name = sub ? sub : "stats";
    XlateState& s = xlate_state();
    Reply r{std::string(), size};
    {
        // Held while the whole reply is built. The mutex is not recursive, so nothing called from
        // here may lock it again; xlate_load_tables and xlate_vram_pass rely on the caller's lock.
        std::lock_guard<std::mutex> hold(s.lock);
        if (name == "reload") {
            xlate_load_tables();
            r.add("{\"reloaded\":true,\"entries\":%zu}", s.table.size());
        } else if (name == "stats") {
            stats(r);
        } else if (name == "vpatch") {
            vpatch(r);
        } else if (name == "glyph") {
            glyphs(r);
        } else {
            captures(r, name == "todo");
        }
    }
    // One byte is kept for the zero: a 25-character reply in a buffer of 10 is cut to 9
    // characters.
    const size_t n = std::min(r.text.size(), size - 1);
    std::memcpy(out, r.text.data(), n);
    out[n] = '\0';
    return n;
}

size_t xlate_debug_query(const char* sub, char* out, size_t size) { return xlate_command(sub, out, size); }

}  // extern "C"
