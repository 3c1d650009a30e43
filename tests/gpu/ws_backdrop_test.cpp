// The backdrop coverage of mode 2: a frame's textured rectangles against the wide
// picture's columns, and two short frames in a row turning the frame 2D.
#include <vector>

#include "gpu/wide/ws_backdrop.h"
#include "gpu/wide/ws_model.h"
#include "ws_fixture.h"

namespace gpu_test {
namespace {

class Backdrop : public Widescreen {
protected:
    void SetUp() override {
        Widescreen::SetUp();
        gpu_set_widescreen_mode(16, 9, 0, 0, 2);
        ws_set_gte_game_mode(0);
    }
    // A game frame with 3D drawn lately and no GTE overlay: the 2D latch holds.
    static void mark_3d() {
        WsModel& s = ws_model;
        s.mark_tag = s.mark_3d = s.frame;
        s.mark512 = s.frame - 100;
    }
    // One frame of 64x240 textured rectangles from x `first` on, `count` of them, then a
    // triangle, which evaluates them.
    static void frame(int first, int count) {
        mark_3d();
        gpu_set_packet_source(0xFFFFFFFFu);
        for (int i = 0; i < count; ++i)
            for (uint32_t w : {0x64808080u, vertex(first + 64 * i, 0), 0u, 240u << 16 | 64u}) gpu_gp0_write(w);
        for (uint32_t w : {0x20404040u, vertex(100, 100), vertex(120, 100), vertex(100, 120)}) gpu_gp0_write(w);
    }
};

TEST_F(Backdrop, TwoShortFramesMakeTheFrame2D) {
    frame(0, 5);  // covers the display, not its margins
    const WsBackdropResult& r = *ws_backdrop_result();
    EXPECT_EQ(r.canon_pct, 97u) << "the column at x 0 starts 5 pixels left of it";
    EXPECT_EQ(r.full, 1);
    EXPECT_EQ(r.left_pct, 0u);
    EXPECT_EQ(r.short_, 1);
    EXPECT_EQ(r.short_twice, 0);
    EXPECT_EQ(ws_frame_is_2d(0), 0) << "once is not enough";
    ws_end_frame();
    frame(0, 5);
    EXPECT_EQ(r.short_twice, 1);
    EXPECT_EQ(ws_frame_is_2d(0), 1);
    WidescreenStatus st;
    gpu_widescreen_status(&st);
    EXPECT_EQ(st.backdrop.evaluations, 2u);
    EXPECT_EQ(st.backdrop.short_frames, 2u);
    EXPECT_EQ(st.backdrop.rects, 5u);
    EXPECT_EQ(st.backdrop.x[0], 0);
    EXPECT_EQ(st.backdrop.x[1], 320);
}

// The status tells the backdrop's veto of a 3D frame, counts each time it begins, and
// shows the clear-reveal switch.
TEST_F(Backdrop, TheStatusShowsTheVetoAndCountsItsGenerations) {
    WidescreenStatus st;
    // Three short frames, seven that cover the margins (the veto holds six frames after the
    // last short one), then two short ones again.
    struct Frame {
        int first, count, veto;
        uint32_t generations;
    };
    std::vector<Frame> frames = {{0, 5, 0, 0}, {0, 5, 1, 1}, {0, 5, 1, 1}};
    for (int k = 0; k < 6; ++k) frames.push_back({-64, 7, 1, 1});
    frames.push_back({-64, 7, 0, 1});
    frames.push_back({0, 5, 0, 1});
    frames.push_back({0, 5, 1, 2});
    int n = 0;
    for (const auto& f : frames) {
        SCOPED_TRACE(n++);
        frame(f.first, f.count);
        EXPECT_EQ(ws_frame_is_2d(0), f.veto);
        gpu_widescreen_status(&st);
        EXPECT_EQ(st.backdrop.veto, f.veto);
        EXPECT_EQ(st.bg2d_generations, f.generations);
        ws_end_frame();
    }
    EXPECT_EQ(st.backdrop.reveal, 0);
    ws_set_clear_reveal(1);
    gpu_widescreen_status(&st);
    EXPECT_EQ(st.backdrop.reveal, 1);
}

TEST_F(Backdrop, RectanglesPastBothSidesAreNotShort) {
    for (int k = 0; k < 2; ++k) {
        frame(-64, 7);  // -64..384 covers the 53-pixel margins
        const WsBackdropResult& r = *ws_backdrop_result();
        EXPECT_EQ(r.left_pct, 100u);
        EXPECT_EQ(r.right_pct, 100u);
        EXPECT_EQ(r.short_, 0);
        EXPECT_EQ(ws_frame_is_2d(0), 0);
        ws_end_frame();
    }
}

TEST_F(Backdrop, ShortFramesSevenApartAreNotTwice) {
    frame(0, 5);
    for (int k = 0; k < 7; ++k) ws_end_frame();
    frame(0, 5);
    EXPECT_EQ(ws_backdrop_result()->short_twice, 0);
    EXPECT_EQ(ws_frame_is_2d(0), 0);
}

}  // namespace
}  // namespace gpu_test
