// ISO 9660 images built in memory for the language-disc tests: the primary descriptor at
// sector 16, one root directory whose records point at chosen extents, and files placed
// there. The image is served as a DiscImage of Mode 2 Form 1 sectors, or written as
// BIN/CUE with the same sectors.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "game/language/disc/disc_image.h"
#include "temp_dir.h"

namespace language_test {

class IsoBuilder {
public:
    // An image of `sectors` sectors with its root directory at sector 18.
    explicit IsoBuilder(uint32_t sectors = 64);

    // The file's bytes from sector `first` on and its record under the recorded name
    // (say "wad.in;1").
    IsoBuilder& file(const std::string& name, uint32_t first, const std::string& bytes);
    // A record only, with any extent and size.
    IsoBuilder& record(const std::string& name, uint32_t first, uint32_t size, bool directory = false);
    // A record of exactly these bytes (its first byte is its length).
    IsoBuilder& raw_record(const std::string& bytes);
    // A zero length byte here, then `filler` in the rest of this sector of the root: the
    // next record starts the next sector.
    IsoBuilder& end_sector(const std::string& filler = "");

    IsoBuilder& root_at(uint32_t sector);
    // The root's data length as the descriptor records it (else its records' length).
    IsoBuilder& root_length(uint32_t length);
    // Bytes 1-5 of the descriptor (else "CD001").
    IsoBuilder& identifier(const std::string& id);

    // The image's 2048-byte sectors, sectors * 2048 bytes.
    std::string iso() const;
    // The root directory's records as laid out (self and parent first; iso() sets the self
    // record's extent and length).
    const std::string& directory() const { return dir_; }

private:
    void append(const std::string& record);

    uint32_t sectors_;
    uint32_t root_sector_ = 18;
    int64_t root_length_ = -1;
    std::string identifier_ = "CD001";
    std::string dir_;
    std::vector<std::pair<uint32_t, std::string>> files_;
};

// One directory record as ISO 9660 lays it out.
std::string dir_record(const std::string& name, uint32_t first, uint32_t size, bool directory);

// The image as a disc of raw sectors; sectors in `unreadable` fail to read. A disc may
// claim more sectors than the image holds (those past it fail to read).
class MemoryDisc : public vantorque::DiscImage {
public:
    explicit MemoryDisc(const std::string& iso, uint32_t claimed_sectors = 0);
    bool read(uint32_t sector, uint8_t* buffer) override;
    uint32_t sector_count() const override { return count_; }

    std::set<uint32_t> unreadable;
    std::vector<uint32_t> reads;  // every sector asked for, in order

private:
    std::string raw_;
    uint32_t count_;
};

// The image's sectors as disc.bin with disc.cue in dir; the cue's path.
std::string write_bin_cue(const vt_test::TempDir& dir, const std::string& iso);

// Bytes that differ from sector to sector and with the seed, so that any byte out of
// place shows.
std::string pattern(size_t length, uint8_t seed);

}  // namespace language_test
