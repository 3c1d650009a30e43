// input.bin: a header of magic, record count and start cycle, then the frame records in
// the size of their version. Versions 1 to 4 are read for older capsules.
#include <cstring>

#include "game/capsule/files/capsule_files.h"
#include "game/capsule/files/le_bytes.h"

namespace vantorque::capsule {
namespace {

// Turns frame records into one byte blob and back. The encoder picks the version from the records'
// content, while the decoder reads the version from the blob and fills in what older records lack.
// put_record and get_record have to agree on every offset, and both on the size table. The decoder
// hands its results over only once the whole blob has passed.
constexpr size_t kHeader = 20;
// Indexed by version; entry 0 only fills the gap, since versions start at 1. Version 1 is
// 2+2+4+1+4+8 = 21 bytes, version 2 adds 4+1, and so on up to 43.
constexpr size_t kRecordSize[7] = {0, 21, 26, 27, 35, 39, 43};

void put_record(std::vector<uint8_t>& out, const FrameRecord& r, int version) {
    put16(out, r.pad0);
    put16(out, r.pad1);
    put32(out, r.write1_address);
    out.push_back(r.write1_value);
    put32(out, float_bits(r.first_pitch));
    put64(out, r.ram_hash);
    put32(out, r.write2_address);
    out.push_back(r.write2_value);
    out.push_back(r.event);
    put32(out, float_bits(r.fine_yaw));
    put32(out, uint32_t(r.interpolated));
    put32(out, float_bits(r.end_pitch));
    if (version >= 6) {
        put16(out, uint16_t(r.stick_low));
        put16(out, uint16_t(r.stick_high));
    }
}

FrameRecord get_record(const uint8_t* p, int version) {
    FrameRecord r;
    r.pad0 = get16(p);
    r.pad1 = get16(p + 2);
    r.write1_address = get32(p + 4);
    r.write1_value = p[8];
    r.first_pitch = bits_float(get32(p + 9));
    r.ram_hash = get64(p + 13);
    if (version >= 2) {
        r.write2_address = get32(p + 21);
        r.write2_value = p[25];
    }
    if (version >= 3) r.event = p[26];
    if (version >= 4) {
        r.fine_yaw = bits_float(get32(p + 27));
        r.interpolated = int32_t(get32(p + 31));
    }
    // Records before version 5 hold no end pitch, so the first pitch stands in for it.
    r.end_pitch = version >= 5 ? bits_float(get32(p + 35)) : r.first_pitch;
    if (version >= 6) {
        r.stick_low = int16_t(get16(p + 39));
        r.stick_high = int16_t(get16(p + 41));
    }
    return r;
}

// The mouse stick's halves are at most a unit circle of 2^15.
bool stick_ok(const FrameRecord& r) {
    // The circle test alone would let -32768 through when the other half is 0, as its square is
    // exactly 2^30.
    if (r.stick_low == -32768 || r.stick_high == -32768) return false;
    const int64_t lo = r.stick_low, hi = r.stick_high;
    return lo * lo + hi * hi <= (int64_t(1) << 30);
}

}  // namespace

std::vector<uint8_t> encode_input(const std::vector<FrameRecord>& frames, uint64_t start_cycle) {
    int version = 5;
    // One record with a stick value moves the whole file to version 6, since all records share one
    // size.
    for (const FrameRecord& r : frames)
        if (r.stick_low != 0 || r.stick_high != 0) version = 6;
    const char magic[8] = {'V', 'C', 'A', 'P', 'S', 'U', 'L', char('0' + version)};
    std::vector<uint8_t> out(magic, magic + 8);
    out.reserve(kHeader + frames.size() * kRecordSize[version]);
    put32(out, uint32_t(frames.size()));
    put64(out, start_cycle);
    for (const FrameRecord& r : frames) put_record(out, r, version);
    return out;
}

bool decode_input(std::span<const uint8_t> bytes, std::vector<FrameRecord>& records, uint64_t& start_cycle) {
    records.clear();
    start_cycle = 0;
    if (bytes.size() < kHeader || std::memcmp(bytes.data(), "VCAPSUL", 7) != 0) return false;
    const int version = bytes[7] - '0';
    if (version < 1 || version > 6) return false;
    // The count is widened before it is multiplied: a count that wraps 32 bits is no match.
    const uint64_t n = get32(bytes.data() + 8);
    // The exact match also bounds the reserve below by bytes really present: two version 5 records
    // need 20 + 2 * 39 = 98 bytes.
    if (uint64_t(bytes.size()) != kHeader + n * kRecordSize[version]) return false;
    std::vector<FrameRecord> out;
    out.reserve(size_t(n));
    for (uint64_t i = 0; i < n; ++i) {
        out.push_back(get_record(bytes.data() + kHeader + i * kRecordSize[version], version));
        if (version >= 6 && !stick_ok(out.back())) return false;
    }
    // Reached only when every record is good; on failure the caller keeps an empty list and a
    // start cycle of 0.
    records.swap(out);
    start_cycle = get64(bytes.data() + 12);
    return true;
}

}  // namespace vantorque::capsule
