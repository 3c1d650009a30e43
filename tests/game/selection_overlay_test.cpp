// The selection wheel's overlay in a Dear ImGui context of the test's own: its sizes at two
// window sizes, the sectors' angles, what is drawn for each wheel and the pointer's dot.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>

#include "fake_guest.h"
#include "imgui_context.h"
#include "game/selection/overlay.h"
#include "game/selection/selection.h"

namespace {

namespace sel = vantorque::selection;

// The context is a member, so each test draws with fresh lists. The wheel's record and the guest
// memory outlive the fixture, which is why `SetUp` fills the one and `TearDown` closes the other.
struct WheelOverlay : ::testing::Test {
    const imgui_test::Context imgui;
    void SetUp() override {
        fake::reset();
        // Ownership is one 32-bit word per slot, 4 bytes apart. Slot 4 gets 0, so the weapon wheel
        // is drawn with one unavailable entry among ten.
        for (int i = 0; i < 10; ++i) fake::write32(sel::kWeaponOwned + 4u * uint32_t(i), i != 4);
        for (int i = 0; i < 5; ++i) fake::write32(sel::kPowerOwned + 4u * uint32_t(i), 1);
    }
    void TearDown() override { sel::close_wheel(0); }
    // Opens a wheel without any buttons. The kind goes in before `fill_wheel`, which builds the
    // entries from it, and the selection and pointer are set after the fill so that these values
    // are the ones drawn.
    static void open(int kind, float px, float py) {
        sel::WheelState& w = sel::wheel_record();
        w.kind = kind;
        sel::fill_wheel();
        w.selected = 1;
        w.pointer_x = px;
        w.pointer_y = py;
    }
    // The foreground list's vertices after drawing once at this size.
    static int drawn(int width, int height, ImDrawListFlags* flags_after = nullptr) {
        ImGui::NewFrame();
        ImDrawList* list = ImGui::GetForegroundDrawList();
        // The difference from this size is what `draw_wheel` added, whatever the list held
        // already.
        const int before = list->VtxBuffer.Size;
        sel::draw_wheel(width, height);
        const int count = list->VtxBuffer.Size - before;
        if (flags_after) *flags_after = list->Flags;
        ImGui::EndFrame();
        return count;
    }
};

TEST_F(WheelOverlay, TheSizesFollowTheSmallerSide) {
    // The outer radius is 0.34 of the smaller side and the inner one 0.43 of the outer: 1080 gives
    // 367.2 and 157.9. The text is about 0.0269 of that side but at least 10, so 372 gives 10.01
    // while 360 would give 9.69 and is raised to 10.
    const struct {
        int w, h;
        float outer, inner, text;
    } cases[] = {{1920, 1080, 367.2f, 157.9f, 29.07f},
                 {640, 480, 163.2f, 70.18f, 12.92f},
                 {1080, 1920, 367.2f, 157.9f, 29.07f},
                 {372, 800, 126.48f, 54.39f, 10.01f},
                 {360, 800, 122.4f, 52.63f, 10.0f},
                 {100, 100, 34.0f, 14.62f, 10.0f}};
    for (const auto& k : cases) {
        const sel::WheelGeometry g = sel::wheel_geometry(k.w, k.h);
        EXPECT_NEAR(g.outer, k.outer, 0.01) << k.w << " x " << k.h;
        EXPECT_NEAR(g.inner, k.inner, 0.01) << k.w << " x " << k.h;
        EXPECT_NEAR(g.text, k.text, 0.01) << k.w << " x " << k.h;
        EXPECT_FLOAT_EQ(g.cx, k.w / 2.0f);
        EXPECT_FLOAT_EQ(g.cy, k.h / 2.0f);
    }
}

TEST_F(WheelOverlay, SectorsSpanTheirShareLessTheGapsFromStraightUp) {
    // Ten sectors span 0.6283 - 0.024 = 0.6043 radians each, five span 1.2326. Screen y grows
    // downward, so -pi/2 points up and a growing index runs clockwise.
    for (int n : {10, 5}) {
        for (int i = 0; i < n; ++i) {
            float theta, a0, a1;
            sel::sector_angles(i, n, &theta, &a0, &a1);
            EXPECT_NEAR(a1 - a0, 2 * M_PI / n - 0.024, 1e-5) << n << " " << i;
            EXPECT_NEAR((a0 + a1) / 2, theta, 1e-5);
            EXPECT_NEAR(theta, -M_PI / 2 + i * 2 * M_PI / n, 1e-5) << n << " " << i;
        }
    }
    float theta, a0, a1;
    sel::sector_angles(0, 10, &theta, &a0, &a1);
    EXPECT_NEAR(a1 - a0, 36 * M_PI / 180 - 0.024, 1e-5);
}

TEST_F(WheelOverlay, TheFirstSectorStartsAtItsOuterEdgeWithoutAntiAliasedFill) {
    open(sel::kWeapons, 0, 0);
    ImGui::NewFrame();
    ImDrawList* list = ImGui::GetForegroundDrawList();
    const ImDrawListFlags flags = list->Flags;
    // Were the flag off from the start, finding it unchanged afterwards would prove nothing. With
    // it on, Dear ImGui adds fringe vertices to each filled quad, and the counts of four below
    // would not hold.
    ASSERT_NE(flags & ImDrawListFlags_AntiAliasedFill, 0) << "the context's default";
    sel::draw_wheel(1920, 1080);
    EXPECT_EQ(list->Flags, flags) << "put back after the quads";
    // The dim rectangle's four corners, then sector 0's sixteen quads of four vertices.
    ASSERT_GT(list->VtxBuffer.Size, 4 + 64);
    // Dear ImGui writes a rectangle's corners in turn around it, so index 2 is the one opposite
    // the first: the window's bottom right.
    EXPECT_FLOAT_EQ(list->VtxBuffer[2].pos.x, 1920);
    EXPECT_FLOAT_EQ(list->VtxBuffer[2].pos.y, 1080);
    float theta, a0, a1;
    sel::sector_angles(0, 10, &theta, &a0, &a1);
    const sel::WheelGeometry g = sel::wheel_geometry(1920, 1080);
    // A quad's first vertex is the outer point at its starting angle and its fourth the inner
    // point there. Vertex 63 therefore lies at 15/16 of the sector, not at its end.
    const ImVec2 first = list->VtxBuffer[4].pos, last_inner = list->VtxBuffer[4 + 63].pos;
    EXPECT_NEAR(first.x, g.cx + std::cos(a0) * g.outer, 0.01);
    EXPECT_NEAR(first.y, g.cy + std::sin(a0) * g.outer, 0.01);
    EXPECT_NEAR(last_inner.x, g.cx + std::cos(a0 + 15 * (a1 - a0) / 16) * g.inner, 0.01);
    EXPECT_NEAR(last_inner.y, g.cy + std::sin(a0 + 15 * (a1 - a0) / 16) * g.inner, 0.01);
    // Sector 0 starts about 0.302 radians left of straight up, so its outer corner is 0.955 of the
    // radius above the centre.
    EXPECT_LT(first.y, g.cy - g.outer * 0.9f) << "entry 0 at the top";
    ImGui::EndFrame();
}

TEST_F(WheelOverlay, WhatEachWheelDraws) {
    EXPECT_EQ(drawn(1920, 1080), 0) << "closed";
    open(sel::kWeapons, 0, 0);
    const int weapons = drawn(1920, 1080);
    // A wheel is open here, so it is the zero or negative size that stops the drawing.
    EXPECT_EQ(drawn(0, 1080), 0);
    EXPECT_EQ(drawn(1920, -1), 0);
    open(sel::kPowers, 0, 0);
    const int powers = drawn(1920, 1080);
    EXPECT_GT(powers, 4 + 5 * 64);
    EXPECT_GT(weapons, powers + 5 * 64) << "five more sectors";
    // The pointer's dot only from a quarter of the radius.
    const struct {
        float x, y;
        bool dot;
    } pointers[] = {{0, 0.2f, false}, {0.17f, 0.17f, false}, {0, 0.25f, true}, {0.7f, -0.7f, true}, {0, 1, true}};
    // The pointer's length counts, not its parts: (0.17, 0.17) is 0.24 long and draws no dot,
    // while exactly 0.25 does. The rest of the wheel is the same as for `powers`, so extra
    // vertices can only be the dot.
    for (const auto& p : pointers) {
        open(sel::kPowers, p.x, p.y);
        EXPECT_EQ(drawn(1920, 1080) > powers, p.dot) << p.x << ", " << p.y;
    }
    // The kind is still set, so the wheel counts as open but has no sectors to divide the circle
    // into.
    sel::wheel_record().entry_count = 0;
    EXPECT_EQ(drawn(1920, 1080), 0) << "no entries";
}

}  // namespace
