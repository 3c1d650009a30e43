// The two pieces of WAD.IN the comparison rewrites rather than takes from one disc: the
// menu piece and a level piece. Each appends its runs to the merged disc.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/language/disc/language_editions.h"
#include "game/language/disc/merged_disc.h"

namespace vantorque {

// A piece on both discs: first sector and sector count of the USA one and of its twin.
struct PieceTwin {
    uint32_t usa_first = 0, usa_count = 0;
    uint32_t other_first = 0, other_count = 0;
};

struct MergeInput {
    DiscImage& usa;
    DiscImage& other;
    const LanguageEdition& edition;
    const std::vector<uint8_t>& unpatched;  // the USA executable
    std::vector<uint8_t>& patched;          // its copy with the other's tables
};

// The USA menu piece with the other disc's strings and glyphs; control names placed and
// menu widths checked on the patched copy.
bool merge_menu_piece(MergedDisc& disc, MergeInput& in, const PieceTwin& piece, std::string& reason);

// The other disc's level, but for the USA pictures and their leading table.
bool merge_level_piece(MergedDisc& disc, MergeInput& in, const PieceTwin& piece, std::string& reason);

}  // namespace vantorque
