// The widescreen model: squash ratio, margin, override, frustum switch, movie frames and
// the view switches.
#include <cstdlib>

#include "case_name.h"
#include "core/cpu/cpu_state.h"
#include "devices/gte/gte.h"
#include "devices/gte/gte_project.h"
#include "devices/gte/gte_services.h"
#include "gpu/gpu_state.h"
#include "gpu/meta/gpu_meta.h"
#include "ws_fixture.h"

namespace gpu_test {
namespace {

struct ModelCase {
    const char* name;
    int num, den, mode, guard, override_px;
    int sq_num, sq_den, margin, configured;
};
GPU_TEST_PRINTS_NAME(ModelCase)

class WidescreenModel : public Widescreen, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(WidescreenModel, RatioAndMargin) {
    const ModelCase& c = GetParam();
    wide(c.num, c.den, c.mode);
    ws_set_guard(c.guard);
    ws_set_margin_override(c.override_px);
    int n = 0, d = 0;
    ws_squash_ratio(&n, &d);
    EXPECT_EQ(n, c.sq_num);
    EXPECT_EQ(d, c.sq_den);
    EXPECT_EQ(ws_margin(), c.margin);
    WidescreenStatus st;
    gpu_widescreen_status(&st);
    EXPECT_EQ(st.configured, c.configured);
    EXPECT_EQ(st.x_margin, c.margin);
    EXPECT_EQ(st.mode, c.mode);
}

const ModelCase kModelCases[] = {
    {"16:9 squash", 16, 9, 1, 0, -1, 4, 3, 53, 1},
    {"16:9 squash with guard", 16, 9, 1, 8, -1, 4, 3, 61, 1},
    {"16:9 wide", 16, 9, 2, 0, -1, 1, 1, 53, 0},
    {"4:3 squash", 4, 3, 1, 0, -1, 1, 1, 0, 0},
    {"4:3 wide", 4, 3, 2, 0, -1, 1, 1, 0, 0},
    {"4:3 off", 4, 3, 0, 0, -1, 1, 1, 0, 0},
    {"override 0 keeps widening off", 16, 9, 1, 0, 0, 4, 3, 0, 1},
    {"override -1 is the computed margin", 16, 9, 1, 0, -1, 4, 3, 53, 1},
    {"non-positive aspect is 4:3", 0, -1, 1, 0, -1, 1, 1, 0, 0},
    {"guard clamps to 256", 16, 9, 2, 999, -1, 1, 1, 53 + 256, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, WidescreenModel, ::testing::ValuesIn(kModelCases), case_name<ModelCase>);

TEST_F(Widescreen, SuppressedAndOutOfGameFramesHaveNoMargin) {
    wide(16, 9, 2);
    ws_set_suppressed(1);
    EXPECT_EQ(ws_margin(), 0);
    ws_set_suppressed(0);
    EXPECT_EQ(ws_margin(), 53);
    ws_set_gte_game_mode(0);  // no game-mode evidence left: a 2D frame
    EXPECT_EQ(ws_frame_is_2d(0), 1);
    EXPECT_EQ(ws_margin(), 0);
}

struct FrustumCase {
    const char* name;
    const char* value;  // null: unset
    int mode;
    const char* line;
};
GPU_TEST_PRINTS_NAME(FrustumCase)

class FrustumSwitch : public Widescreen, public ::testing::WithParamInterface<FrustumCase> {};

TEST_P(FrustumSwitch, ReadOnceByExactWord) {
    const FrustumCase& c = GetParam();
    if (c.value) setenv("PSX_WS_FRUSTUM_MODE", c.value, 1);
    else unsetenv("PSX_WS_FRUSTUM_MODE");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ws_frustum_mode(), c.mode);
    EXPECT_EQ(ws_frustum_mode(), c.mode);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string("morvelant: widescreen frustum mode ") + c.line + "\n");
    unsetenv("PSX_WS_FRUSTUM_MODE");
}

const FrustumCase kFrustumCases[] = {
    {"unset", nullptr, 2, "full"}, {"off", "off", 0, "off"},   {"zero", "0", 0, "off"},
    {"yaw", "yaw", 1, "yaw-only"}, {"one", "1", 1, "yaw-only"}, {"yaw1", "yaw1", 2, "full"},
    {"other", "offline", 2, "full"},
};
INSTANTIATE_TEST_SUITE_P(Cases, FrustumSwitch, ::testing::ValuesIn(kFrustumCases), case_name<FrustumCase>);

// A stand-in decode clock in hundredths of a second: the last decode at 0.
int movie_now = 0;
int movie_probe(uint32_t n) { return movie_now <= int(n); }

TEST_F(Widescreen, AMovieMakesTheFrame2dUntil30HundredthsAfter) {
    wide(16, 9, 2);
    ws_set_movie_probe(movie_probe);
    const struct {
        int now, is_2d;
    } steps[] = {{0, 1}, {15, 1}, {30, 1}, {31, 0}, {100, 0}};
    for (const auto& s : steps) {
        movie_now = s.now;
        ws_end_frame();  // the answer is taken once per frame
        ws_note_gte_vertices(3);
        EXPECT_EQ(ws_frame_is_2d(0), s.is_2d) << s.now;
        EXPECT_EQ(ws_margin(), s.is_2d ? 0 : 53) << s.now;
    }
}

// The GPU hands the GTE its vertex note when it starts: RTPS counts 1, RTPT 3.
TEST_F(Widescreen, GteProjectionsReachTheVertexCount) {
    gpu_init();
    cpu_state cpu{};
    gte_command(&cpu, 0x30u);  // RTPT
    gte_command(&cpu, 0x01u);  // RTPS
    EXPECT_EQ(ws_model.gte_total, 4u);
    EXPECT_EQ(ws_model.gte_count, 4u);
}

// The GPU answers the GTE's frame questions once a frame: RTPS squeezes x by the aspect
// only in a frame the GPU calls 3D, and the winding memo's switch follows the margin.
TEST_F(Widescreen, TheGteSqueezesOnlyInFramesTheGpuCalls3d) {
    gpu_init();
    gte_set_aspect(16, 9);
    gpu_set_widescreen_mode(16, 9, 0, 0, 1);
    ws_set_gte_game_mode(1);
    cpu_state cpu{};
    for (uint32_t r : {0u, 2u, 4u}) gte_ctc2(&cpu, r, 0x1000);  // rotation identity
    gte_ctc2(&cpu, 24, 160 << 16);
    gte_ctc2(&cpu, 25, 120 << 16);
    gte_ctc2(&cpu, 26, 256);
    const auto projected_x = [&] {
        gte_mtc2(&cpu, 0, uint16_t(-80));  // x -80, y 0
        gte_mtc2(&cpu, 1, 512);            // z
        gte_command(&cpu, 0x00080001u);    // RTPS, sf set
        return int16_t(gte_mfc2(&cpu, 14) & 0xFFFF);
    };
    // Before the GTE has drawn three vertices the frame is 2D; the third does not change
    // the answer until the next frame.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(projected_x(), 120) << i;
    EXPECT_EQ(gte_widescreen_active(), 0);
    ws_end_frame();
    EXPECT_EQ(projected_x(), 130) << "160 - 40 x 3/4";
    EXPECT_EQ(gte_widescreen_active(), 0) << "precise nclip is off";
    ws_set_precise_nclip(1);
    EXPECT_EQ(gte_widescreen_active(), 1) << "a switch change is taken at once";
    ws_set_frame_hint(1);  // the game says 2D
    EXPECT_EQ(projected_x(), 130) << "within the frame the answer stands";
    ws_end_frame();
    EXPECT_EQ(projected_x(), 120);
    EXPECT_EQ(gte_widescreen_active(), 0);
    ws_set_precise_nclip(0);
    gte_set_aspect(4, 3);
}

// Only a squeezed 2D frame on screen keeps a frame out of 2D; a slot merely drawn at the
// display start does not.
TEST_F(Widescreen, ASqueezedCaptureSlotOnScreenIsNot2d) {
    gpu_set_widescreen_mode(16, 9, 0, 0, 1);  // no game mode: every frame 2D
    ASSERT_EQ(gpu_state.capture[gpu_state.capture_current].valid, 1) << "the draw area at the display start";
    EXPECT_EQ(ws_frame_is_2d(1), 1);
    EXPECT_EQ(ws_frame_is_2d(0), 1);
    gpu_capture_mark_squeezed();
    EXPECT_EQ(ws_frame_is_2d(1), 0);
    EXPECT_EQ(ws_frame_is_2d(0), 0);
}

TEST_F(Widescreen, GteVertexMarkersFollowConsecutiveFrames) {
    ws_note_gte_vertices(600);
    WidescreenStatus st;
    gpu_widescreen_status(&st);
    EXPECT_EQ(st.gte_verts, 0u);
    ws_end_frame();
    ws_note_gte_vertices(10);
    gpu_widescreen_status(&st);
    EXPECT_EQ(st.gte_verts, 600u);
    EXPECT_EQ(ws_model.mark512, 0u);
    EXPECT_EQ(ws_model.mark48, 0u);
    ws_note_gte_vertices(40);
    EXPECT_EQ(ws_model.mark48, 1u);
    EXPECT_EQ(ws_model.mark48_pair, 1u);
}

struct HorizonCase {
    const char* name;
    double scale, y, stored;
};
GPU_TEST_PRINTS_NAME(HorizonCase)

class Horizon : public Widescreen, public ::testing::WithParamInterface<HorizonCase> {};

TEST_P(Horizon, LimitGrowsWithViewScale) {
    const HorizonCase& c = GetParam();
    gpu_set_view_scale(c.scale);
    gpu_set_horizon_y(c.y);
    EXPECT_EQ(gpu_horizon_y(), c.stored);
}

const HorizonCase kHorizonCases[] = {
    {"230 at scale 1", 1.0, 230, 120}, {"230 at scale 0.5", 0.5, 230, 120},
    {"230 at scale 1.5", 1.5, 230, 230}, {"200 at scale 1", 1.0, 200, 200},
    {"not finite", 1.0, __builtin_nan(""), 120},
};
INSTANTIATE_TEST_SUITE_P(Cases, Horizon, ::testing::ValuesIn(kHorizonCases), case_name<HorizonCase>);

TEST_F(Widescreen, StretchBelowOneWidensTheMargin) {
    wide(16, 9, 2);
    gpu_set_view_scale(0.8);  // the stretch factor follows the view scale
    // 53 + ceil((1/0.8 - 1) x (53 + 160)) = 53 + 54
    EXPECT_EQ(ws_margin(), 107);
    gpu_set_x_stretch(1);
    EXPECT_EQ(gpu_x_stretch_on(), 1);
    EXPECT_EQ(gpu_reset_x_stretch(), 1.0);
    gpu_set_x_stretch(1);
    EXPECT_EQ(gpu_x_stretch_on(), 0);
}

// The field of view's factor is the stretch and the view scale at once; its reset leaves
// the view scale (the horizon's bound) as it was.
TEST_F(Widescreen, TheStretchFactorSetsTheViewScaleAndItsResetKeepsIt) {
    struct Case {
        double factor, stretch, scale;
    };
    for (const Case& c : {Case{1.175, 1.175, 1.175}, Case{0.8, 0.8, 0.8}, Case{-2.0, 1.0, 1.0},
                          Case{__builtin_nan(""), 1.0, 1.0}}) {
        gpu_set_x_stretch_factor(c.factor);
        EXPECT_EQ(gpu_x_stretch(), c.stretch) << c.factor;
        EXPECT_EQ(gpu_view_scale(), c.scale) << c.factor;
    }
    gpu_set_x_stretch_factor(1.5);
    gpu_set_x_stretch(1);
    gpu_reset_x_stretch_factor();
    EXPECT_EQ(gpu_x_stretch(), 1.0);
    EXPECT_EQ(gpu_x_stretch_on(), 0);
    EXPECT_EQ(gpu_view_scale(), 1.5);
    gpu_set_horizon_y(230);
    EXPECT_EQ(gpu_horizon_y(), 230) << "the bound still grows with the view scale";
}

TEST_F(Widescreen, DrawAreaExtensionIsTheWideExtraOnTheDisplay) {
    EXPECT_EQ(gpu_draw_area_extension(), 0);
    wide(16, 9, 2);
    EXPECT_EQ(gpu_draw_area_extension(), 53);
    EXPECT_EQ(ws_wide_width(), 426);
    // A primitive left of the 4:3 area but inside the wide one is drawn.
    const int32_t xs[2] = {-40, -31}, ys[2] = {10, 20};
    EXPECT_EQ(gpu_prim_outside_draw_area(xs, ys, 2), 0);
    gpu_set_widescreen_mode(4, 3, 0, 0, 2);
    EXPECT_EQ(gpu_prim_outside_draw_area(xs, ys, 2), 1);
}

TEST_F(Widescreen, SplitViewAgesFollowHalfDrawAreas) {
    EXPECT_EQ(ws_split_view_active(), 0);
    for (int f = 0; f < 2; ++f) {
        gpu_gp0_write(0xE3000000u);
        gpu_gp0_write(0xE4000000u | 239u << 10 | 159u);
        gpu_gp0_write(0xE3000000u | 160u);
        gpu_gp0_write(0xE4000000u | 239u << 10 | 319u);
        ws_end_frame();
    }
    EXPECT_EQ(ws_split_view_active(), 1);
    for (int f = 0; f < 9; ++f) ws_end_frame();
    EXPECT_EQ(ws_split_view_active(), 0);
}

}  // namespace
}  // namespace gpu_test
