// The tables of the USA executable that the merged disc takes from the other disc's
// executable, so that the game measures, places and times the other language's texts and
// movies: surgery on a patched copy held in memory. Each step answers false without a
// reason; the caller words the refusal and discards a partly patched copy.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/language/disc/language_editions.h"

namespace vantorque {

// The movie table always; with a string pack also the menu's 64-byte table, the small
// font's widths and the widths of the signs drawn into USA slots. 50 Hz movie values are
// turned into the USA ones.
bool copy_executable_tables(std::vector<uint8_t>& patched, std::span<const uint8_t> other,
                            const LanguageEdition& edition);

// Moves the ten control names beside the pad's picture so that the new texts keep the
// edge the USA ones keep: labels in the left half their right edge, the others their left
// edge within the screen. Each list holds at least 20 menu strings.
bool place_control_names(std::vector<uint8_t>& patched, std::span<const uint8_t> unpatched,
                         const std::vector<std::string>& usa_strings, const std::vector<std::string>& other_strings);

// The 16 briefing waits before the other executable's movie table, in 1/60-second ticks.
bool read_briefing_waits(std::span<const uint8_t> other, const LanguageEdition& edition, std::array<int16_t, 16>& waits);

}  // namespace vantorque
