// Whole USA and other-edition discs for the comparison tests: SYSTEM.CNF, a movie before
// WAD.IN, SLUS_099.21 and the other edition's boot executable (its tables and strings at
// that edition's addresses, synthetic contents, one chosen call of each drawing routine),
// WAD.IN with its 15-sector index and its ordinary, level, menu, language and hint pieces,
// and after it movies, a file named ".STR" and a last file. Tests change the parts before
// build().
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "disc_fixture.h"
#include "game/language/disc/language_editions.h"
#include "game/language/disc/merged_disc.h"
#include "menu_fixture.h"

namespace language_test {

inline constexpr uint32_t kLevelVariable = 4 * 2048;  // q
inline constexpr uint32_t kLevelTail = 2048;          // t
inline constexpr uint32_t kPrefix = 32, kPictureStart = 64, kPictureEnd = 240;  // of the counts below
inline constexpr uint32_t kUsaDrawValue = 40, kOtherDrawValue = 56;

struct WadPart {
    std::vector<uint32_t> entries;
    Bytes bytes;  // padded to whole sectors when laid out
};

struct DiscSide {
    std::vector<std::pair<std::string, Bytes>> before;  // files before WAD.IN, in order
    std::vector<WadPart> wad;                           // pieces after the index, in order
    std::map<uint32_t, uint32_t> values;                // index words that are no offsets
    std::vector<std::pair<std::string, Bytes>> after;   // files after WAD.IN
    uint32_t spare_sectors = 3;                         // after the last file
    Bytes index_over;                                   // written over the built index's start

    // Set by build(): first sector of each file, and of each piece in WAD.IN.
    std::map<std::string, uint32_t> first;
    std::vector<uint32_t> piece_first;
    std::string iso;

    Bytes* file(const std::string& name);  // in before or after
    WadPart* piece(uint32_t entry);         // the one holding the entry
    void build();
};

// A level piece: header counts c1-c5 = 4, 16, 2, 8, 4 (pictures 64-240 of the variable part,
// their table 0-32), `seed` patterns elsewhere, and header bytes 320-327 of its own.
Bytes level_piece(uint8_t seed, uint32_t variable = kLevelVariable, uint32_t tail = kLevelTail);

// The merged disc served as a disc, so that the ISO reader reads it back.
class MergedImage : public vantorque::DiscImage {
public:
    explicit MergedImage(const vantorque::MergedDisc& disc) : disc_(disc) {}
    bool read(uint32_t sector, uint8_t* buffer) override { return disc_.read_sector(sector, buffer); }
    uint32_t sector_count() const override { return disc_.total_sectors; }

private:
    const vantorque::MergedDisc& disc_;
};

struct DiscPair {
    // 0 French, 1 German, 2 Japanese.
    explicit DiscPair(size_t edition = 0);

    const vantorque::LanguageEdition& edition;
    DiscSide usa, other;
    std::unique_ptr<MemoryDisc> usa_disc, other_disc;

    Bytes& usa_exe() { return *usa.file("SLUS_099.21"); }
    Bytes& other_exe() { return *other.file(std::string(edition.boot_file)); }
    // Builds both images.
    void build();
};

}  // namespace language_test
