// The verified-media loader's fuzz entry over its seeds and over mutations of an N64 ROM
// and of a raw Mode-2 disc with its volume descriptor.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cd_sector.h"
#include "fuzz_corpus.h"

// Drives the media loader's fuzz entry over the stored seeds, then over 300 mutations of a small
// ROM and a small disc. The entry returns true when each load either succeeded whole or failed
// cleanly, so a false result is a failure whatever the bytes were.
bool fuzz_mod_media(const uint8_t* data, size_t size);

namespace {

std::vector<uint8_t> raw_disc() {
    std::string iso(17 * 2048, '\0');
    char* pvd = iso.data() + 16 * 2048;
    pvd[0] = 1;
    iso.replace(16 * 2048 + 1, 5, "CD001");
    pvd[6] = 1;
    // ISO 9660 stores the volume size twice, little-endian here and big-endian in the next four
    // bytes; both say 17 sectors.
    vt_test::put_le32(reinterpret_cast<uint8_t*>(pvd + 80), 17);
    for (int i = 0; i < 4; ++i) pvd[84 + i] = char(i == 3 ? 17 : 0);
    pvd[129] = 8;
    pvd[130] = 8;
    const std::string bin = vt_test::wrap_mode2_form1(iso);
    return {bin.begin(), bin.end()};
}

TEST(ModMediaFuzz, SeedsAndMutationsLoadWholeOrNotAtAll) {
    const auto seeds = vt_test::fuzz_corpus("mod_media");
    ASSERT_FALSE(seeds.empty());
    for (const auto& [name, bytes] : seeds) EXPECT_TRUE(fuzz_mod_media(bytes.data(), bytes.size())) << name;
    std::vector<uint8_t> rom(64, 0x5A);
    rom[0] = 0x80, rom[1] = 0x37, rom[2] = 0x12, rom[3] = 0x40;
    const std::vector<uint8_t> disc = raw_disc();
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> b = round % 2 ? disc : rom;
        // The XOR value lies between 1 and 255, so the byte really changes.
        if (round % 3 == 0) b[rng() % b.size()] ^= uint8_t(1 + rng() % 255);
        else if (round % 3 == 1) b.resize(rng() % b.size());
        else b[(round % 2 ? 16 * 2352 + 24 : 0) + rng() % 8] = uint8_t(rng());
        ASSERT_TRUE(fuzz_mod_media(b.data(), b.size())) << "round " << round;
    }
}

}  // namespace
