// The crosshair's style, its request word and its drawing, and the menu pointer's size,
// read back from Dear ImGui's draw list (anti-aliasing off, so shapes end where drawn).
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>

#include "game/menu/crosshair.h"

namespace menu = vantorque::menu;

namespace {

// Opens a Dear ImGui frame without a window or a backend, lets the menu code draw into the
// foreground list and measures the vertices it added. The tests without the fixture check the
// plain arithmetic behind the drawing: mending a style, packing it into a request word, and the
// scale for a screen height. The drawing tests rely on the same mending and scales.
class Drawn : public ::testing::Test {
protected:
    void SetUp() override {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = {1920, 1080};
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // Asking for the pixels builds the font atlas, which a backend would otherwise see to and
        // which NewFrame needs.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        // Set before NewFrame, which hands these flags on to the draw lists for the frame.
        ImGui::GetStyle().AntiAliasedFill = false;
        ImGui::GetStyle().AntiAliasedLines = false;
        ImGui::NewFrame();
        list = ImGui::GetForegroundDrawList();
        // Vertices already in the list are skipped, so extent() covers just what the test draws.
        first = list->VtxBuffer.Size;
    }
    void TearDown() override {
        ImGui::EndFrame();
        ImGui::DestroyContext();
    }
    // The drawn vertices' extent: left, top, right, bottom.
    ImVec4 extent() const {
        // Starts inside out, so the first vertex sets all four sides. If nothing was drawn it
        // stays that way and the position checks fail.
        ImVec4 e{1e9f, 1e9f, -1e9f, -1e9f};
        for (int i = first; i < list->VtxBuffer.Size; ++i) {
            const ImVec2 p = list->VtxBuffer[i].pos;
            e = {std::min(e.x, p.x), std::min(e.y, p.y), std::max(e.z, p.x), std::max(e.w, p.y)};
        }
        return e;
    }
    // The outline goes down before the shape, so the last vertex carries the style's own colour.
    // At least one vertex must have been drawn.
    ImU32 last_colour() const { return list->VtxBuffer.back().col; }
    ImDrawList* list = nullptr;
    int first = 0;
};

TEST(CrosshairStyle, OutOfRangeValuesAreMended) {
    // The fields are shape, size, colour and opacity. An unknown shape or colour becomes 0, while
    // size is held to 50 to 300 and opacity to 20 to 100. Setting a style and sending it through a
    // request word must mend it alike.
    const struct {
        menu::CrosshairStyle in, out;
    } cases[] = {
        {{7, 100, 9, 50}, {0, 100, 0, 50}},
        {{2, 20, 4, 0}, {2, 50, 4, 20}},
        {{1, 400, -1, 120}, {1, 300, 0, 100}},
    };
    for (const auto& c : cases) {
        menu::set_crosshair_style(c.in.shape, c.in.size, c.in.colour, c.in.opacity);
        EXPECT_EQ(menu::crosshair_shape(), c.out.shape);
        EXPECT_EQ(menu::crosshair_size(), c.out.size);
        EXPECT_EQ(menu::crosshair_colour_index(), c.out.colour);
        EXPECT_EQ(menu::crosshair_opacity(), c.out.opacity);
        const menu::CrosshairStyle back = menu::unpack_request(menu::pack_request(c.in));
        EXPECT_EQ(back.shape, c.out.shape);
        EXPECT_EQ(back.size, c.out.size);
        EXPECT_EQ(back.colour, c.out.colour);
        EXPECT_EQ(back.opacity, c.out.opacity);
    }
    EXPECT_NE(menu::pack_request({0, 50, 0, 20}), 0u) << "a request is never 0";
    // This word was not made by pack_request, so it shows that unpacking mends values by itself.
    EXPECT_EQ(menu::unpack_request(0xFFull | 0x10ull << 8 | 0x20ull << 24 | 0x05ull << 32).size, 50);
    EXPECT_EQ(menu::crosshair_colour({2, 100, 2, 100}), IM_COL32(255, 70, 60, 255));
    // Half of 255 is 127.5, which is rounded up to 128 here.
    EXPECT_EQ(menu::crosshair_colour({2, 100, 4, 50}), IM_COL32(70, 230, 255, 128));
}

TEST(CrosshairStyle, TheDrawnWordIsTakenOnce) {
    menu::note_drawn_crosshair(menu::pack_request({1, 100, 1, 100}));
    EXPECT_EQ(menu::take_drawn_crosshair(), menu::pack_request({1, 100, 1, 100}));
    // 0 means that no word is waiting, which is why a packed request may never be 0.
    EXPECT_EQ(menu::take_drawn_crosshair(), 0u);
}

TEST(CrosshairScale, FollowsTheScreenHeightAndSize) {
    const struct {
        float height;
        int size;
        float scale;
    } cases[] = {{720, 100, 2}, {2160, 300, 18}, {480, 50, 1.5f}, {1080, 70, 2.1f}, {360, 100, 2}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(menu::crosshair_scale(c.height, c.size), c.scale) << c.height;
}

TEST_F(Drawn, ADotIsADiscOverAnOutlineOneLarger) {
    // The scale at 720 is 2, so a disc of radius 2 with an outline one larger reaches 3 to each
    // side. An opacity of 90 gives 229.5, rounded to 230.
    menu::draw_crosshair(list, 100, 200, 720, {0, 100, 0, 90}, 1.0f);
    const ImVec4 e = extent();
    EXPECT_NEAR(e.x, 97, 0.01);
    EXPECT_NEAR(e.z, 103, 0.01);
    EXPECT_NEAR(e.y, 197, 0.01);
    EXPECT_EQ(last_colour(), IM_COL32(255, 255, 255, 230));
}

TEST_F(Drawn, AStyleOutOfRangeDrawsAWhiteDot) {
    menu::draw_crosshair(list, 100, 200, 720, {7, 100, 9, 100}, 0.5f);
    EXPECT_NEAR(extent().z, 103, 0.01);
    EXPECT_EQ(last_colour(), IM_COL32(255, 255, 255, 127)) << "the alpha factor halves it";
}

TEST_F(Drawn, APlusReachesFourTimesItsScale) {
    // The scale is 18 here, so each arm is 4 * 18 = 72 long.
    menu::draw_crosshair(list, 500, 500, 2160, {1, 300, 1, 100}, 1.0f);
    const ImVec4 e = extent();
    // Dear ImGui draws a line through its pixels' centres, half a pixel on.
    EXPECT_NEAR(e.x, 500 - 72 + 0.5, 0.01);
    EXPECT_NEAR(e.w, 500 + 72 + 0.5, 0.01);
    EXPECT_EQ(last_colour(), IM_COL32(80, 255, 80, 255));
}

TEST_F(Drawn, ARingLiesAtTwoAndAHalfScales) {
    menu::draw_crosshair(list, 500, 500, 720, {2, 100, 3, 100}, 1.0f);
    const ImVec4 e = extent();
    // Radius 5, the outline 1.5 + 2 thick about it.
    EXPECT_NEAR(e.z, 500 + 5 + 1.75, 0.75);
    EXPECT_EQ(last_colour(), IM_COL32(255, 230, 60, 255));
}

TEST_F(Drawn, ThePointerIsSeventeenRowsOfSquares) {
    // The position goes to the nearest whole pixel, 10 and 21, and a height of 1080 makes each
    // pixel of the arrow 3 wide.
    menu::draw_pointer(10.4f, 20.6f, 1920, 1080);
    EXPECT_EQ(list->VtxBuffer.Size - first, 97 * 4) << "one square a pixel of the arrow";
    const ImVec4 e = extent();
    EXPECT_EQ(e.x, 10);
    EXPECT_EQ(e.y, 21);
    EXPECT_EQ(e.z, 10 + 11 * 3) << "its widest row is 11 pixels of 3";
    EXPECT_EQ(e.w, 21 + 17 * 3);
}

TEST(PointerSize, FollowsThePictureHeight) {
    const struct {
        // The 1280 by 2000 window is limited by its width: a 4:3 picture in it is 960 high, and
        // that height sets the size. A zero width, height or ratio gives 0.
        int w, h, n, d, size;
    } cases[] = {
        {1920, 1080, 4, 3, 3}, {640, 480, 4, 3, 1}, {1280, 720, 16, 9, 2}, {1280, 2000, 4, 3, 3},
        {0, 1080, 4, 3, 0},    {1920, 0, 4, 3, 0},  {1920, 1080, 0, 3, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(menu::pointer_pixel_size(c.w, c.h, c.n, c.d), c.size) << c.w << "x" << c.h;
}

}  // namespace
