/*
 * Presents pieces of two discs as one disc with continuous sector numbers. append_run lays runs
 * end to end and replace_sector stores rewritten user bytes by merged sector number, which may be
 * done before the run covering that sector exists. read_sector finds the run, reads its source and
 * lays the address and the stored bytes over it.
 */
#include "game/language/disc/merged_disc.h"

#include <algorithm>
#include <cstring>

namespace vantorque {
namespace {

uint8_t bcd(uint32_t v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }

}  // namespace

void MergedDisc::reset(DiscImage* usa, DiscImage* other) {
    usa_image = usa;
    other_image = other;
    runs.clear();
    replaced.clear();
    string_pack.clear();
    total_sectors = 0;
    tall_hints = false;
    language.clear();
    movie_values.fill(0);
    briefing_waits.fill(0);
}

void MergedDisc::append_run(uint8_t source, uint32_t source_first, uint32_t count) {
    // An empty run would share its first sector with the next one.
    if (count == 0) return;
    if (!runs.empty() && runs.back().source == source &&
        uint64_t(runs.back().source_first) + runs.back().count == source_first)
        runs.back().count += count;
    else
        runs.push_back(DiscRun{total_sectors, count, source, source_first});
    total_sectors += count;
}

void MergedDisc::replace_sector(uint32_t sector, const uint8_t* user) {
    replaced[sector].assign(user, user + kUserSectorBytes);
}

bool MergedDisc::read_sector(uint32_t sector, uint8_t* buffer) const {
    if (sector >= total_sectors || runs.empty()) return false;
    const auto after = std::upper_bound(runs.begin(), runs.end(), sector,
                                        [](uint32_t s, const DiscRun& run) { return s < run.first; });
    // The first run starts at sector 0 and the runs have no gaps, so the one before the first
    // later start holds the sector.
    const DiscRun& run = *std::prev(after);
    DiscImage* image = run.source == 0 ? usa_image : run.source == 1 ? other_image : nullptr;
    if (!image || !image->read(run.source_first + (sector - run.first), buffer)) return false;
    // Disc addresses count 75 sectors to the second and start at two seconds: sector 16 becomes
    // 166, written as 00 02 16.
    const uint32_t a = sector + 150;
    buffer[12] = bcd(a / 4500);
    buffer[13] = bcd(a / 75 % 60);
    buffer[14] = bcd(a % 75);
    const auto it = replaced.find(sector);
    if (it != replaced.end()) std::memcpy(buffer + kUserDataOffset, it->second.data(), kUserSectorBytes);
    return true;
}

}  // namespace vantorque
