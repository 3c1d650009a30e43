/*
 * Builds a complete CHD file in one string: a zeroed header, the metadata chain, the hunks and
 * finally the map, with header fields filled in as their offsets become known. The small helpers
 * turn test data into the HunkSpec and MetaSpec values that write_chd lays out. Kinds, CRCs and
 * stored bytes are taken from the spec without checking, so a test can also describe a file whose
 * parts disagree.
 */
#include "chd_writer.h"

#include <zlib.h>
#include <zstd.h>

#include <cstring>
#include <stdexcept>

namespace chd_test {
namespace {

// Appends the low bytes of v, highest first: 0x1234 in 2 bytes adds 0x12, then 0x34. Higher bits
// are dropped.
void put_be(std::string& out, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += char(uint8_t(v >> (8 * i)));
}

// Overwrites bytes that must already exist, filling from the last one back while v shifts down.
void set_be(std::string& out, size_t at, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i, v >>= 8) out[at + size_t(i)] = char(uint8_t(v));
}

// Packs values highest bit first, starting a new byte every 8 bits. put(4, 4) then put(1, 4) gives
// 0100 0001, or 0x41. Unused bits of the last byte stay zero.
class BitWriter {
public:
    void put(uint64_t v, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (used_ % 8 == 0) bytes_ += '\0';
            if ((v >> i) & 1) bytes_.back() = char(uint8_t(bytes_.back()) | 0x80 >> (used_ % 8));
            ++used_;
        }
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
    uint64_t used_ = 0;
};

uint16_t crc_of(const std::string& data) {
    return chd::crc16(reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

}  // namespace

std::string write_chd(const ChdSpec& spec) {
    std::string out(chd::kHeaderBytes, '\0');
    std::memcpy(out.data(), chd::kMagic, sizeof chd::kMagic);
    set_be(out, chd::kOffLength, chd::kHeaderBytes, 4);
    set_be(out, chd::kOffVersion, spec.version, 4);
    // Four zero compressors are what tells a reader that the map is the uncompressed one.
    for (int i = 0; i < 4; ++i)
        set_be(out, chd::kOffCompressors + 4 * size_t(i), spec.uncompressed_map ? 0 : spec.compressors[i], 4);
    const uint64_t logical = spec.logical_bytes ? spec.logical_bytes : uint64_t(spec.hunks.size()) * spec.hunk_bytes;
    set_be(out, chd::kOffLogicalBytes, logical, 8);
    set_be(out, chd::kOffHunkBytes, spec.hunk_bytes, 4);
    set_be(out, chd::kOffUnitBytes, 2448, 4);

    if (!spec.metadata.empty()) set_be(out, chd::kOffMetaOffset, out.size(), 8);
    for (size_t i = 0; i < spec.metadata.size(); ++i) {
        const MetaSpec& m = spec.metadata[i];
        // Worked out before this record is appended, so it is the current end plus the record's
        // full size. The last record gets 0, which ends the chain.
        const uint64_t next = i + 1 < spec.metadata.size() ? out.size() + chd::kMetaHeaderBytes + m.data.size() : 0;
        put_be(out, m.tag, 4);
        put_be(out, 0x01, 1);
        put_be(out, m.data.size(), 3);
        put_be(out, next, 8);
        out += m.data;
    }

    // Uncompressed maps count in hunks: the hunks start on a hunk boundary.
    if (spec.uncompressed_map) out.resize((out.size() + spec.hunk_bytes - 1) / spec.hunk_bytes * spec.hunk_bytes, '\0');
    const uint64_t first = out.size();
    // A hunk with no stored bytes takes no room, so its offset equals that of the hunk after it.
    std::vector<uint64_t> at;
    for (const HunkSpec& h : spec.hunks) {
        at.push_back(out.size());
        out += h.stored;
    }
    set_be(out, chd::kOffMapOffset, out.size(), 8);
    // Entries are offsets divided by the hunk size: with 9792-byte hunks, offset 19584 becomes 2.
    // This needs stored hunks of exactly hunk_bytes. The header fills the start of the file, so a
    // stored hunk never gets entry 0, which is left for empty ones.
    if (spec.uncompressed_map) {
        for (size_t i = 0; i < spec.hunks.size(); ++i)
            put_be(out, spec.hunks[i].stored.empty() ? 0 : at[i] / spec.hunk_bytes, 4);
        return out;
    }

    // A code table of 16 four-bit codes (lengths run-length coded: 4 is written as is), one
    // code per hunk, then the fields; the CRC covers the map's 12-byte form.
    BitWriter bits;
    // With all 16 codes four bits long, canonical Huffman coding makes each code equal to its
    // symbol, which is why the kinds can be written directly below.
    for (int i = 0; i < chd::kMapCodes; ++i) bits.put(4, 4);
    for (const HunkSpec& h : spec.hunks) bits.put(h.kind, 4);
    // Never written to the file; it only feeds the CRC, so its fields must match what a reader
    // rebuilds from the bits.
    std::string raw;
    for (size_t i = 0; i < spec.hunks.size(); ++i) {
        const HunkSpec& h = spec.hunks[i];
        uint64_t length = 0, offset = h.field;
        if (h.kind < chd::kUncompressed) {
            length = h.stored.size();
            bits.put(length, 24);
            bits.put(h.crc, 16);
            // The offset is not in the bits: a reader gets it by adding up lengths from the first
            // hunk's offset.
            offset = at[i];
        } else if (h.kind == chd::kUncompressed) {
            length = spec.hunk_bytes;
            bits.put(h.crc, 16);
            offset = at[i];
        } else if (h.kind == chd::kSelf || h.kind == chd::kParent) {
            bits.put(h.field, 32);
        }
        put_be(raw, h.kind, 1);
        put_be(raw, length, 3);
        put_be(raw, offset, 6);
        put_be(raw, h.kind <= chd::kUncompressed ? h.crc : 0, 2);
    }
    // Counts the packed bits alone, without the 16-byte map header begun here. The three widths
    // below must match those used in the put calls above.
    put_be(out, bits.bytes().size(), 4);
    put_be(out, first, 6);
    put_be(out, crc_of(raw), 2);
    out += char(24);  // bits of a length
    out += char(32);  // bits of a copied hunk's number
    out += char(32);  // bits of a parent's unit
    out += '\0';
    return out + bits.bytes();
}

HunkSpec uncompressed_hunk(const std::string& data) { return {chd::kUncompressed, data, 0, crc_of(data)}; }

// The CRC is taken from data, not from stored, so a test can pair a hunk with bytes that
// decompress to something else.
HunkSpec compressed_hunk(const std::string& data, const std::string& stored, int slot) {
    return {uint8_t(chd::kCompressed0 + slot), stored, 0, crc_of(data)};
}

std::string zstd_bytes(const std::string& data) {
    std::string out(ZSTD_compressBound(data.size()), '\0');
    const size_t n = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3);
    if (ZSTD_isError(n)) throw std::runtime_error("zstd failed");
    out.resize(n);
    return out;
}

std::string deflate_bytes(const std::string& data) {
    z_stream z{};
    // Negative window bits select raw deflate, without zlib's header and checksum. The buffer is
    // sized by deflateBound so that one Z_FINISH call can complete.
    if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("zlib");
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

std::string cd_zstd_hunk(const std::string& frames, const std::vector<bool>& rebuilt, bool zstd_subcode) {
    const size_t count = frames.size() / 2448;
    std::string sectors, subcodes, bitmap((count + 7) / 8, '\0');
    for (size_t f = 0; f < count; ++f) {
        std::string sector = frames.substr(f * 2448, 2352);
        // The flag list may be shorter than the hunk; frames beyond it are kept whole. Frame 3
        // sets bit 3 of the first bitmap byte, 0x08.
        if (f < rebuilt.size() && rebuilt[f]) {
            bitmap[f / 8] = char(uint8_t(bitmap[f / 8]) | 1 << (f % 8));
            std::memset(sector.data(), 0, 12);          // sync
            std::memset(sector.data() + 2076, 0, 276);  // P and Q parity
        }
        sectors += sector;
        subcodes += frames.substr(f * 2448 + 2352, 96);
    }
    const std::string base = zstd_bytes(sectors);
    std::string out = bitmap;
    // The width depends on the uncompressed size with subcode: 8 frames are 19584 bytes and take 2
    // bytes, 27 frames are 66096 and take 3.
    put_be(out, base.size(), frames.size() < 65536 ? 2 : 3);
    return out + base + (zstd_subcode ? zstd_bytes(subcodes) : deflate_bytes(subcodes));
}

// The closing NUL is part of the data and so counts in the record's length.
MetaSpec cht2(int track, const std::string& type, int frames, int pregap, const std::string& pgtype) {
    return {chd::make_tag('C', 'H', 'T', '2'),
            "TRACK:" + std::to_string(track) + " TYPE:" + type + " SUBTYPE:NONE FRAMES:" + std::to_string(frames) +
                " PREGAP:" + std::to_string(pregap) + " PGTYPE:" + pgtype + " PGSUB:NONE POSTGAP:0" + '\0'};
}

MetaSpec chtr(int track, const std::string& type, int frames) {
    return {chd::make_tag('C', 'H', 'T', 'R'), "TRACK:" + std::to_string(track) + " TYPE:" + type +
                                                   " SUBTYPE:NONE FRAMES:" + std::to_string(frames) + '\0'};
}

}  // namespace chd_test
