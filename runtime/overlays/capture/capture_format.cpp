// The snapshot file's text, record by record, and the compact form of it that a
// version-1 addendum line carries.
#include <algorithm>
#include <cstdio>

#include "overlays/capture/capture_internal.h"

namespace {

// Writes captured memory as a JSON array with one record per run of neighbouring captured pages.
// capture_snapshot_text finds the runs from the page bitmap and drops those without evidence;
// add_record then writes a run's bytes as base64 and its instruction addresses from the per-word
// bitmaps. Offsets into RAM are the common unit, and a segment base is added only when an address
// is printed. capture_compact_json strips such text of its layout so that it fits on one log line.
constexpr uint32_t kPage = 4096, kLowPages = 16;
// On MIPS these two segments show the same physical memory, cached and uncached, so one RAM offset
// has an address in each.
constexpr uint32_t kKseg0 = 0x80000000u, kKseg1 = 0xA0000000u;

// The lowest bit comes first: n = 35 is bit 3 of map[1].
bool bit(const uint32_t* map, uint32_t n) { return (map[n / 32] >> (n % 32)) & 1u; }

// Written as a quoted string because JSON has no hexadecimal numbers.
void add_hex(std::string& out, uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "\"0x%08X\"", value);
    out += text;
}

void add_base64(std::string& out, const uint8_t* p, size_t n) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Four characters for each three bytes begun, so 4 bytes need 8, plus some room for the text
    // that follows.
    out.reserve(out.size() + (n + 2) / 3 * 4 + 64);
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const uint32_t v = uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8 | p[i + 2];
        for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
    }
    if (i == n) return;
    // One byte left over gives two characters and "==", two give three characters and "=".
    const uint32_t v = uint32_t(p[i]) << 16 | (i + 1 < n ? uint32_t(p[i + 1]) << 8 : 0u);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
}

// The words [first, end) whose bit is set in `map` (and in `also` when given), at base.
void add_pcs(std::string& out, const uint32_t* map, const uint32_t* also, uint32_t first, uint32_t end, uint32_t base) {
    out += '[';
    bool any = false;
    for (uint32_t w = first; w < end; ++w) {
        if (!bit(map, w) || (also && !bit(also, w))) continue;
        if (any) out += ", ";
        // Bits count 4-byte words, so word 0x4000 on kseg0 prints as 0x80010000.
        add_hex(out, base + 4 * w);
        any = true;
    }
    out += ']';
}

void add_key(std::string& out, const char* key) {
    out += "    \"";
    out += key;
    out += "\": ";
}

void add_record(std::string& out, const capture_evidence& e, uint32_t offset, uint32_t length, uint32_t ram_size) {
    // Four bytes past the run are included unless it ends at the top of RAM. With 0x200000 bytes
    // of RAM, a run ending at 0x1FF000 gets them and one ending at 0x200000 does not. The size and
    // the base64 text count these bytes; the address lists stop at the run's own end.
    const uint32_t guard = offset + length <= ram_size - 4 ? 4 : 0;
    const uint32_t first = offset / 4, end = (offset + length) / 4;
    char number[32];
    out += "  {\n";
    add_key(out, "schema");
    out += "\"morvelant overlay capture v3\",\n";
    add_key(out, "load_addr");
    add_hex(out, kKseg0 + offset);
    out += ",\n";
    add_key(out, "size");
    std::snprintf(number, sizeof number, "%u,\n", length + guard);
    out += number;
    add_key(out, "guard_bytes");
    std::snprintf(number, sizeof number, "%u,\n", guard);
    out += number;
    add_key(out, "bytes_b64");
    out += '"';
    add_base64(out, e.ram + offset, length + guard);
    out += "\",\n";
    add_key(out, "executed_pcs");
    add_pcs(out, e.executed, nullptr, first, end, kKseg0);
    out += ",\n";
    add_key(out, "dispatch_entry_pcs");
    add_pcs(out, e.dispatch, nullptr, first, end, kKseg0);
    out += ",\n";
    add_key(out, "dispatch_entry_segments");
    const char* names[3] = {"kuseg", "kseg0", "kseg1"};
    const uint32_t bases[3] = {0, kKseg0, kKseg1};
    out += '{';
    for (int s = 0; s < 3; ++s) {
        out += s ? ", \"" : "\"";
        out += names[s];
        out += "\": ";
        // A word needs both its dispatch bit and this segment's bit, so one entered through two
        // segments is listed under both, each time with that segment's address.
        add_pcs(out, e.dispatch, e.segments[s], first, end, bases[s]);
    }
    out += "},\n";
    add_key(out, "function_entry_pcs");
    out += "[],\n";
    add_key(out, "seeds");
    add_pcs(out, e.dispatch, nullptr, first, end, kKseg0);
    out += "\n  }";
}

// Pages that were captured but show no executed or dispatched word would give a record with empty
// address lists.
bool run_has_evidence(const capture_evidence& e, uint32_t offset, uint32_t length) {
    for (uint32_t w = offset / 4, end = (offset + length) / 4; w < end; ++w)
        if (bit(e.executed, w) || bit(e.dispatch, w)) return true;
    return false;
}

}  // namespace

std::string capture_snapshot_text(const capture_evidence& e, uint32_t floor) {
    // Each page word covers 32 pages: 16 words make 512 pages, or 2 MiB of RAM.
    const uint32_t total = e.page_words * 32, ram_size = total * kPage;
    // Runs never cross the first 64 KiB's end or the overlay region floor.
    const uint32_t floor_page = std::clamp(floor / kPage, kLowPages, total);
    // Three ranges lie between four borders, and two equal borders make an empty one. A floor of 0
    // is raised to page 16, which empties the middle range; a floor of 0x80000 gives page 128.
    const uint32_t borders[4] = {0, std::min(kLowPages, total), floor_page, total};
    std::string out = "[\n";
    bool first_record = true;
    for (int r = 0; r < 3; ++r) {
        for (uint32_t page = borders[r]; page < borders[r + 1];) {
            if (!bit(e.pages, page)) {
                ++page;
                continue;
            }
            // The run grows until a clear page or the range's border. Set pages on both sides of a
            // border therefore become two records.
            const uint32_t start = page;
            while (page < borders[r + 1] && bit(e.pages, page)) ++page;
            const uint32_t offset = start * kPage, length = (page - start) * kPage;
            if (!run_has_evidence(e, offset, length)) continue;
            if (!first_record) out += ",\n";
            add_record(out, e, offset, length, ram_size);
            first_record = false;
        }
    }
    out += "\n]\n";
    return out;
}

// Appends to out without clearing it, since the addendum writer passes a line already begun. It
// checks only that strings are closed; on false, out already holds the partial text.
bool capture_compact_json(const uint8_t* data, size_t size, std::string& out) {
    bool in_string = false, escaped = false;
    for (size_t i = 0; i < size; ++i) {
        const char c = char(data[i]);
        if (in_string) {
            // Inside a string each byte is kept, blanks too. A backslash shields the next
            // character, so \" does not end the string.
            out += c;
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') continue;
        if (c == '"') in_string = true;
        out += c;
    }
    return !in_string;
}

std::string capture_digest_text(uint64_t digest) {
    char text[24];
    // Zero-padded to a fixed 16 digits, so 0xAB gives 00000000000000AB.
    std::snprintf(text, sizeof text, "%016llX", (unsigned long long)digest);
    return text;
}
