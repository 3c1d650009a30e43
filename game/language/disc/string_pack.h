// The string pack: for a language disc whose edition has one, the replacement of every USA
// string whose text differs, the call-site places and the edition's signs, compared from
// the two executables once per disc check and carried to the language module.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/language/disc/language_editions.h"

namespace vantorque {

inline constexpr uint32_t kMostPackEntries = 512;
inline constexpr uint32_t kMostPackPlaces = 512;
inline constexpr size_t kMostPackSigns = 8;

// The text at a guest address up to its NUL or the file's end; empty for an address below
// the code or past the file.
std::string read_exe_string(std::span<const uint8_t> exe, uint32_t address);

// FNV-1a (32 bits) of a USA text without its NUL: how the pack names the text it replaces.
uint32_t pack_digest(std::string_view text);

// The letters of the text's %c, %d and %s, every position examined ("%%d" gives "d").
std::string conversion_letters(std::string_view text);

// Compares the executables into `pack` ("VLP4" layout, or empty when nothing differs). On
// false `reason` holds the refusal; `pack` is then as it was, but for the last refusal,
// which empties it. `metrics` (the patched USA copy, or empty) measures menu texts.
bool build_string_pack(std::span<const uint8_t> usa, std::span<const uint8_t> other, const LanguageEdition& edition,
                       std::vector<uint8_t>& pack, std::string& reason, std::span<const uint8_t> metrics = {});

}  // namespace vantorque
