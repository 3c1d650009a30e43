// The movie picture filter on hand-made pictures, and the 60 FPS smoothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "host/picture/frame_smoothing.h"
#include "host/picture/movie_filter.h"
#include "host/picture/picture_switches.h"

namespace {

uint32_t grey(int v, uint32_t alpha = 0xFF000000u) { return alpha | uint32_t(v) << 16 | uint32_t(v) << 8 | uint32_t(v); }

// Blocks of 8 columns starting at column `phase` alternate in brightness; inside a block
// the columns alternate by 1, so every phase shows some difference.
std::vector<uint32_t> column_grid(int w, int h, int phase) {
    std::vector<uint32_t> p(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p[size_t(y) * w + x] = grey(100 + 12 * (((x - phase + 64) / 8) % 2) + (x % 2));
    return p;
}

TEST(MovieFilter, GridDetection) {
    const std::vector<uint32_t> flat(64 * 32, grey(90));
    EXPECT_EQ(movie_filter_detect_grid(flat.data(), 64, 32, true), -1);
    EXPECT_EQ(movie_filter_detect_grid(flat.data(), 64, 32, false), -1);
    for (int phase : {3, 0, 6}) {
        const std::vector<uint32_t> grid = column_grid(64, 32, phase);
        EXPECT_EQ(movie_filter_detect_grid(grid.data(), 64, 32, true), phase);
        EXPECT_EQ(movie_filter_detect_grid(grid.data(), 64, 32, false), -1);  // rows are all alike
    }
}

// One edge between columns 7 and 8 (phase 0 starts at 8): p2 p1 p0 | q0 q1 q2 in columns
// 5..10, grey, with an alpha that has to stay.
TEST(MovieFilter, DeblockEdges) {
    const struct {
        int p, q;
        int expected[6];
    } cases[] = {
        {100, 110, {101, 103, 104, 106, 108, 109}},  // strong: every step within 17
        {100, 130, {100, 105, 111, 119, 125, 130}},  // normal: d = 11, d2 = 5
        {100, 164, {100, 100, 100, 164, 164, 164}},  // a step of 64 is picture content
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> p(16 * 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x) p[size_t(y) * 16 + x] = grey(x < 8 ? c.p : c.q, 0x80000000u);
        movie_filter_deblock(p.data(), 16, 4, true, 0);
        for (int y = 0; y < 4; ++y)
            for (int k = 0; k < 6; ++k) EXPECT_EQ(p[size_t(y) * 16 + 5 + k], grey(c.expected[k], 0x80000000u)) << c.q << " " << k;
        EXPECT_EQ(p[0], grey(c.p, 0x80000000u));
    }
}

TEST(MovieFilter, BilateralKeepsAHardEdge) {
    std::vector<uint32_t> p(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) p[size_t(y) * 16 + x] = x < 8 ? 0xFF000000u : 0xFFFFFFFFu;
    const std::vector<uint32_t> before = p;
    std::vector<uint32_t> scratch;
    movie_filter_bilateral(p.data(), 16, 16, &scratch);
    EXPECT_EQ(p, before);
    EXPECT_EQ(scratch.size(), 2u * 16 * 16);
}

TEST(MovieFilter, PassCacheAndSmallFrames) {
    host_movie_filter_reset();
    vantorque_set_movie_filter(0);
    std::vector<uint32_t> grid = column_grid(64, 32, 3);
    EXPECT_EQ(host_movie_filter(grid.data(), 64, 32), 0);
    EXPECT_EQ(grid, column_grid(64, 32, 3));
    EXPECT_EQ(host_movie_filter(nullptr, 64, 32), 0);

    vantorque_set_movie_filter(1);
    EXPECT_EQ(host_movie_filter(grid.data(), 64, 32), 1);
    const std::vector<uint32_t> filtered = grid;
    EXPECT_NE(filtered, column_grid(64, 32, 3));
    std::vector<uint32_t> again = column_grid(64, 32, 3);
    EXPECT_EQ(host_movie_filter(again.data(), 64, 32), 1);
    EXPECT_EQ(again, filtered);

    std::vector<uint32_t> narrow = column_grid(15, 32, 3);
    EXPECT_EQ(host_movie_filter(narrow.data(), 15, 32), 1);
    EXPECT_EQ(narrow, column_grid(15, 32, 3));
    vantorque_set_movie_filter(0);
    host_movie_filter_reset();
}

class Smoothing : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("PSX_SMOOTH_60FPS", "1", 1);
        host_picture_switches_reread();
        host_smooth_60fps_reset();
    }
    void TearDown() override {
        unsetenv("PSX_SMOOTH_60FPS");
        host_picture_switches_reread();
        host_smooth_60fps_reset();
    }
    // Shows one frame of a single colour and gives back its first pixel.
    uint32_t show(uint32_t colour, int w = 32, int h = 8) {
        std::vector<uint32_t> f(size_t(w) * h, colour);
        host_smooth_60fps(f.data(), w, h, true);
        return f[0];
    }
};

TEST_F(Smoothing, BlendsTheFirstNewFrameAfterARepeat) {
    const uint32_t a = 0x00404040u, b = 0x00808080u, c = 0x00A0A0A0u;
    testing::internal::CaptureStdout();
    EXPECT_EQ(show(a), a);
    EXPECT_EQ(show(a), a);
    EXPECT_EQ(show(b), 0xFF606060u);
    EXPECT_EQ(show(c), c);
    EXPECT_EQ(show(c), c);
    EXPECT_EQ(show(b), 0xFF909090u);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "morvelant: 60 FPS smoothing active (guest timing preserved)\n");
}

TEST_F(Smoothing, SceneCutAndSwitchOff) {
    EXPECT_EQ(show(0xFF000000u), 0xFF000000u);
    EXPECT_EQ(show(0xFF000000u), 0xFF000000u);
    EXPECT_EQ(show(0xFFFFFFFFu), 0xFFFFFFFFu);  // every sample far off: a cut
    unsetenv("PSX_SMOOTH_60FPS");
    host_picture_switches_reread();
    host_smooth_60fps_reset();
    EXPECT_EQ(show(0x00404040u), 0x00404040u);
    EXPECT_EQ(show(0x00404040u), 0x00404040u);
    EXPECT_EQ(show(0x00808080u), 0x00808080u);
}

TEST_F(Smoothing, SampledHash) {
    EXPECT_EQ(host_smooth_stride(640 * 480), 75u);
    EXPECT_EQ(host_smooth_stride(8191), 1u);
    std::vector<uint32_t> f(640 * 480, 7);
    const uint64_t base = host_smooth_hash(f.data(), f.size(), 75);
    f[74] = 8;  // between samples
    EXPECT_EQ(host_smooth_hash(f.data(), f.size(), 75), base);
    f[75] = 8;
    EXPECT_NE(host_smooth_hash(f.data(), f.size(), 75), base);
    // A repeat with a changed pixel between samples is still a new frame.
    std::vector<uint32_t> g(640 * 480, 0x00404040u);
    host_smooth_60fps(g.data(), 640, 480, true);
    host_smooth_60fps(g.data(), 640, 480, true);
    g[1] = 0x00404041u;
    host_smooth_60fps(g.data(), 640, 480, true);
    EXPECT_EQ(g[0], 0xFF404040u);  // blended with the old picture
}

}  // namespace
