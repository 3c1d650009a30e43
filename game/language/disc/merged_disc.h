// The disc the game runs from when a language disc is accepted: runs of sectors of the USA
// disc or the other disc, and single sectors whose user bytes were rewritten. The
// comparison fills it once at start-up; afterwards it is only read.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/language/disc/disc_image.h"
#include "game/language/disc/wad_in.h"

namespace vantorque {

struct DiscRun {
    uint32_t first = 0;  // first merged sector
    uint32_t count = 0;
    uint8_t source = 0;  // 0 the USA disc, 1 the other disc
    uint32_t source_first = 0;
    bool operator==(const DiscRun&) const = default;
};

struct MergedDisc {
    DiscImage* usa_image = nullptr;    // not owned
    DiscImage* other_image = nullptr;  // not owned
    std::vector<DiscRun> runs;         // ascending and gap-free in first
    std::unordered_map<uint32_t, std::vector<uint8_t>> replaced;  // 2048 user bytes each
    std::vector<uint8_t> string_pack;
    uint32_t total_sectors = 0;
    bool tall_hints = false;
    std::string language;  // empty until a comparison succeeds
    std::array<int16_t, 20> movie_values{};
    std::array<int16_t, 16> briefing_waits{};
    IdentityBlock identity{};

    // Empties the description and takes the two discs.
    void reset(DiscImage* usa, DiscImage* other);
    // Appends count sectors of the source from source_first on; a run that goes on where
    // the last one ended grows it.
    void append_run(uint8_t source, uint32_t source_first, uint32_t count);
    // Sets (or sets again) the 2048 user bytes of one merged sector.
    void replace_sector(uint32_t sector, const uint8_t* user);
    // The raw sector the guest sees: the source's sector with the merged sector's own
    // address in its header and its replaced user bytes.
    bool read_sector(uint32_t sector, uint8_t* buffer) const;
};

}  // namespace vantorque
