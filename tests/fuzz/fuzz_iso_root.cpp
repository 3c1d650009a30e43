// Fuzz entry of the language discs' root directory reader: the bytes are the user data of
// sector 16 on (the volume descriptor, then whatever the root and WAD.IN's index point at)
// of a disc of at least 256 sectors. A root that is read must describe only files inside
// the disc and records inside the directory, and the pieces of WAD.IN must lie inside it,
// ascending, each at an offset its entries hold.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/language/disc/iso_root.h"
#include "game/language/disc/le_bytes.h"
#include "game/language/disc/wad_in.h"

namespace {

class FuzzDisc : public vantorque::DiscImage {
public:
    FuzzDisc(const uint8_t* data, size_t size) : data_(data), size_(size) {
        count_ = uint32_t(std::max<size_t>(256, 16 + (size + 2047) / 2048));
    }
    bool read(uint32_t sector, uint8_t* buffer) override {
        if (sector >= count_) return false;
        std::memset(buffer, 0, vantorque::kRawSectorBytes);
        const size_t at = (size_t(sector) - 16) * 2048;
        if (sector >= 16 && at < size_)
            std::memcpy(buffer + vantorque::kUserDataOffset, data_ + at, std::min<size_t>(2048, size_ - at));
        return true;
    }
    uint32_t sector_count() const override { return count_; }

private:
    const uint8_t* data_;
    size_t size_;
    uint32_t count_;
};

bool root_is_sound(const vantorque::RootDirectory& root, uint32_t disc_sectors) {
    const uint32_t length = vantorque::le32(root.descriptor.data() + 166);
    if (root.records.size() != (length + 2047) / 2048 * 2048) return false;
    for (const auto& [name, e] : root.files) {
        if (uint64_t(e.first_sector) + e.sector_count > disc_sectors) return false;
        if (e.sector_count != (uint64_t(e.size) + 2047) / 2048 || e.record_offset + 34 > length) return false;
        if (std::any_of(name.begin(), name.end(), [](char c) { return c == ';' || (c >= 'a' && c <= 'z'); }))
            return false;
    }
    return root.files.count("WAD.IN") == 1;
}

bool pieces_are_sound(const std::vector<uint32_t>& words, uint32_t size) {
    uint32_t last_end = 0;
    for (const vantorque::WadPiece& p : vantorque::cut_wad_in(words, size)) {
        if (last_end != 0 && p.start != last_end) return false;  // each piece ends where the next starts
        if (p.start < 30720 || p.start % 2048 != 0 || p.end <= p.start || p.end > size) return false;
        if (p.entries.empty() || !std::is_sorted(p.entries.begin(), p.entries.end())) return false;
        for (uint32_t entry : p.entries)
            if (entry >= 405 || words[entry] != p.start) return false;
        last_end = p.end;
    }
    return true;
}

}  // namespace

bool fuzz_iso_root(const uint8_t* data, size_t size) {
    FuzzDisc disc(data, size);
    vantorque::RootDirectory root;
    if (!vantorque::read_root_directory(disc, root)) return true;
    if (!root_is_sound(root, disc.sector_count())) return false;
    const vantorque::DirEntry& wad = root.files.at("WAD.IN");
    if (wad.sector_count == 0) return true;  // an empty file: no index to read
    std::vector<uint8_t> index;
    if (!vantorque::read_disc_bytes(disc, wad.first_sector, 1620, index)) return false;
    std::vector<uint32_t> words(405);
    for (size_t i = 0; i < words.size(); ++i) words[i] = vantorque::le32(index.data() + 4 * i);
    return pieces_are_sound(words, wad.sector_count * 2048);
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_iso_root(data, size)) __builtin_trap();
    return 0;
}
#endif
