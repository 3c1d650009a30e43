// The sky extension worker on pictures of the tests' own: the band found and its patch
// sizes, the synthesis repeatable and sized, the stored table, the seam against brute
// force, and the thread's hand-off and end.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <random>
#include <thread>

#include "game/sky/sky_worker.h"

namespace {

namespace sk = vantorque::sky;

// Index i is red i & 7, green i >> 3 (brightness 2 red + 4 green + blue = 4 (i >> 3) +
// 2 (i & 7)); the ground's index 250 has brightness 71. Row r of the picture is row(r, x).
constexpr uint8_t kGround = 250, kDark = 40;  // brightness 71 and 20
constexpr uint8_t kTexture[4] = {120, 121, 120, 113};  // 60, 62, 60, 58: rows of mean 60

sk::SkyJob picture(int width, int height, const std::function<uint8_t(int, int)>& row, int rows_above = 24) {
    sk::SkyJob j;
    j.identity = 0x1234567u;
    j.width = width, j.height = height, j.rows_above = rows_above;
    for (int i = 0; i < 256; ++i) j.palette[i] = uint16_t((i & 7) | (i >> 3) << 5);
    j.palette[kGround] = uint16_t(17 << 5 | 3 << 10);
    j.pixels.resize(size_t(width) * size_t(height));
    for (int r = 0; r < height; ++r)
        for (int x = 0; x < width; ++x) j.pixels[size_t(r) * size_t(width) + size_t(x)] = row(r, x);
    return j;
}

// Dark rows above, then `band` rows of the textured sky (brightness 60), then the ground
// (71, just outside the band's tolerance of 10).
sk::SkyJob banded(int top, int band, int width = 256) {
    return picture(width, 60, [=](int r, int x) -> uint8_t {
        if (r < top) return kDark;
        if (r < top + band) return kTexture[(x + r) % 4];
        return kGround;
    });
}

bool from_band(uint8_t p) { return p == 113 || p == 120 || p == 121; }

TEST(SkyWorker, TheBandGivesThePatchSizes) {
    struct Case {
        int top, band;
        sk::SkyBand want;
    } cases[] = {{0, 12, {0, 12, 8, 3, 5}}, {0, 20, {0, 20, 16, 6, 10}}, {0, 30, {0, 30, 16, 6, 10}},
                 {4, 12, {4, 12, 8, 3, 5}}};
    for (const Case& k : cases) {
        const sk::SkyBand b = sk::sky_band(banded(k.top, k.band));
        EXPECT_EQ(b.row, k.want.row) << k.top << " " << k.band;
        EXPECT_EQ(b.height, k.want.height) << k.top << " " << k.band;
        EXPECT_EQ(b.patch, k.want.patch) << k.band;
        EXPECT_EQ(b.overlap, k.want.overlap) << k.band;
        EXPECT_EQ(b.step, k.want.step) << k.band;
    }
    // Five uniform rows under four dark ones, over a ground of rows 20 and 100 (their mean
    // the band's, so no later start qualifies): the band is taken as 8 rows.
    const sk::SkyBand five = sk::sky_band(picture(256, 60, [](int r, int x) -> uint8_t {
        if (r < 4) return kDark;
        if (r < 9) return kTexture[(x + r) % 4];
        return r % 2 ? kDark : uint8_t(200);
    }));
    EXPECT_EQ(five.row, 4);
    EXPECT_EQ(five.height, 8);
    EXPECT_EQ(five.patch, 8);
    // A band that would pass row 59 keeps what is left.
    const sk::SkyBand last = sk::sky_band(banded(0, 60));
    EXPECT_EQ(last.height, 60);
}

TEST(SkyWorker, TheSameJobTwiceGivesTheSamePicture) {
    const sk::SkyJob job = banded(0, 20);
    const sk::SkyResult a = sk::synthesize(job), b = sk::synthesize(job);
    ASSERT_GT(a.height, 0);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(a.identity, job.identity);
    sk::SkyJob other = job;
    other.identity = 99;
    EXPECT_EQ(sk::synthesize(other).identity, 99u);
}

TEST(SkyWorker, TheResultHoldsTheRowsAboveTheBand) {
    // Band row 0 with step 10: H = 128, the canvas 130 + 6 rows, rows 2..129 returned.
    const sk::SkyJob job = banded(0, 20, 256);
    sk::SkyJob tall = job;
    tall.rows_above = 128;
    const sk::SkyResult r = sk::synthesize(tall);
    EXPECT_EQ(r.width, 256);
    EXPECT_EQ(r.height, 128);
    EXPECT_EQ(r.band_row, 0);
    ASSERT_EQ(r.pixels.size(), size_t(256 * 128));
    // Every pixel is cut from the band.
    for (uint8_t p : r.pixels) ASSERT_TRUE(from_band(p)) << int(p);
    const sk::SkyJob lowered = banded(4, 12, 256);
    const sk::SkyResult l = sk::synthesize(lowered);
    EXPECT_EQ(l.band_row, 4);
    EXPECT_EQ(l.height, lowered.rows_above + 4);
}

TEST(SkyWorker, PicturesTooSmallOrNothingToAddGiveAnEmptyResult) {
    const struct {
        int width, height, rows_above;
    } cases[] = {{255, 60, 24}, {256, 59, 24}, {256, 60, 0}, {256, 60, -1}};
    for (const auto& k : cases) {
        const sk::SkyResult r = sk::synthesize(picture(k.width, k.height, [](int, int) { return 9; }, k.rows_above));
        EXPECT_EQ(r.height, 0) << k.width << "x" << k.height << " above " << k.rows_above;
        EXPECT_TRUE(r.pixels.empty());
    }
}

TEST(SkyWorker, AGradientBandIsGrownAsOneBlock) {
    // Brightness climbs down the rows and not across: a gradient; texture across is not.
    const sk::SkyJob ramp = picture(256, 60, [](int r, int) { return uint8_t(100 + r); });
    const sk::SkyBand b = sk::sky_band(ramp);
    EXPECT_TRUE(sk::gradient_band(ramp, b));
    EXPECT_FALSE(sk::gradient_band(banded(0, 20), sk::sky_band(banded(0, 20))));
    const sk::SkyResult r = sk::synthesize(ramp);
    ASSERT_GT(r.height, 0);
    for (uint8_t p : r.pixels) ASSERT_GE(p, 100 + b.row) << "a pixel from above the band";
    EXPECT_EQ(r.pixels, sk::synthesize(ramp).pixels);
}

TEST(SkyWorker, AStoredRowIsUsedWhateverThePalette) {
    std::vector<uint8_t> pixels(1280 * 40, 3);
    const sk::StoredSky table[] = {{0xABCull, 40, 12, pixels.data()}, {0xDEFull, 40, 12, nullptr}};
    sk::SkyJob job;
    job.identity = 5, job.width = 1280, job.height = 60, job.pixel_hash = 0xABC, job.rows_above = 28;
    job.palette[0] = 0x7FFF;
    struct Case {
        uint64_t hash;
        int width, rows_above;
        bool found;
    } cases[] = {{0xABC, 1280, 28, true}, {0xABC, 1280, 29, false}, {0xABC, 1279, 28, false},
                 {0xABC, 1280, -1, false}, {0xDEF, 1280, 1, false}, {0x123, 1280, 1, false}};
    for (const Case& k : cases) {
        sk::SkyJob j = job;
        j.pixel_hash = k.hash, j.width = k.width, j.rows_above = k.rows_above;
        const std::optional<sk::SkyResult> r = sk::stored_result(j, table);
        ASSERT_EQ(r.has_value(), k.found) << std::hex << k.hash << std::dec << " " << k.width << " " << k.rows_above;
        if (!r) continue;
        EXPECT_EQ(r->height, 40);
        EXPECT_EQ(r->band_row, 12);
        EXPECT_EQ(r->pixels, pixels);
    }
    job.palette[0] = 0;
    EXPECT_TRUE(sk::stored_result(job, table).has_value());
    EXPECT_FALSE(sk::stored_result(job).has_value()) << "the game's pixels are not here";
    EXPECT_EQ(sk::stored_skies().size(), 8u);
}

// Every path of one column a row moving at most one column; the cheapest, the first in
// the order the paths are counted on ties, and with its cost.
int64_t brute(const std::vector<int64_t>& m, int rows, int cols, bool closed) {
    int64_t best = std::numeric_limits<int64_t>::max();
    std::vector<int> path(static_cast<size_t>(rows), 0);
    std::function<void(int, int64_t)> walk = [&](int i, int64_t sum) {
        if (i == rows) {
            if (!closed || std::abs(path[size_t(rows) - 1] - path[0]) <= 1) best = std::min(best, sum);
            return;
        }
        for (int c = 0; c < cols; ++c) {
            if (i > 0 && std::abs(c - path[size_t(i) - 1]) > 1) continue;
            path[size_t(i)] = c;
            walk(i + 1, sum + m[size_t(i) * size_t(cols) + size_t(c)]);
        }
    };
    walk(0, 0);
    return best;
}

TEST(SkyWorker, TheSeamIsTheCheapestPath) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 200; ++trial) {
        const int rows = 1 + int(random() % 6), cols = 1 + int(random() % 5);
        const bool closed = trial % 2 == 1;
        std::vector<int64_t> m(size_t(rows) * size_t(cols));
        for (auto& v : m) v = int64_t(random() % 20);
        const std::vector<int> seam = sk::min_seam(m, rows, cols, closed);
        ASSERT_EQ(seam.size(), size_t(rows));
        int64_t sum = 0;
        for (int i = 0; i < rows; ++i) {
            ASSERT_GE(seam[size_t(i)], 0);
            ASSERT_LT(seam[size_t(i)], cols);
            if (i > 0) {
                EXPECT_LE(std::abs(seam[size_t(i)] - seam[size_t(i) - 1]), 1);
            }
            sum += m[size_t(i) * size_t(cols) + size_t(seam[size_t(i)])];
        }
        if (closed) {
            EXPECT_LE(std::abs(seam.back() - seam.front()), 1);
        }
        EXPECT_EQ(sum, brute(m, rows, cols, closed)) << "trial " << trial;
    }
    // Ties go to the first column.
    EXPECT_EQ(sk::min_seam(std::vector<int64_t>(6, 1), 2, 3, false), (std::vector<int>{0, 0}));
}

sk::SkyJob small_job(uint64_t identity) {
    sk::SkyJob j = banded(0, 20);
    j.identity = identity;
    return j;
}

std::optional<sk::SkyResult> wait_for(sk::SkyWorker& w) {
    for (int i = 0; i < 2000; ++i) {
        if (std::optional<sk::SkyResult> r = w.take()) return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

TEST(SkyWorker, TheThreadHandsBackResultsAndEndsWithItsOwner) {
    {
        sk::SkyWorker w;
        EXPECT_FALSE(w.take().has_value()) << "nothing before a job";
        w.submit(small_job(11));
        const std::optional<sk::SkyResult> r = wait_for(w);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->identity, 11u);
        EXPECT_EQ(r->pixels, sk::synthesize(small_job(11)).pixels);
        EXPECT_FALSE(w.take().has_value()) << "taken once";
        w.submit(small_job(12));
    }  // destroyed with a job in hand: the thread is stopped and joined
    sk::SkyWorker idle;  // never started: nothing to join
}

}  // namespace
