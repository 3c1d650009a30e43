// The hunk map. Compressed: a 16-byte header (map bytes, first hunk's offset, CRC-16 of the
// decoded map, bit widths of lengths, copies and parent offsets), then a Huffman table and
// one code per hunk (with run-length codes), then each hunk's fields. Uncompressed: a
// 32-bit offset in hunks per hunk, 0 for a hunk of zeros.
#include <algorithm>

#include "devices/disc/chd/chd_bits.h"
#include "devices/disc/chd/chd_file.h"
#include "devices/disc/chd/chd_huffman.h"

namespace chd {
namespace {

// Most hunks one bit of a compressed map can stand for: a run of 274 hunks takes three
// codes of at least one bit each.
constexpr uint64_t kHunksPerMapBit = 92;

void put_be(uint8_t* p, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i, v >>= 8) p[i] = uint8_t(v);
}

}  // namespace

Error File::read_map() {
    const Error e = compressors_[0] == kCodecNone ? read_uncompressed_map() : read_compressed_map();
    if (e != Error::none) return e;
    uint32_t longest = 0;
    for (const MapEntry& m : map_)
        if (m.kind < kUncompressed) longest = std::max(longest, m.length);
    packed_.resize(longest);
    return Error::none;
}

Error File::read_uncompressed_map() {
    if ((file_bytes_ - map_offset_) / 4 < hunk_count_) return Error::bad_map;
    std::vector<uint8_t> raw(size_t(hunk_count_) * 4);
    if (!source_->read(map_offset_, raw.data(), raw.size())) return Error::bad_map;
    map_.resize(size_t(hunk_count_));
    for (size_t h = 0; h < map_.size(); ++h) {
        const uint64_t offset = uint64_t(be32(&raw[h * 4])) * hunk_bytes_;
        MapEntry& m = map_[h];
        if (offset == 0) {
            m.kind = kZeros;
            continue;
        }
        if (offset > file_bytes_ || file_bytes_ - offset < hunk_bytes_) return Error::bad_map;
        m.kind = kUncompressed;
        m.offset = offset;
        m.length = hunk_bytes_;
    }
    return Error::none;
}

Error File::read_compressed_map() {
    uint8_t h[kMapHeaderBytes];
    if (file_bytes_ - map_offset_ < kMapHeaderBytes || !source_->read(map_offset_, h, sizeof h)) return Error::bad_map;
    const uint32_t map_bytes = be32(h);
    uint64_t next = be48(h + 4);
    const uint16_t map_crc = be16(h + 10);
    const int length_bits = h[12], self_bits = h[13];
    if (file_bytes_ - map_offset_ - kMapHeaderBytes < map_bytes || next > file_bytes_ || length_bits > 32 ||
        self_bits > 32 || hunk_count_ > uint64_t(map_bytes) * 8 * kHunksPerMapBit)
        return Error::bad_map;
    std::vector<uint8_t> packed(map_bytes);
    if (!source_->read(map_offset_ + kMapHeaderBytes, packed.data(), packed.size())) return Error::bad_map;
    BitReader bits(packed.data(), packed.size());
    HuffmanDecoder codes(kMapCodes, kMapCodeBits);
    if (!codes.import_rle(bits)) return Error::bad_map;

    // The kinds first, runs spelled out.
    map_.resize(size_t(hunk_count_));
    uint8_t last = kCompressed0;
    for (size_t i = 0; i < map_.size();) {
        const int code = codes.decode(bits);
        if (code < 0 || bits.overrun()) return Error::bad_map;
        uint64_t run = 1;
        if (code == kRleSmall || code == kRleLarge) {
            const int a = codes.decode(bits);
            const int b = code == kRleLarge ? codes.decode(bits) : 0;
            if (a < 0 || b < 0) return Error::bad_map;
            run = code == kRleSmall ? 3 + uint64_t(a) : 3 + 16 + (uint64_t(a) << 4) + uint64_t(b);
        } else {
            last = uint8_t(code);
        }
        if (bits.overrun()) return Error::bad_map;
        for (uint64_t n = 0; n < run && i < map_.size(); ++n) map_[i++].kind = last;
    }

    // Then each hunk's fields; the CRC covers the map in its 12-byte form.
    uint16_t crc = 0xFFFF;
    uint64_t last_self = 0;
    for (size_t i = 0; i < map_.size(); ++i) {
        MapEntry& m = map_[i];
        switch (m.kind) {
        case kCompressed0:
        case kCompressed0 + 1:
        case kCompressed0 + 2:
        case kCompressed0 + 3:
        case kUncompressed:
            if (m.kind < kUncompressed && !codecs_[m.kind]) return Error::unknown_codec;
            m.length = m.kind == kUncompressed ? hunk_bytes_ : bits.read(length_bits);
            m.offset = next;
            m.crc = uint16_t(bits.read(16));
            m.checked = 1;
            // A compressed length has 24 bits in the map's stored form.
            if ((m.kind < kUncompressed && m.length >= 1u << 24) || file_bytes_ - next < m.length)
                return Error::bad_map;
            next += m.length;
            break;
        case kSelf: m.offset = last_self = bits.read(self_bits); break;
        case kSelf1: ++last_self; [[fallthrough]];
        case kSelf0:
            m.kind = kSelf;
            m.offset = last_self;
            break;
        case kParent:
        case kParentSelf:
        case kParent0:
        case kParent1: return Error::has_parent;
        default: return Error::bad_map;
        }
        if (m.kind == kSelf && m.offset >= i) return Error::bad_map;  // a copy names an earlier hunk
        uint8_t raw[kMapEntryBytes];
        raw[0] = m.kind;
        put_be(raw + 1, m.length, 3);
        put_be(raw + 4, m.offset, 6);
        put_be(raw + 10, m.crc, 2);
        crc = crc16(raw, sizeof raw, crc);
    }
    if (bits.overrun()) return Error::bad_map;
    return crc == map_crc ? Error::none : Error::map_crc;
}

}  // namespace chd
