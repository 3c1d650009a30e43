// The game's data archive WAD.IN: its index, the stretches the index points at, and the
// identity block that marks which disc a running game loaded its data from.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "game/language/disc/disc_image.h"

namespace vantorque {

inline constexpr uint32_t kWadIndexBytes = 30720;  // 15 sectors
inline constexpr uint32_t kWadIndexEntries = 405;
inline constexpr uint32_t kIdentityBytes = 1740;

struct WadPiece {
    uint32_t start = 0;  // byte offset in WAD.IN
    uint32_t end = 0;    // the next piece's start, or the size for the last one
    std::vector<uint32_t> entries;  // whose offset is start, ascending
    bool operator==(const WadPiece&) const = default;
};

// Bytes 0-1619: WAD.IN's 405 index words; 1620-1739: bytes 292892-293011 of the USA boot
// executable (the head of its movie table).
using IdentityBlock = std::array<uint8_t, kIdentityBytes>;

// The pieces of WAD.IN in ascending order of start. Only the first 405 words are looked
// at (missing ones point nowhere); size is the file's sector count times 2048.
std::vector<WadPiece> cut_wad_in(std::span<const uint32_t> words, uint32_t size);

// The identity block of a USA disc.
bool read_identity_block(DiscImage& image, IdentityBlock& out);

// Whether a copy of the guest's main RAM (byte 0 at 0x80000000) holds the block, that is
// whether the game in that memory loaded its data from the disc the block describes.
bool matches_identity(const IdentityBlock& block, const uint8_t* memory, size_t length);

}  // namespace vantorque
