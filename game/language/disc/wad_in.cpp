/*
 * Cuts WAD.IN into pieces by its index, and ties a disc to the game running in memory.
 * read_identity_block joins the start of the index and the head of the movie table into one block,
 * and matches_identity compares that block with the places in RAM where the game keeps both. The
 * two must use the same order and lengths.
 */
#include "game/language/disc/wad_in.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "game/language/disc/iso_root.h"
#include "game/language/disc/usa_layout.h"

namespace vantorque {
namespace {

constexpr uint32_t kIndexCopyBytes = kWadIndexEntries * 4;  // 1620
// The head stops where the movie values begin, so a difference in those values does not affect the
// match.
constexpr uint32_t kMovieHeadBytes = kIdentityBytes - kIndexCopyBytes;  // 120
constexpr uint32_t kMovieHeadOffset = kMovieTableAt;  // in the USA boot executable
constexpr uint32_t kMovieHeadEnd = kMovieHeadOffset + kMovieHeadBytes;  // 293012

// Where the game keeps what it loaded, as offsets into main RAM.
constexpr size_t kRamIndexAt = 0x80075848 - 0x80000000;  // 481352
constexpr size_t kRamMovieHeadAt = 0x8005701C - 0x80000000;  // 356380

// The fifteen even entries 320-348 hold values that are not offsets.
bool never_an_offset(uint32_t entry) { return entry >= 320 && entry <= 348 && entry % 2 == 0; }

}  // namespace

std::vector<WadPiece> cut_wad_in(std::span<const uint32_t> words, uint32_t size) {
    std::map<uint32_t, std::vector<uint32_t>> by_offset;
    const uint32_t count = static_cast<uint32_t>(std::min<size_t>(words.size(), kWadIndexEntries));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t v = words[i];
        // An offset equal to size is dropped too, as its piece would be empty.
        if (never_an_offset(i) || v < kWadIndexBytes || v >= size || v % kUserSectorBytes != 0) continue;
        by_offset[v].push_back(i);
    }
    std::vector<WadPiece> pieces;
    pieces.reserve(by_offset.size());
    for (auto it = by_offset.begin(); it != by_offset.end(); ++it) {
        const auto next = std::next(it);
        // A piece ends where the next begins, and entries with the same offset share one. Valid
        // offsets 40960, 20480 and 40960 with size 61440 give 20480-40960 for entry 1 and
        // 40960-61440 for entries 0 and 2.
        pieces.push_back(WadPiece{it->first, next == by_offset.end() ? size : next->first, std::move(it->second)});
    }
    return pieces;
}

bool read_identity_block(DiscImage& image, IdentityBlock& out) {
    RootDirectory root;
    if (!read_root_directory(image, root)) return false;
    const auto exe = root.files.find("SLUS_099.21");
    if (exe == root.files.end()) return false;
    const DirEntry& wad = root.files.at("WAD.IN");
    if (wad.size < kIndexCopyBytes || exe->second.size < kMovieHeadEnd) return false;
    // The movie table's head lies 28 bytes into the executable's sector 143.
    constexpr uint32_t sector = kMovieHeadOffset / kUserSectorBytes;
    constexpr uint32_t skip = kMovieHeadOffset % kUserSectorBytes;
    std::vector<uint8_t> index, movies;
    // The reader starts on a sector, so the movie bytes are read with the 28 before them, which
    // the copy below leaves out. The block is written only once both reads have succeeded.
    if (!read_disc_bytes(image, wad.first_sector, kIndexCopyBytes, index) ||
        !read_disc_bytes(image, exe->second.first_sector + sector, skip + kMovieHeadBytes, movies))
        return false;
    std::copy(index.begin(), index.end(), out.begin());
    std::copy(movies.begin() + skip, movies.end(), out.begin() + kIndexCopyBytes);
    return true;
}

bool matches_identity(const IdentityBlock& block, const uint8_t* memory, size_t length) {
    // One bound covers both compares: the movie head ends at 356500, well below the index at
    // 481352.
    if (!memory || length < kRamIndexAt + kIndexCopyBytes) return false;
    return std::memcmp(memory + kRamIndexAt, block.data(), kIndexCopyBytes) == 0 &&
           std::memcmp(memory + kRamMovieHeadAt, block.data() + kIndexCopyBytes, kMovieHeadBytes) == 0;
}

}  // namespace vantorque
