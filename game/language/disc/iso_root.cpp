#include "game/language/disc/iso_root.h"

#include <algorithm>

#include "game/language/disc/le_bytes.h"

namespace vantorque {
namespace {

constexpr uint32_t kDescriptorSector = 16;
constexpr uint32_t kLargestRoot = 32768;
constexpr uint32_t kLargestSize = 4294965248u;  // its sector count still fits 2097151

uint64_t round_up(uint64_t n) { return (n + kUserSectorBytes - 1) / kUserSectorBytes * kUserSectorBytes; }

// The record's name as the map keys it: cut at its version, upper-cased byte by byte.
std::string key_of(const uint8_t* name, uint32_t length) {
    std::string key(reinterpret_cast<const char*>(name), length);
    key = key.substr(0, key.find(';'));
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return key;
}

// One record at p of a directory of length `length`; false refuses the directory.
bool take_record(RootDirectory& dir, uint32_t p, uint32_t n, uint32_t length, uint32_t disc_sectors) {
    const uint8_t* r = dir.records.data() + p;
    if (n < 34 || p + n > length) return false;
    const uint32_t m = r[32];
    if (33 + m > n) return false;
    if (r[25] & 0x02) return true;  // subdirectories are not entered
    if (m == 1 && (r[33] == 0x00 || r[33] == 0x01)) return true;  // self and parent
    const uint32_t size = le32(r + 10);
    const uint32_t first = le32(r + 2);
    if (size > kLargestSize) return false;
    const uint32_t count = (size + kUserSectorBytes - 1) / kUserSectorBytes;
    // In 64 bits: a first sector near 2^32 would wrap a 32-bit sum back under the count.
    if (uint64_t(first) + count > disc_sectors) return false;
    dir.files[key_of(r + 33, m)] = DirEntry{first, count, size, p};
    return true;
}

}  // namespace

bool read_disc_bytes(DiscImage& image, uint32_t first, uint64_t length, std::vector<uint8_t>& out) {
    out.clear();
    // A length beyond what the disc holds fails at its last sector: room for that is enough.
    const uint32_t count = image.sector_count();
    const uint64_t held = count > first ? uint64_t(count - first) * kUserSectorBytes : 0;
    out.reserve(std::min(length, held) + kUserSectorBytes);
    uint8_t buffer[kRawSectorBytes] = {};
    for (uint64_t sector = first; out.size() < length; ++sector) {
        if (sector > UINT32_MAX || !image.read(static_cast<uint32_t>(sector), buffer)) return false;
        out.insert(out.end(), buffer + kUserDataOffset, buffer + kUserDataOffset + kUserSectorBytes);
    }
    out.resize(length);
    return true;
}

bool read_root_directory(DiscImage& image, RootDirectory& out) {
    out = RootDirectory{};
    if (!read_disc_bytes(image, kDescriptorSector, kUserSectorBytes, out.descriptor)) return false;
    const uint8_t* d = out.descriptor.data();
    if (!std::equal(d + 1, d + 6, "CD001")) return false;
    out.root_sector = le32(d + 158);
    const uint32_t length = le32(d + 166);
    if (length < 1 || length > kLargestRoot) return false;
    if (!read_disc_bytes(image, out.root_sector, round_up(length), out.records)) return false;
    const uint32_t disc_sectors = image.sector_count();
    for (uint32_t p = 0; p < length;) {
        const uint32_t n = out.records[p];
        if (n == 0) {
            p = p / kUserSectorBytes * kUserSectorBytes + kUserSectorBytes;
            continue;
        }
        if (!take_record(out, p, n, length, disc_sectors)) return false;
        p += n;
    }
    return out.files.count("WAD.IN") != 0;
}

}  // namespace vantorque
