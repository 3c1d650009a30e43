// The mode-2 transforms of 2D primitives at 16:9 (E 53): the full-screen backdrop
// stretched over 426 columns, HUD corners moved to the wide edges, the capture slots'
// squash about the centre.
#include "case_name.h"
#include "gpu/gpu.h"
#include "gpu/wide/ws_transforms.h"
#include "ws_fixture.h"

namespace gpu_test {
namespace {

struct StretchCase {
    const char* name;
    int32_t x[4], y[4];
    int applied;
    // Read only when applied is 1; rows with 0 leave it empty, and the test then wants x
    // unchanged.
    int32_t out[4];
};
GPU_TEST_PRINTS_NAME(StretchCase)

class BackdropStretch : public Widescreen, public ::testing::WithParamInterface<StretchCase> {};

TEST_P(BackdropStretch, FullScreenQuadsCoverTheWidePicture) {
    const StretchCase& c = GetParam();
    wide(16, 9, 2);
    ws_set_nw_backdrop(1);
    // The stretch rewrites x in place, so it gets a copy and the row stays usable for the second
    // call. An x of 20 becomes 20 x 426/320, about 26.6, less 53 for the left margin: -26 after
    // rounding.
    int32_t x[4] = {c.x[0], c.x[1], c.x[2], c.x[3]};
    EXPECT_EQ(ws_stretch_fullscreen_quad(x, c.y), c.applied);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(x[i], c.applied ? c.out[i] : c.x[i]) << i;
    ws_set_nw_backdrop(0);
    int32_t again[4] = {c.x[0], c.x[1], c.x[2], c.x[3]};
    EXPECT_EQ(ws_stretch_fullscreen_quad(again, c.y), 0) << "the switch is off";
}

// Wide column = x + 53: -53..373 covers columns 0-425.
const StretchCase kStretchCases[] = {
    {"full screen", {0, 320, 0, 320}, {0, 0, 240, 240}, 1, {-53, 373, -53, 373}},
    {"near the edges", {20, 300, 20, 300}, {0, 0, 240, 240}, 1, {-26, 346, -26, 346}},
    {"too short", {0, 320, 0, 320}, {0, 0, 60, 60}, 0, {}},
    {"not reaching the left edge", {30, 320, 30, 320}, {0, 0, 240, 240}, 0, {}},
    {"not a rectangle", {0, 320, 160, 320}, {0, 0, 240, 240}, 0, {}},
};
INSTANTIATE_TEST_SUITE_P(Cases, BackdropStretch, ::testing::ValuesIn(kStretchCases), case_name<StretchCase>);

struct HudCase {
    const char* name;
    int x, width, corners;
    int shift;
};
GPU_TEST_PRINTS_NAME(HudCase)

class HudShift : public Widescreen, public ::testing::WithParamInterface<HudCase> {};

TEST_P(HudShift, CornersMoveToTheWideEdges) {
    const HudCase& c = GetParam();
    wide(16, 9, 2);
    ws_set_nw_hud_corners(c.corners);
    EXPECT_EQ(ws_hud_shift(c.x, c.width), c.shift);
    // ws_shift_vertices is given no width and must still move the vertices by what ws_hud_shift
    // answered: a quad from 296 to 312 ends up at 349 to 365.
    int32_t x[4] = {c.x, c.x + c.width, c.x, c.x + c.width};
    ws_shift_vertices(x, 4);
    EXPECT_EQ(x[0], c.x + c.shift);
    EXPECT_EQ(x[1], c.x + c.width + c.shift);
    // The corner switch keeps its value here, so for the rows that did shift the 0 comes from the
    // display mode alone.
    gpu_set_widescreen_mode(4, 3, 0, 0, 0);
    EXPECT_EQ(ws_hud_shift(c.x, c.width), 0) << "4:3";
    ws_set_nw_hud_corners(0);
}

// A 16-pixel quad at x 8 lands at wide column 8 - 53 + 53, one at 296 at 402.
const HudCase kHudCases[] = {
    {"left third", 8, 16, 1, -53},
    {"right third", 296, 16, 1, 53},
    {"middle third", 152, 16, 1, 0},
    {"corners off", 8, 16, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, HudShift, ::testing::ValuesIn(kHudCases), case_name<HudCase>);

struct SquashCase {
    const char* name;
    int32_t x[2];
    int32_t out[2];
};
GPU_TEST_PRINTS_NAME(SquashCase)

class SquashAboutCentre : public ::testing::TestWithParam<SquashCase> {};

// Apart from an element that spans the screen, each x moves to 160 + (x - 160) x 3/4, and a
// fraction is rounded outward from the element's own centre. For 200 to 251 that gives exactly
// 190, and 228.25, which becomes 229; for 0 to 10 it gives 40, and 47.5, which becomes 48.
TEST_P(SquashAboutCentre, RoundsAwayFromTheElementsCentre) {
    const SquashCase& c = GetParam();
    int32_t x[2] = {c.x[0], c.x[1]};
    // The ratio is an argument, so this test needs no widescreen mode set first.
    ws_squash_about_centre(x, 2, 3, 4);
    EXPECT_EQ(x[0], c.out[0]);
    EXPECT_EQ(x[1], c.out[1]);
}

const SquashCase kSquashCases[] = {
    {"exact", {0, 320}, {0, 320}},  // spans the screen: unchanged
    {"left edge down", {0, 10}, {40, 48}},
    {"both sides", {100, 116}, {115, 127}},
    {"right of centre", {200, 251}, {190, 229}},
};
INSTANTIATE_TEST_SUITE_P(Cases, SquashAboutCentre, ::testing::ValuesIn(kSquashCases), case_name<SquashCase>);

TEST_F(Widescreen, SplitDividerNeedsNativeWideAndNoFlags) {
    wide(16, 9, 2);
    EXPECT_EQ(ws_is_split_divider(159, 0, 161, 240, 0, 0), 0) << "native-wide is off";
    EXPECT_EQ(ws_is_split_divider(159, 0, 161, 240, 1, 0), 0);
}

// Through GP0: a textured full-screen quad with the backdrop switch is drawn over wide
// columns 0-425; with HUD corners a textured quad at x 8 is drawn 53 further left.
TEST_F(Widescreen, TexturedQuadsTakeTheTransformsInMode2) {
    wide(16, 9, 2);
    ws_set_nw_backdrop(1);
    ws_set_nw_hud_corners(1);
    // Sends one textured four-point polygon: the command word, then a vertex and a texture word
    // for each corner, the top pair before the bottom pair. The recording is cleared first so that
    // an earlier quad's calls are not searched.
    auto quad = [](int x0, int x1, int y0, int y1) {
        recorded_calls().clear();
        gpu_gp0_write(0x2C808080u);
        gpu_gp0_write(vertex(x0, y0));
        gpu_gp0_write(0x00000000u);
        gpu_gp0_write(vertex(x1, y0));
        gpu_gp0_write(0x000A0000u | 200u);
        gpu_gp0_write(vertex(x0, y1));
        gpu_gp0_write(200u << 8);
        gpu_gp0_write(vertex(x1, y1));
        gpu_gp0_write(200u << 8 | 200u);
        return recorded_calls();
    };
    // Looks at the first draw call only and gives false when there is none. The spaces around the
    // numbers in head keep 16 from matching inside 160.
    auto draws_at = [](const std::vector<std::string>& calls, const std::string& head) {
        for (const std::string& c : calls)
            if (c.rfind("draw_", 0) == 0) return c.find(head) != std::string::npos;
        return false;
    };
    EXPECT_TRUE(draws_at(quad(0, 320, 0, 240), " -53 0 426 240 ")) << ::testing::PrintToString(recorded_calls());
    // The left edge goes from 8 to 8 - 53 = -45 and the width stays 16: corner elements are moved,
    // not stretched.
    EXPECT_TRUE(draws_at(quad(8, 24, 100, 116), " -45 100 16 16 ")) << ::testing::PrintToString(recorded_calls());
    ws_set_nw_backdrop(0);
    ws_set_nw_hud_corners(0);
}

}  // namespace
}  // namespace gpu_test
