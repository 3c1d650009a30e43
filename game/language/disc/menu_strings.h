// The front-end menu's texts, kept in a string table inside the menu piece of WAD.IN: found,
// read, and rewritten with the other disc's first 79 strings and glyphs.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/language/disc/language_editions.h"

namespace vantorque {

inline constexpr size_t kTakenMenuStrings = 79;  // from the other disc; the rest stay the USA ones

// At `offset`, `count` little-endian u32 offsets of strings that follow the table directly.
struct FoundTable {
    uint64_t offset = 0;
    uint64_t count = 0;
    bool operator==(const FoundTable&) const = default;
};

// Every table in the blob, ascending; a table's strings are not searched for more tables.
std::vector<FoundTable> find_string_tables(std::span<const uint8_t> blob);

// The table's strings, each the text at its offset up to its NUL (or the blob's end).
std::vector<std::string> read_table_strings(std::span<const uint8_t> blob, const FoundTable& table);

// Writes into `out` the USA piece with the other disc's strings and glyphs. On false the
// empty `reason` gets the refusal's words and `out` is not to be used. The two lists, when
// given, get the USA strings as read and the strings that replace them.
bool rewrite_menu_strings(std::span<const uint8_t> usa_piece, std::span<const uint8_t> other_piece,
                          const LanguageEdition& edition, std::vector<uint8_t>& out, std::string& reason,
                          std::vector<std::string>* usa_strings = nullptr,
                          std::vector<std::string>* other_strings = nullptr);

// Refuses, naming it, the first of strings 0-78 (but the control names 10-19) that the
// large font draws wider than the menu's raster. Strings with a foreign letter are not
// measured.
bool check_menu_widths(std::span<const uint8_t> metrics, const std::vector<std::string>& strings,
                       const LanguageEdition& edition, std::string& reason);

}  // namespace vantorque
