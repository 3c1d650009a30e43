// The game's own sky map: its slots, the texel test, and sky tiles sampling the
// panorama in the wide target while VRAM keeps the tile's own texels.
#include <vector>

#include "gl_wide_scene.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/enhance/gl_sky_map.h"

namespace gl_test {
namespace {

// Two cells: column 0 at (640, 256), column 1 at (800, 256), 64 rows each.
const int32_t kCells[4] = {640, 256, 800, 256};

class GlSkyMapSlots : public ::testing::Test {
  protected:
    void TearDown() override { gl_sky_map_release(); }
};

TEST_F(GlSkyMapSlots, AMapOverItsLimitsIsOffButStillCounted) {
    gl_set_sky_map(1, 2, 64, 1, 1, kCells, 0);
    EXPECT_EQ(gl_sky_map.rows, 1);
    EXPECT_EQ(gl_sky_map.cells[2], 800);
    const uint32_t changes = gl_sky_map.changes;
    const int32_t many[200] = {};
    gl_set_sky_map(10, 10, 64, 1, 1, many, 1);
    EXPECT_EQ(gl_sky_map.rows, 0);
    EXPECT_EQ(gl_sky_map.columns, 0);
    EXPECT_EQ(gl_sky_map.irregular, 0);
    EXPECT_EQ(gl_sky_map.changes, changes + 1);
    for (uint32_t steps : {0u, 257u}) {
        gl_set_sky_map(1, 2, steps, 1, 1, kCells, 0);
        EXPECT_EQ(gl_sky_map.rows, 0) << steps;
    }
    gl_set_sky_map(1, 2, 64, 1, 1, nullptr, 0);
    EXPECT_EQ(gl_sky_map.rows, 0);
}

TEST_F(GlSkyMapSlots, ThePeriodIsClampedAndItsModeFolded) {
    gl_set_sky_period(100, 5);
    EXPECT_FLOAT_EQ(gl_sky_map.frequency, 4.0f);
    EXPECT_EQ(gl_sky_map.period_mode, 1);
    gl_set_sky_period(9000, 2);
    EXPECT_FLOAT_EQ(gl_sky_map.frequency, 0.25f);
    EXPECT_EQ(gl_sky_map.period_mode, 2);
}

TEST_F(GlSkyMapSlots, ATexelIsInsideOnlyTheCellsItsColumnMayUse) {
    gl_set_sky_map(1, 2, 64, 1, 1, kCells, 0);
    struct Case {
        float u, v, x_offset, y_offset, scale, step, column;
        bool inside;
    } cases[] = {
        {640, 256, 0, 0, 1, 1, 1, true},   {671, 319, 0, 0, 1, 1, 1, true},  {672, 256, 0, 0, 1, 1, 1, false},
        {640, 320, 0, 0, 1, 1, 1, false},  {800, 256, 0, 0, 1, 1, 1, true},  {636, 256, 8, 0, 1, 1, 1, true},
        {640, 250, 0, 6, 1, 1, 1, true},   {640, 256, 0, 0, 1, 2, 1, false}, {640, 256, 0, 0, 1, 1, 0, false},
        {639.6f, 256, 0, 0, 1, 1, 1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gl_sky_map_contains(gl_sky_map, c.u, c.v, c.x_offset, c.y_offset, c.scale, c.step, c.column),
                  c.inside)
            << c.u << "," << c.v;
    // An irregular map lets a column use only its own cells.
    gl_set_sky_map(1, 2, 64, 1, 1, kCells, 1);
    EXPECT_FALSE(gl_sky_map_contains(gl_sky_map, 800, 256, 2, 0, 1, 1, 1));
    EXPECT_TRUE(gl_sky_map_contains(gl_sky_map, 800, 256, 2, 0, 1, 1, 2));
    // Without a map nothing is inside at scale 1.
    gl_sky_map_release();
    EXPECT_FALSE(gl_sky_map_contains(gl_sky_map, 640, 256, 0, 0, 1, 1, 1));
}

class GlSkyMapDraw : public GlWideScene {
  protected:
    void TearDown() override {
        slot(gl_renderer_get_ops()->set_sprite_depth, 0.0f);
        gl_sky_map_release();
        GlWideScene::TearDown();
    }
};

// An 8-bit page at (640, 256) of red indices and, at (800, 256), a cell of blue ones;
// the CLUT at (0, 500).
constexpr uint32_t kSkyPage = 10 | 1u << 4 | 1u << 7, kClut = 500u << 6;

void sky_pictures() {
    std::vector<uint16_t> clut(256, 0);
    clut[1] = kRed;
    clut[2] = kBlue;
    upload(0, 500, 256, 1, clut);
    upload(640, 256, 64, 64, std::vector<uint16_t>(64 * 64, 0x0101));
    upload(800, 256, 32, 64, std::vector<uint16_t>(32 * 64, 0x0202));
}

// A sky tile of panorama column 0 whose texels 0..127 run over both cells.
Picture sky_tile(bool with_map, int period_mode = 0) {
    return draw_wide(
        [&](const RendererOps* ops) {
            sky_pictures();
            slot(ops->set_sky_period, 1000, period_mode);
            slot(ops->set_sky_map, 1, 2, 64u, 1, 1, with_map ? (const void*)kCells : nullptr, 0);
            slot(ops->set_sprite_depth, 1.0f);
            precise_rect(ops, kSkyPage, 20, 40, 148, 104, 0, 128, 100, 1, kClut);
            slot(ops->set_sprite_depth, 0.0f);
        },
        with_map ? "with the sky map" : "without it");
}

TEST_F(GlSkyMapDraw, ASkyTileReadsThePanoramaOnlyInTheWidePicture) {
    const Picture off = sky_tile(false);
    EXPECT_EQ(hue(off.at(40, 70)), 'r');
    EXPECT_EQ(hue(off.at(120, 70)), 'r') << "the page's own texels";
    const Picture on = sky_tile(true);
    EXPECT_EQ(hue(on.at(40, 70)), 'r') << "column 0's cell is the page";
    EXPECT_EQ(hue(on.at(120, 70)), 'b') << "column 1's cell";
    EXPECT_EQ(hue(on.at(160, 70)), 'g') << "outside the tile";
}

TEST_F(GlSkyMapDraw, PeriodModeTwoBlendsTheSeamBetweenTwoCells) {
    // Texel 61 lies three texels left of the cells' seam at 64.
    const auto purple = [](uint32_t c) { return (c >> 16 & 255) > 40 && (c & 255) > 40; };
    const Picture plain = sky_tile(true, 1);
    EXPECT_EQ(hue(plain.at(81, 70)), 'r');
    const Picture blended = sky_tile(true, 2);
    EXPECT_TRUE(purple(blended.at(81, 70))) << std::hex << blended.at(81, 70);
    EXPECT_EQ(hue(blended.at(40, 70)), 'r') << "far from the seam";
    EXPECT_EQ(hue(blended.at(120, 70)), 'b');
}

}  // namespace
}  // namespace gl_test
