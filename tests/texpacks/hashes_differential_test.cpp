// Seeded random uploads and writes of every size and place, wrapping ones among them,
// against a brute-force map of the upload and texel each VRAM texel shows. The query is
// sampled after every step; every few hundred steps the whole tracking is painted and
// compared, its index checked, and it goes on from a snapshot of itself.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <random>
#include <unordered_map>
#include <vector>

#include "texpacks/tracking_snapshot.h"
#include "vram_map.h"

namespace {

using namespace texpack_test;

// Mostly small, now and then large, rarely beyond `limit`.
uint32_t random_size(std::mt19937& rng, uint32_t limit) {
    const uint32_t pick = rng() % 100;
    if (pick < 80) return 1 + rng() % 32;
    if (pick < 97) return 1 + rng() % 256;
    return 1 + rng() % limit;
}

std::unique_ptr<HashesPack> through_snapshot(const HashesPack& pack) {
    uint8_t* bytes = nullptr;
    size_t size = 0;
    EXPECT_EQ(texpack_save_tracking(&pack, &bytes, &size), 1);
    auto copy = empty_pack();
    EXPECT_EQ(texpack_restore_tracking(copy.get(), bytes, size), 1);
    std::free(bytes);
    return copy;
}

TEST(HashesTracking, RandomUploadsAndWritesAgreeWithABruteForceMap) {
    std::mt19937 rng(0x96);
    auto pack = empty_pack();
    VramMap map;
    std::unordered_map<uint64_t, std::array<uint32_t, 3>> made;  // serial: hash, width, height
    std::vector<uint16_t> texels;
    int shown_samples = 0;
    for (int step = 1; step <= 6000; ++step) {
        const uint32_t x = rng() % 2048, y = rng() % 1024;
        if (rng() % 100 < 55) {
            const uint32_t w = random_size(rng, 1024), h = random_size(rng, 512);
            texels.resize(size_t(w) * h);
            for (uint16_t& t : texels) t = uint16_t(rng());
            uint32_t hash = 0;
            ASSERT_EQ(texpack_track_upload(pack.get(), x, y, w, h, texels.data(), texels.size(), &hash), 1);
            ASSERT_EQ(hash, reference_crc(texels));
            const uint64_t serial = pack->tracking.next_serial - 1;
            made[serial] = {hash, w, h};
            map.put(x, y, w, h, serial);
        } else {
            const uint32_t w = random_size(rng, 1100), h = random_size(rng, 600);
            texpack_track_vram_write(pack.get(), x, y, w, h);
            if (w <= TEXPACK_VRAM_WIDTH && h <= TEXPACK_VRAM_HEIGHT) map.put(x, y, w, h, 0);
        }
        for (int sample = 0; sample < 6; ++sample) {
            const uint32_t tx = rng() % TEXPACK_VRAM_WIDTH, ty = rng() % TEXPACK_VRAM_HEIGHT;
            const uint32_t t = VramMap::at(tx, ty);
            Shown shown;
            const int count = shown_at(*pack, tx, ty, &shown);
            if (map.serial[t] == 0) {
                ASSERT_EQ(count, 0) << "step " << step << " at " << tx << "," << ty;
                continue;
            }
            ASSERT_EQ(count, 1) << "step " << step << " at " << tx << "," << ty;
            ++shown_samples;
            ASSERT_EQ(shown.serial, map.serial[t]) << "step " << step;
            const auto& upload = made.at(shown.serial);
            EXPECT_EQ(shown.hash, upload[0]);
            EXPECT_EQ(shown.w, upload[1]);
            EXPECT_EQ(shown.h, upload[2]);
            EXPECT_EQ(shown.src[0] + tx - shown.rect[0], map.src_x[t]) << "step " << step;
            EXPECT_EQ(shown.src[1] + ty - shown.rect[1], map.src_y[t]) << "step " << step;
            EXPECT_EQ(shown.in_pack, 0);
        }
        if (step % 500 == 0) {
            VramMap tracked;
            ASSERT_TRUE(paint(*pack, &tracked)) << "step " << step;
            ASSERT_EQ(first_difference(map, tracked), kVramTexels) << "step " << step;
            ASSERT_TRUE(index_is_consistent(*pack)) << "step " << step;
            pack = through_snapshot(*pack);
            ASSERT_TRUE(index_is_consistent(*pack)) << "step " << step;
        }
    }
    EXPECT_EQ(pack->tracking.limit_drops, 0u);
    // The samples met uploads often enough to mean something.
    EXPECT_GT(shown_samples, 6000);
}

}  // namespace
