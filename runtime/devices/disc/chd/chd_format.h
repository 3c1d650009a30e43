/* The CHD v5 container's fixed layout: the header, the compressor tags, the hunk map's entry
 * kinds, the metadata entries; big-endian numbers and the CRC-16 of maps and hunks. */
#ifndef MORVELANT_DEVICES_CHD_FORMAT_H
#define MORVELANT_DEVICES_CHD_FORMAT_H
#include <cstddef>
#include <cstdint>

namespace chd {

constexpr uint32_t make_tag(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint32_t(uint8_t(d));
}

// Header, all numbers big-endian.
constexpr size_t kHeaderBytes = 124;
constexpr char kMagic[8] = {'M', 'C', 'o', 'm', 'p', 'r', 'H', 'D'};
constexpr size_t kOffLength = 8, kOffVersion = 12, kOffCompressors = 16, kOffLogicalBytes = 32;
constexpr size_t kOffMapOffset = 40, kOffMetaOffset = 48, kOffHunkBytes = 56, kOffUnitBytes = 60;
constexpr size_t kOffParentSha1 = 104;
constexpr uint32_t kVersion = 5;
constexpr int kCompressorSlots = 4;

// Compressor tags; 0 leaves a slot empty, and an empty first slot means an uncompressed map.
constexpr uint32_t kCodecNone = 0;
constexpr uint32_t kCodecZlib = make_tag('z', 'l', 'i', 'b');
constexpr uint32_t kCodecLzma = make_tag('l', 'z', 'm', 'a');
constexpr uint32_t kCodecHuff = make_tag('h', 'u', 'f', 'f');
constexpr uint32_t kCodecFlac = make_tag('f', 'l', 'a', 'c');
constexpr uint32_t kCodecZstd = make_tag('z', 's', 't', 'd');
constexpr uint32_t kCodecCdZlib = make_tag('c', 'd', 'z', 'l');
constexpr uint32_t kCodecCdLzma = make_tag('c', 'd', 'l', 'z');
constexpr uint32_t kCodecCdZstd = make_tag('c', 'd', 'z', 's');
constexpr uint32_t kCodecCdFlac = make_tag('c', 'd', 'f', 'l');

// The compressed map: a 16-byte header, then Huffman-coded entry kinds and their fields.
constexpr size_t kMapHeaderBytes = 16;
constexpr size_t kMapEntryBytes = 12;  // kind, 24-bit length, 48-bit offset, CRC-16
constexpr int kMapCodes = 16;
constexpr int kMapCodeBits = 8;
enum MapKind : uint8_t {
    kCompressed0 = 0,  // through kCompressed0 + 3: compressed with the codec in that slot
    kUncompressed = 4,
    kSelf = 5,      // a copy of an earlier hunk
    kParent = 6,    // a hunk of the parent file
    kRleSmall = 7,  // the previous kind again, 3 + a 4-bit count times
    kRleLarge = 8,  // the previous kind again, 19 + an 8-bit count times
    kSelf0 = 9,     // a copy of the same hunk as the last copy
    kSelf1 = 10,    // a copy of the hunk after it
    kParentSelf = 11,
    kParent0 = 12,
    kParent1 = 13,
};

// Metadata entries form a chain from the header's metadata offset.
constexpr size_t kMetaHeaderBytes = 16;  // tag, flags, 24-bit length, next entry's offset

inline uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t be24(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }
inline uint32_t be32(const uint8_t* p) { return uint32_t(be16(p)) << 16 | be16(p + 2); }
inline uint64_t be48(const uint8_t* p) { return uint64_t(be16(p)) << 32 | be32(p + 2); }
inline uint64_t be64(const uint8_t* p) { return uint64_t(be32(p)) << 32 | be32(p + 4); }

// CRC-16 with the CCITT polynomial 0x1021, register preset to 0xFFFF, not reflected.
uint16_t crc16(const uint8_t* data, size_t length, uint16_t crc = 0xFFFF);

}  // namespace chd
#endif
