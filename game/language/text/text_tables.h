// The string pack read into lookup tables: US texts without conversions by their bytes,
// those with conversions matched in pack order, layout places by return address and the
// large font's signs by byte. Every entry is checked against the executable that runs.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/language/disc/text_format.h"

namespace vantorque::language {

// Guest addresses a text may start at: 96 bytes and its NUL stay inside main RAM.
inline constexpr uint32_t kTextLow = 0x80000000u, kTextHigh = 0x801FFF9Fu;
// A place whose match is this adds its value instead.
inline constexpr int32_t kAddPlace = -32768;

struct PlaceValue {
    int32_t match = 0;
    int32_t value = 0;
};

struct FormatEntry {
    TextFormat format;
    std::string language;  // bytes 1-9 name the US text's arguments
};

using GuestRead8 = uint32_t (*)(uint32_t address);

// The text at the address up to its NUL, or nothing outside the window or past 96 bytes.
std::optional<std::string> read_guest_text(GuestRead8 read8, uint32_t address);

class TextTables {
public:
    // Reads the whole pack, or nothing: false at its first failing check.
    bool read(const uint8_t* pack, uint32_t length, GuestRead8 read8);
    // Strings loaded: the format entries and the exact texts.
    size_t count() const { return formats_.size() + exact_.size(); }
    // Depth counts the %s arguments translated on the way here (two at most).
    bool translate(std::string_view text, int depth, std::string& out) const;
    const PlaceValue* place(uint32_t return_address) const;
    // The 1 or 2 bytes the large font draws for the byte; empty for none.
    const std::string& sign(uint8_t byte) const { return signs_[byte]; }

private:
    std::unordered_map<std::string, std::string> exact_;
    std::vector<FormatEntry> formats_;
    std::unordered_map<uint32_t, PlaceValue> places_;
    std::array<std::string, 256> signs_;
};

}  // namespace vantorque::language
