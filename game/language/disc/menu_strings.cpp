/*
 * Finds the string table inside a menu piece and builds a new USA piece whose table holds the
 * other disc's texts. rewrite_menu_strings reads both tables, mixes the lists, refuses texts that
 * need a glyph a sign is put on, then writes strings and finally glyphs into a copy of the USA
 * piece. The check for data behind the strings comes before the copy, because write_strings clears
 * all bytes after the table. check_menu_widths is a separate step that measures a finished list.
 */
#include "game/language/disc/menu_strings.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "game/language/disc/le_bytes.h"
#include "game/language/disc/menu_fonts.h"
#include "game/language/disc/menu_width.h"
#include "game/language/disc/signs.h"

namespace vantorque {
namespace {

constexpr size_t kFirstControlName = 10;  // 10-19: drawn beside the pad's picture
constexpr size_t kLastControlName = 19;

// The NUL-terminated text at `at`, or what the blob holds from there.
std::string text_at(std::span<const uint8_t> blob, uint64_t at) {
    if (at >= blob.size()) return {};
    const uint8_t* start = blob.data() + at;
    const void* nul = std::memchr(start, 0, blob.size() - at);
    const size_t length = nul ? size_t(static_cast<const uint8_t*>(nul) - start) : blob.size() - at;
    return std::string(reinterpret_cast<const char*>(start), length);
}

// The position just past the NUL that ends the table at t with n entries, or 0 when it is
// not a table.
uint64_t table_end(std::span<const uint8_t> blob, uint64_t t, uint64_t n) {
    // The caller must have checked that all n entries lie in the blob; nothing here does.
    const uint8_t* b = blob.data();
    uint32_t last = 0;
    for (uint64_t k = 0; k < n; ++k) {
        const uint32_t o = le32(b + t + 4 * k);
        if (o >= blob.size()) return 0;
        // Offsets must rise and each later string must follow a NUL, which tells a table from
        // words that merely look like offsets.
        if (k > 0 && (o <= last || b[o - 1] != 0)) return 0;
        last = o;
    }
    const void* nul = std::memchr(b + last, 0, blob.size() - last);
    return nul ? uint64_t(static_cast<const uint8_t*>(nul) - b) + 1 : 0;
}

// Rounds down where plain division would round towards zero: -1 gives -1 and -65 gives -2.
int floor_div64(int v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); }

// Whether a control name holds a small letter that a sign's glyph, put beyond the 46 large
// glyphs, lies over. The bounds are formed in 8 bits and compared as signed bytes, as the
// game's own test has them.
bool needs_covered_letter(const LanguageEdition& edition, const std::vector<std::string>& strings) {
    for (const FontSign& sign : edition.signs) {
        if (sign.drawn_as.size() != 1) continue;
        const auto d = static_cast<uint8_t>(sign.drawn_as[0]);
        // copy_menu_fonts writes no glyph for a capital or 96, and 97 to 142 stay within the 46
        // large glyphs, so none of these covers a small letter.
        if ((d >= 'A' && d <= 'Z') || (d >= 96 && d <= 142)) continue;
        // A large glyph takes 168 bytes and a small one 64, and 7728 is 46 times 168. For byte
        // 143, s is 46 and the bounds come to 'a' and 'c', the three small letters its 168 bytes
        // touch.
        const int s = d - 97;
        const auto low = static_cast<int8_t>('a' + floor_div64(168 * s - 7728));
        const auto high = static_cast<int8_t>('a' + floor_div64(168 * s - 7561));
        for (size_t i = kFirstControlName; i <= kLastControlName; ++i)
            for (const char c : strings[i])
                if (int8_t(c) >= low && int8_t(c) <= high) return true;
    }
    return false;
}

bool only_padding_after(std::span<const uint8_t> blob, uint64_t from) {
    // A start beyond the blob is cut back to its end and passes, as nothing follows.
    return std::all_of(blob.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(from, blob.size())), blob.end(),
                       [](uint8_t b) { return b == 0x00 || b == 0xFF; });
}

bool refuse(std::string& reason, const char* words) {
    reason = words;
    return false;
}

// The one table of a piece, with at least the strings taken from the other disc.
bool the_menu_table(std::span<const uint8_t> piece, FoundTable& table) {
    const auto tables = find_string_tables(piece);
    if (tables.size() != 1 || tables[0].count < kTakenMenuStrings) return false;
    table = tables[0];
    return true;
}

// Writes the strings after the table; equal texts share one place only when all of them
// would not fit.
bool write_strings(std::vector<uint8_t>& out, const FoundTable& table, const std::vector<std::string>& strings) {
    const uint64_t start = table.offset + 4 * table.count;
    // Wipes everything to the end of the piece, so the caller must first have shown that only
    // padding follows the strings. The zeros also serve as each string's NUL, which is never
    // written separately.
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), 0);
    uint64_t need = 1;
    for (const std::string& s : strings) need += s.size() + 1;
    const bool share = need > out.size() - start;
    std::unordered_map<std::string, uint64_t> written;
    uint64_t pos = start;
    for (size_t i = 0; i < strings.size(); ++i) {
        const std::string& s = strings[i];
        uint64_t at = pos;
        const auto earlier = written.find(s);
        // With sharing the offsets may step back, and find_string_tables would then no longer take
        // this for a table.
        if (share && earlier != written.end()) {
            at = earlier->second;
        } else {
            // A text of 3 bytes at 100 fills 100 to 102, leaves 103 as its NUL and needs 104 for
            // the 0xFF, 5 bytes in all.
            if (pos + s.size() + 2 > out.size()) return false;  // its NUL and the closing 0xFF
            std::copy(s.begin(), s.end(), out.begin() + static_cast<std::ptrdiff_t>(pos));
            written.emplace(s, pos);
            pos += s.size() + 1;
        }
        put_le32(out.data() + table.offset + 4 * i, static_cast<uint32_t>(at));
    }
    out[pos] = 0xFF;
    return true;
}

}  // namespace

std::vector<FoundTable> find_string_tables(std::span<const uint8_t> blob) {
    std::vector<FoundTable> found;
    const uint64_t size = blob.size();
    for (uint64_t t = 0; t + 16 < size;) {
        const uint32_t v = le32(blob.data() + t);
        // The strings follow the table directly, so the first offset tells the entry count: a word
        // 0x110 at 0x100 means 4 entries, the fewest accepted.
        const uint64_t n = v > t ? (v - t) / 4 : 0;
        const uint64_t end = v > t && (v - t) % 4 == 0 && n >= 4 && v < size ? table_end(blob, t, n) : 0;
        if (end == 0) {
            t += 4;
            continue;
        }
        found.push_back({t, n});
        // Goes on at the next multiple of 4, such as 0x138 after an end at 0x135.
        t = (end + 3) / 4 * 4;
    }
    return found;
}

std::vector<std::string> read_table_strings(std::span<const uint8_t> blob, const FoundTable& table) {
    std::vector<std::string> strings;
    if (table.offset > blob.size() || table.count > (blob.size() - table.offset) / 4) return strings;
    strings.reserve(table.count);
    for (uint64_t i = 0; i < table.count; ++i) strings.push_back(text_at(blob, le32(blob.data() + table.offset + 4 * i)));
    return strings;
}

bool rewrite_menu_strings(std::span<const uint8_t> usa_piece, std::span<const uint8_t> other_piece,
                          const LanguageEdition& edition, std::vector<uint8_t>& out, std::string& reason,
                          std::vector<std::string>* usa_strings, std::vector<std::string>* other_strings) {
    FoundTable usa_table, other_table;
    if (!the_menu_table(usa_piece, usa_table) || !the_menu_table(other_piece, other_table))
        return refuse(reason, "the menu's strings were not found");
    std::vector<std::string> a = read_table_strings(usa_piece, usa_table);
    std::vector<std::string> b = read_table_strings(other_piece, other_table);
    b.resize(kTakenMenuStrings);
    // The list ends up as long as the USA table, which lets write_strings fill that table entry
    // for entry.
    b.insert(b.end(), a.begin() + kTakenMenuStrings, a.end());
    for (const auto& [k, text] : edition.menu_strings)
        if (k < b.size()) b[k] = text;  // a number past the table has no string to replace

    for (size_t i = 0; i < kTakenMenuStrings; ++i)
        if (uses_sign_slot(edition, b[i])) return refuse(reason, "a menu string uses a sign whose glyph another sign is put in");
    if (needs_covered_letter(edition, b))
        return refuse(reason, "a control's name needs a letter of the small menu font that a sign is put on");
    // Offsets in a found table rise, so the last entry's string is also the last in the piece, and
    // padding must begin where it ends.
    const uint32_t last = le32(usa_piece.data() + usa_table.offset + 4 * (usa_table.count - 1));
    if (!only_padding_after(usa_piece, uint64_t(last) + a.back().size() + 1))
        return refuse(reason, "data follows the menu's strings");

    out.assign(usa_piece.begin(), usa_piece.end());
    if (!write_strings(out, usa_table, b)) return refuse(reason, "the menu's strings do not fit");
    if (!copy_menu_fonts(out, usa_piece, other_piece, edition))
        return refuse(reason, "the other disc's menu fonts were not found");
    // Moved out only on success; after a refusal the caller's lists are as they were.
    if (usa_strings) *usa_strings = std::move(a);
    if (other_strings) *other_strings = std::move(b);
    return true;
}

bool check_menu_widths(std::span<const uint8_t> metrics, const std::vector<std::string>& strings,
                       const LanguageEdition& edition, std::string& reason) {
    for (size_t i = 0; i < std::min(strings.size(), kTakenMenuStrings); ++i) {
        if ((i >= kFirstControlName && i <= kLastControlName) || has_foreign_letter(edition, strings[i])) continue;
        // An unmeasurable text yields 0xFFFFFFFF and is refused here too, in the same words.
        if (menu_text_width(metrics, strings[i], edition) > kMenuRasterWidth) {
            reason = "menu string " + std::to_string(i) + ", \"" + strings[i] +
                     "\", is wider than the raster the menu draws it in";
            return false;
        }
    }
    return true;
}

}  // namespace vantorque
