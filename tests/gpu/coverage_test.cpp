// The coverage map: its two fills with their edge rule, the map a display list builds at
// its start, and the PGM picture written at the next draw-offset change.
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "core/bus/mem.h"
#include "gpu/meta/gpu_coverage.h"
#include "gpu/wide/ws_prewalk.h"
#include "temp_dir.h"
#include "ws_fixture.h"

namespace gpu_test {
namespace {

using Words = std::vector<uint32_t>;

// Both corners are inclusive: 1024 columns by 512 rows, the whole of the map.
const GpuCoverageClip kWhole{0, 0, 1023, 511};

int count(const GpuCoverageMap& m, uint8_t value) {
    int n = 0;
    for (const auto& row : m.bytes)
        for (uint8_t b : row) n += b == value;
    return n;
}

// The first rectangle covers x 0 to 3 with value 1 and the second x 2 to 5 with value 3. The
// overlap at 2 and 3 keeps its 1, and only 4 and 5 become 3.
TEST(CoverageFill, ValueThreeFillsOnlyUncoveredBytes) {
    auto map = std::make_unique<GpuCoverageMap>();
    gpu_coverage_fill_rect(map.get(), &kWhole, 0, 0, 4, 1, 1);
    gpu_coverage_fill_rect(map.get(), &kWhole, 2, 0, 4, 1, 3);
    const uint8_t want[6] = {1, 1, 1, 1, 3, 3};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(map->bytes[0][x], want[x]) << x;
    EXPECT_TRUE(map->touched);
}

// The two triangles split a 10 x 10 square along x + y = 10. The centre of pixel (4, 5) is (4.5,
// 5.5), exactly on that line, so a sum of 1 shows that one triangle took it and the other did not.
// Their corners also run in opposite directions, so the result must not depend on winding. The
// loops go to 12 to catch spill outside the square.
TEST(CoverageFill, TrianglesSharingAnEdgeFillEachCentreOnce) {
    auto a = std::make_unique<GpuCoverageMap>(), b = std::make_unique<GpuCoverageMap>();
    gpu_coverage_fill_triangle(a.get(), &kWhole, {0, 0}, {10, 0}, {0, 10}, 1);
    gpu_coverage_fill_triangle(b.get(), &kWhole, {10, 0}, {0, 10}, {10, 10}, 1);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(a->bytes[y][x] + b->bytes[y][x], x < 10 && y < 10 ? 1 : 0) << x << "," << y;
    auto flat = std::make_unique<GpuCoverageMap>();
    gpu_coverage_fill_triangle(flat.get(), &kWhole, {0, 0}, {10, 0}, {20, 0}, 1);
    EXPECT_EQ(count(*flat, 1), 0) << "a degenerate triangle fills nothing";
}

// The rule pixel by pixel: a centre strictly inside every edge, or on an edge that is a
// top or left one, against the fill's row spans, over seeded random triangles.
TEST(CoverageFill, RowSpansMatchTheEdgeRulePixelByPixel) {
    // A fixed seed gives the same triangles on every run, so the round number in a failure is
    // enough to find its triangle again.
    std::mt19937 rng(146);
    auto map = std::make_unique<GpuCoverageMap>();
    for (int round = 0; round < 300; ++round) {
        GpuCoveragePoint p[3];
        // Coordinates run from -8 to 39, so some triangles hang over the map's top and left
        // borders and the clip is tested too. The 40 x 40 pixels compared below reach every part
        // that lies on the map.
        for (auto& q : p) q = {int32_t(rng() % 48) - 8, int32_t(rng() % 48) - 8};
        memset(map->bytes, 0, sizeof map->bytes);
        gpu_coverage_fill_triangle(map.get(), &kWhole, p[0], p[1], p[2], 1);
        // Coordinates are doubled so that a pixel's centre, x + 0.5, becomes the whole number 2x +
        // 1. Whether a centre lies exactly on an edge is then decided without rounding.
        int64_t v[3][2];
        for (int i = 0; i < 3; ++i) v[i][0] = 2 * p[i].x, v[i][1] = 2 * p[i].y;
        // The cross product of the edge with the vector to the point: zero on the edge, and
        // positive on the inner side once the corners are in the order set below.
        const auto edge = [](const int64_t* a, const int64_t* b, int64_t x, int64_t y) {
            return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
        };
        const int64_t area = edge(v[0], v[1], v[2][0], v[2][1]);
        // Swapping two corners reverses the winding, so that inside is positive for all three
        // edges whatever order the corners were drawn in.
        if (area < 0) std::swap(v[1], v[2]);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                bool inside = area != 0;
                for (int e = 0; e < 3 && inside; ++e) {
                    const int64_t *a = v[e], *b = v[(e + 1) % 3];
                    const int64_t d = edge(a, b, 2 * x + 1, 2 * y + 1);
                    // With y growing downwards and this winding, a top edge is level and runs to
                    // the right, and a left edge runs upwards. Only those two kinds keep the
                    // centres that lie on them.
                    const bool rule = (a[1] == b[1] && b[0] > a[0]) || b[1] < a[1];
                    inside = d > 0 || (d == 0 && rule);
                }
                // ASSERT stops at the first wrong pixel, where EXPECT could print up to 1600
                // failures a round.
                ASSERT_EQ(map->bytes[y][x], inside ? 1 : 0) << round << ": " << x << "," << y;
            }
    }
}

// The first triangle spans x -512 to 10, which is 522 wide, and the second -512 to 512, which is
// 1024. With the offset of 600, x 527 on the map is -73 in the quad, inside the first triangle. x
// 1000 is 400, which would be inside the second if it were drawn.
TEST(CoverageFill, AQuadWhoseSecondTriangleIs1024WideFillsOnlyTheFirst) {
    auto map = std::make_unique<GpuCoverageMap>();
    const Words quad = {0x28000000u, vertex(0, 0), vertex(10, 0), vertex(-512, 10), vertex(512, 10)};
    gpu_coverage_polygon(map.get(), &kWhole, quad.data(), 0x28, 600, 0, 2);
    EXPECT_EQ(map->bytes[1][527], 2) << "the first triangle";
    EXPECT_EQ(map->bytes[9][1000], 0) << "the second is too wide";
}

// Lists in guest RAM from kBase, each node linking to the next.
constexpr uint32_t kBase = 0x00050000u;
// The offset is in bytes, although the result is a 32-bit word.
uint32_t& ram(uint32_t offset) { return *(uint32_t*)(mem_ram() + offset); }
// A node's header holds its word count in the top 8 bits and the next node's address in the low
// 24, with 0xFFFFFF ending the list. A node of 3 words at 0x50000 therefore links to 0x50010, one
// header and three words further on.
uint32_t list(const std::vector<Words>& nodes) {
    uint32_t at = kBase;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const uint32_t next = i + 1 < nodes.size() ? at + 4 * uint32_t(nodes[i].size() + 1) : 0xFFFFFFu;
        ram(at) = uint32_t(nodes[i].size()) << 24 | next;
        for (size_t k = 0; k < nodes[i].size(); ++k) ram(at + 4 * uint32_t(k + 1)) = nodes[i][k];
        at = next;
    }
    return kBase;
}

class CoverageDump : public Widescreen {
protected:
    // The dump folder is remembered once read from the environment, so it has to be forgotten
    // after each change of the variable. The base fixture is set up first and torn down last.
    void SetUp() override {
        Widescreen::SetUp();
        setenv("PSX_COVERAGE_DUMP", dir.path().c_str(), 1);
        gpu_coverage_forget_folder();
        gpu_coverage_restart();
    }
    void TearDown() override {
        unsetenv("PSX_COVERAGE_DUMP");
        gpu_coverage_forget_folder();
        Widescreen::TearDown();
    }
    // A file that does not exist gives an empty string and no error, which the last check of the
    // offset test relies on. For n = 7 the name is /coverage_000007.pgm.
    std::string file(int n) const {
        char name[32];
        snprintf(name, sizeof name, "/coverage_%06d.pgm", n);
        std::ifstream in(dir.path() + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    vt_test::TempDir dir;
};

// The rectangle is 40 wide and 20 high, and the fill that follows asks for a single pixel at x 5.
// The start rounds down to 0 and the width up to 16, so row 0 is cleared up to 15. Row 1 keeps its
// 4, as the fill is one row high.
TEST_F(CoverageDump, AFillErasesItsAlignedSpan) {
    const uint32_t start = list({{0x60FFFFFFu, vertex(0, 0), 20u << 16 | 40u}, {0x02000000u, 5, 1u << 16 | 1u}});
    gpu_coverage_frame_end(start);
    const GpuCoverageMap* m = gpu_coverage_map();
    EXPECT_EQ(m->bytes[0][15], 0) << "x 5 width 1 clears 0..15";
    EXPECT_EQ(m->bytes[0][16], 4);
    EXPECT_EQ(m->bytes[1][0], 4);
}

TEST_F(CoverageDump, TheOffsetChangeWritesTheDrawAreasPicture) {
    const uint32_t start = list({{0x20FFFFFFu, vertex(10, 10), vertex(50, 10), vertex(10, 50)},
                                 {0x2AFFFFFFu, vertex(100, 100), vertex(140, 100), vertex(100, 140), vertex(140, 140)}});
    gpu_coverage_frame_end(start);
    // Read before the offset changes, because the count at this point is the number the next file
    // gets.
    const int n = int(gpu_coverage_dump_count());
    gpu_gp0_write(0xE5000000u | 1u);
    const std::string pgm = file(n);
    const std::string header = "P5\n320 240\n255\n";
    // 320 x 240 pixels at one byte each make 76800 bytes after the header.
    ASSERT_EQ(pgm.size(), header.size() + 76800);
    EXPECT_EQ(pgm.substr(0, header.size()), header);
    const uint8_t* px = reinterpret_cast<const uint8_t*>(pgm.data() + header.size());
    EXPECT_EQ(px[20 * 320 + 20], 2) << "under the opaque triangle";
    EXPECT_EQ(px[120 * 320 + 120], 0) << "the semi-transparent quad leaves none";
    // Without the switch: no file, the counter still moves on.
    unsetenv("PSX_COVERAGE_DUMP");
    // Without this the remembered folder would still be used and a file would be written even
    // though the variable is gone.
    gpu_coverage_forget_folder();
    const uint32_t dumps = gpu_coverage_dump_count();
    gpu_coverage_frame_end(start);
    // The offset was left at 1 above, so writing 0 is a change again.
    gpu_gp0_write(0xE5000000u);
    EXPECT_EQ(gpu_coverage_dump_count(), dumps + 1);
    EXPECT_TRUE(file(n + 1).empty());
}

}  // namespace
}  // namespace gpu_test
