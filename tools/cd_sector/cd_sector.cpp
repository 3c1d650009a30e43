/*
 * Builds raw 2352-byte sectors in a zeroed buffer: sync and header first, then the data, then the
 * EDC, and the ECC last. The image wrappers share one loop that cuts the input into 2048-byte
 * blocks and passes each to a sector builder with its index as the LBA.
 */
#include "cd_sector.h"

#include <array>
#include <cstring>

#include "devices/disc/cd_ecc.h"

namespace vt_test {
namespace {

// The EDC's CRC table (polynomial 0xD8018001, reflected).
struct EdcTable {
    std::array<uint32_t, 256> edc{};
    // Entry i is what eight single-bit steps, low bit first, make of the byte i, so edc_of can
    // take a whole byte per lookup.
    EdcTable() {
        for (unsigned i = 0; i < 256; ++i) {
            uint32_t e = i;
            for (int k = 0; k < 8; ++k) e = (e >> 1) ^ ((e & 1) ? 0xD8018001u : 0);
            edc[i] = e;
        }
    }
};
const EdcTable& edc_table() {
    static const EdcTable t;
    return t;
}

// Starts from 0 and has no final inversion, unlike the usual CRC-32.
uint32_t edc_of(const uint8_t* p, size_t n) {
    uint32_t e = 0;
    for (size_t i = 0; i < n; ++i) e = (e >> 8) ^ edc_table().edc[(e ^ p[i]) & 0xFF];
    return e;
}

// Two decimal digits, one per nibble: 59 becomes 0x59. The value must be below 100.
uint8_t bcd(unsigned v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }

void sync_and_header(uint8_t* s, uint32_t lba, uint8_t mode) {
    s[0] = 0x00;
    std::memset(s + 1, 0xFF, 10);
    s[11] = 0x00;
    // Disc time runs 150 sectors ahead of the LBA, at 75 sectors a second. LBA 16 gives 166, which
    // is 00:02:16.
    const uint32_t t = lba + 150;
    s[12] = bcd(t / 4500);
    s[13] = bcd(t / 75 % 60);
    s[14] = bcd(t % 75);
    s[15] = mode;
}

// A short last block is filled with zeros: 2049 bytes make two sectors. An empty image gives an
// empty result.
std::string wrap(const std::string& iso, std::string (*sector)(const std::string&, uint32_t)) {
    std::string out;
    const size_t count = (iso.size() + 2047) / 2048;
    out.reserve(count * 2352);
    for (size_t i = 0; i < count; ++i) {
        std::string user = iso.substr(i * 2048, 2048);
        user.resize(2048, '\0');
        out += sector(user, static_cast<uint32_t>(i));
    }
    return out;
}

}  // namespace

void put_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The copy below takes 2048 bytes whatever the string's length, so user must hold at least that
// many.
std::string mode2_form1_sector(const std::string& user, uint32_t lba, const Subheader& subheader) {
    uint8_t s[2352] = {};
    sync_and_header(s, lba, 2);
    const uint8_t sub[4] = {subheader.file, subheader.channel, subheader.submode, subheader.coding};
    std::memcpy(s + 16, sub, 4);
    std::memcpy(s + 20, sub, 4);
    std::memcpy(s + 24, user.data(), 2048);
    // Covers both subheader copies and the data, 8 + 2048 bytes. It must be stored before the ECC
    // is made, since the parity covers it too.
    put_le32(s + 2072, edc_of(s + 16, 2056));
    cd_ecc::generate_for_mode(s);
    return std::string(reinterpret_cast<char*>(s), sizeof s);
}

std::string mode1_sector(const std::string& user, uint32_t lba) {
    uint8_t s[2352] = {};
    sync_and_header(s, lba, 1);
    std::memcpy(s + 16, user.data(), 2048);
    // In Mode 1 the EDC starts at the sync: 16 + 2048 bytes.
    put_le32(s + 2064, edc_of(s, 2064));
    cd_ecc::generate(s);
    return std::string(reinterpret_cast<char*>(s), sizeof s);
}

std::string wrap_mode2_form1(const std::string& iso) {
    // The lambda supplies the default subheader, because a function pointer carries no default
    // arguments.
    return wrap(iso, [](const std::string& u, uint32_t lba) { return mode2_form1_sector(u, lba); });
}
std::string wrap_mode1(const std::string& iso) { return wrap(iso, mode1_sector); }

}  // namespace vt_test
