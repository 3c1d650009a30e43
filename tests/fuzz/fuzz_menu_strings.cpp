// Fuzz entry of the menu piece's string tables: the bytes are both the USA and the other
// menu piece, rewritten for a fixed edition (German: signs in slots, fixed texts). Every
// table found must lie in the blob with its strings, and a rewrite that got as far as the
// fonts must have written every new string where its table slot points.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "game/language/disc/language_editions.h"
#include "game/language/disc/le_bytes.h"
#include "game/language/disc/menu_strings.h"

namespace {

const char* const kReasons[] = {
    "the menu's strings were not found",
    "a menu string uses a sign whose glyph another sign is put in",
    "a control's name needs a letter of the small menu font that a sign is put on",
    "data follows the menu's strings",
    "the menu's strings do not fit",
    "the other disc's menu fonts were not found",
};

bool tables_are_sound(std::span<const uint8_t> blob, const std::vector<vantorque::FoundTable>& tables) {
    uint64_t after = 0;
    for (const auto& t : tables) {
        if (t.offset < after || t.offset % 4 != 0 || t.count < 4 || t.offset + 4 * t.count > blob.size()) return false;
        const auto strings = vantorque::read_table_strings(blob, t);
        if (strings.size() != t.count) return false;
        for (uint64_t i = 0; i < t.count; ++i) {
            const uint32_t at = vantorque::le32(blob.data() + t.offset + 4 * i);
            if (at + strings[i].size() >= blob.size() || blob[at + strings[i].size()] != 0) return false;
            if (std::memcmp(blob.data() + at, strings[i].data(), strings[i].size()) != 0) return false;
            after = at + strings[i].size() + 1;
        }
    }
    return true;
}

}  // namespace

bool fuzz_menu_strings(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> blob(data, size);
    const auto tables = vantorque::find_string_tables(blob);
    if (!tables_are_sound(blob, tables)) return false;

    const vantorque::LanguageEdition& edition = vantorque::language_editions().at(1);
    std::vector<uint8_t> out;
    std::string reason;
    const bool ok = vantorque::rewrite_menu_strings(blob, blob, edition, out, reason);
    if (ok != reason.empty()) return false;
    if (!ok && std::none_of(std::begin(kReasons), std::end(kReasons), [&](const char* r) { return reason == r; }))
        return false;
    if (!ok && reason != kReasons[5]) return true;
    // The strings were written: the piece's own, with the edition's fixed texts.
    if (out.size() != size || tables.size() != 1) return false;
    auto expected = vantorque::read_table_strings(blob, tables[0]);
    for (const auto& [k, text] : edition.menu_strings)
        if (k < expected.size()) expected[k] = text;
    return vantorque::read_table_strings(out, tables[0]) == expected;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_menu_strings(data, size)) __builtin_trap();
    return 0;
}
#endif
