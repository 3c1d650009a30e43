// GP0 word streams and the exact renderer calls they make.
#include <algorithm>

#include "case_name.h"
#include "gp0_fixture.h"

namespace gpu_test {
namespace {

using Calls = std::vector<std::string>;
using Words = std::vector<uint32_t>;

// The first number is the enable flag, the second the blend mode. An opaque primitive still has to
// send this call, so that blending left on by the one before cannot leak into it. Setup 0xE1000040
// with a semi-transparent command gives "1 2" instead, since 0x40 >> 5 is mode 2.
const std::string kSemiOff = "set_semi_transparency 0 0";
// Expected before each triangle, so a quad split in two shows it twice. Rectangles, sprites and
// lines go without it.
const std::string kNoW = "set_perspective_w 0 0 0 0";
// Expected before each triangle that takes its colours from a texture with a single or a shaded
// tint, once per half of a split quad. The limits are plus and minus 2^20, far outside the 11-bit
// range of vertex coordinates.
const std::string kWholeBand = "set_draw_band -1048576 1048576 2";

// Packs a corner for E3 or E4 with x in the low ten bits and y from bit 10 up. Nothing is masked,
// so an x above 1023 or a negative value would spill into the neighbouring fields. area(0xE3, 100,
// 100) is 0xE3019064.
uint32_t area(uint32_t op, int x, int y) { return op << 24 | (uint32_t)y << 10 | (uint32_t)x; }
// Texture coordinate word: u in the low byte, v in the next, and a high half whose meaning depends
// on the vertex. The rows put the palette there on the first vertex and the texpage on the second.
// uv(1, 2, kClut) is 0x4B050201. Values of u or v above 255 would run into the next field.
uint32_t uv(int u, int v, uint32_t high = 0) { return high << 16 | (uint32_t)v << 8 | (uint32_t)u; }
// The low six bits count x in steps of 16, so 5 stands for 80, and y starts at bit 6. The expected
// calls show the unpacked pair "80 300".
constexpr uint32_t kClut = 5 | 300 << 6;  // palette at (80, 300)

// One row of the table. Setup and words go through the same port, and the split between them
// decides which calls are compared.
struct Case {
    const char* name;
    // State a row depends on, such as a draw area, an offset or an E1 draw mode. These commands
    // make renderer calls too, for example set_draw_area, which is why they are kept apart from
    // the words under test.
    Words setup;  // words written before, their calls not checked
    // A complete stream: each command needs its full word count, and a polyline its terminator.
    // Several rows end in an extra 0xE6 command, whose set_mask call proves that the port
    // recognised the end of the polyline and did not take the next word for another vertex.
    Words words;
    // The full list in order, arguments in decimal. Untextured colours arrive in 15 bits, five per
    // channel with red lowest: 0x0000FF gives 31, 0x00FF00 gives 992 and 0xFF0000 gives 31744.
    // Shaded textured triangles get 24-bit colours instead, so a red of 1 stays 1. An empty list
    // means that a dropped primitive may not even send its blend state.
    Calls expected;
};

// Limits are tested in pairs. An x extent of 511 - (-512) = 1023 is drawn, while 1023 - (-1) =
// 1024 is not; for y the limit lies between 511 and 512. Each half of a quad is judged by itself.
// The draw area test goes by bounding box: the triangle (0,0), (100,0), (0,100) never covers
// (100,100), yet it is kept because its box reaches that corner. Texpage 0x0855 reaches the
// renderer as 85, as only its low nine bits are passed on, and bits 5-6 choose blend mode 2.
const Case kCases[] = {
    {"mono triangle",
     {},
     {0x200000FF, vertex(0, 0), vertex(10, 0), vertex(0, 10)},
     {kSemiOff, kNoW, "draw_flat_triangle 0 0 10 0 0 10 31"}},
    {"x extent 1023 is drawn",
     {},
     {0x20000000, vertex(-512, 0), vertex(511, 0), vertex(0, 5)},
     {kSemiOff, kNoW, "draw_flat_triangle -512 0 511 0 0 5 0"}},
    {"x extent 1024 is not", {}, {0x20000000, vertex(-1, 0), vertex(1023, 0), vertex(0, 5)}, {}},
    {"y extent 511 is drawn",
     {},
     {0x20000000, vertex(0, -256), vertex(5, 255), vertex(0, 0)},
     {kSemiOff, kNoW, "draw_flat_triangle 0 -256 5 255 0 0 0"}},
    {"y extent 512 is not", {}, {0x20000000, vertex(0, -256), vertex(5, 256), vertex(0, 0)}, {}},
    {"quad is split into (0,1,2) and (2,1,3)",
     {},
     {0x280000F8, vertex(0, 0), vertex(10, 0), vertex(0, 10), vertex(12, 10)},
     {kSemiOff, kNoW, "draw_flat_triangle 0 0 10 0 0 10 31", kNoW, "draw_flat_triangle 0 10 10 0 12 10 31"}},
    {"quad whose first half is too large draws its second",
     {},
     {0x28000000, vertex(-600, 0), vertex(10, 0), vertex(500, 10), vertex(10, 20)},
     {kSemiOff, kNoW, "draw_flat_triangle 500 10 10 0 10 20 0"}},
    {"quad with both halves too large",
     {},
     {0x28000000, vertex(-600, 0), vertex(500, 0), vertex(-600, 10), vertex(500, 10)},
     {}},
    {"triangle outside the draw area",
     {area(0xE3, 100, 100), area(0xE4, 200, 200)},
     {0x20000000, vertex(0, 0), vertex(50, 0), vertex(0, 50)},
     {}},
    {"triangle touching the draw area's corner",
     {area(0xE3, 100, 100), area(0xE4, 200, 200)},
     {0x20000000, vertex(0, 0), vertex(100, 0), vertex(0, 100)},
     {kSemiOff, kNoW, "draw_flat_triangle 0 0 100 0 0 100 0"}},
    {"offset is added after the size test",
     {0xE5000000 | 50 << 11 | 100},
     {0x20000000, vertex(-512, 0), vertex(511, 0), vertex(0, 5)},
     {kSemiOff, kNoW, "draw_flat_triangle -412 50 611 50 100 55 0"}},
    {"offset moves a triangle out of the draw area",
     {0xE5000000 | 0 << 11 | 1000},
     {0x20000000, vertex(30, 0), vertex(40, 0), vertex(30, 10)},
     {}},
    {"semi-transparent axis-aligned mono quad is one rectangle",
     {0xE1000040},
     {0x2A0000FF, vertex(10, 10), vertex(30, 10), vertex(10, 20), vertex(30, 20)},
     {"set_semi_transparency 1 2", "draw_rect 10 10 20 10 31"}},
    {"mono quad covering the display is one rectangle",
     {},
     {0x28000000, vertex(0, 0), vertex(320, 0), vertex(0, 240), vertex(320, 240)},
     {kSemiOff, "draw_rect 0 0 320 240 0"}},
    {"shaded triangle",
     {},
     {0x300000FF, vertex(0, 0), 0x0000FF00, vertex(10, 0), 0x00FF0000, vertex(0, 10)},
     {kSemiOff, kNoW, "draw_shaded_triangle 0 0 31 10 0 992 0 10 31744"}},
    {"shaded quad",
     {},
     {0x38000000, vertex(0, 0), 0x000000FF, vertex(10, 0), 0x0000FF00, vertex(0, 10), 0x00FF0000, vertex(12, 10)},
     {kSemiOff, kNoW, "draw_shaded_triangle 0 0 0 10 0 31 0 10 992", kNoW,
      "draw_shaded_triangle 0 10 992 10 0 31 12 10 31744"}},
    {"textured triangle takes its texpage's semi mode",
     {},
     {0x26808080, vertex(0, 0), uv(1, 2, kClut), vertex(10, 0), uv(11, 2, 0x0855), vertex(0, 10), uv(1, 12)},
     {"set_color 128 128 128 0", "set_semi_transparency 1 2", kWholeBand, kNoW,
      "draw_textured_triangle 0 0 1 2 10 0 11 2 0 10 1 12 80 300 85"}},
    {"rectangular textured quad is a sprite",
     {},
     {0x2D404040, vertex(10, 10), uv(0, 0, kClut), vertex(26, 10), uv(16, 0, 0x0005), vertex(10, 26), uv(0, 16),
      vertex(26, 26), uv(16, 16)},
     {"set_color 64 64 64 1", kSemiOff, "draw_sprite 10 10 16 16 0 0 80 300 5 0"}},
    {"rectangular textured quad with other texel extent is a stretched sprite",
     {},
     {0x2C808080, vertex(10, 10), uv(0, 0), vertex(26, 10), uv(15, 0, 0x0005), vertex(10, 26), uv(0, 15),
      vertex(26, 26), uv(15, 15)},
     {"set_color 128 128 128 0", kSemiOff, "draw_sprite_uv 10 10 16 16 0 0 15 15 0 0 5 0"}},
    {"skewed textured quad is two triangles",
     {},
     {0x2C808080, vertex(10, 10), uv(0, 0), vertex(26, 12), uv(16, 0, 0x0005), vertex(10, 26), uv(0, 16),
      vertex(26, 26), uv(16, 16)},
     {"set_color 128 128 128 0", kSemiOff, kWholeBand, kNoW,
      "draw_textured_triangle 10 10 0 0 26 12 16 0 10 26 0 16 0 0 5", kWholeBand, kNoW,
      "draw_textured_triangle 10 26 0 16 26 12 16 0 26 26 16 16 0 0 5"}},
    {"shaded textured quad with the raw flag",
     {},
     {0x3D000001, vertex(0, 0), uv(0, 0, kClut), 0x00000002, vertex(8, 0), uv(8, 0, 0x0185), 0x00000003, vertex(0, 8),
      uv(0, 8), 0x00000004, vertex(8, 8), uv(8, 8)},
     {kSemiOff, kWholeBand, kNoW, "draw_shaded_textured_triangle 0 0 0 0 1 8 0 8 0 2 0 8 0 8 3 80 300 389 1", kWholeBand,
      kNoW,
      "draw_shaded_textured_triangle 0 8 0 8 3 8 0 8 0 2 8 8 8 8 4 80 300 389 1"}},
    {"mono line", {}, {0x400000FF, vertex(0, 0), vertex(10, 5)}, {kSemiOff, "draw_line 0 0 10 5 31"}},
    {"line of 1024 pixels is not drawn", {}, {0x40000000, vertex(-600, 0), vertex(500, 0)}, {}},
    {"shaded semi-transparent line",
     {},
     {0x520000FF, vertex(0, 0), 0x00FF0000, vertex(10, 5)},
     {"set_semi_transparency 1 0", "draw_shaded_line 0 0 31 10 5 31744"}},
    {"mono polyline: terminators in the first two vertex places are vertices",
     {},
     {0x480000FF, 0x50005000, 0x50005000, vertex(10, 10), 0x55555555, 0xE6000001},
     {kSemiOff, "draw_line 0 0 0 0 31", "draw_line 0 0 10 10 31", "set_mask 1 0"}},
    {"mono polyline skips a long segment and goes on from its end",
     {},
     {0x48000000, vertex(-600, 0), vertex(500, 0), vertex(500, 10), 0x50005000},
     {kSemiOff, "draw_line 500 0 500 10 0"}},
    {"mono polyline segments carry the offset",
     {0xE5000000 | 50 << 11 | 100},
     {0x4A000000, vertex(0, 0), vertex(1, 1), 0x55555555},
     {"set_semi_transparency 1 0", "draw_line 100 50 101 51 0"}},
    {"shaded polyline: a colour after the first vertex is never a terminator",
     {},
     {0x580000FF, vertex(0, 0), 0x50005000, vertex(10, 0), 0x00FF0000, vertex(10, 10), 0x55555555, 0xE6000002},
     {kSemiOff, "draw_shaded_line 0 0 31 10 0 320", "draw_shaded_line 10 0 320 10 10 31744", "set_mask 0 1"}},
    {"variable rectangle width is limited to 1023",
     {},
     {0x600000FF, vertex(5, 5), 0x00100400},
     {kSemiOff, "draw_rect 5 5 1023 16 31"}},
    {"variable rectangle of width 0", {}, {0x60000000, vertex(5, 5), 0x00100000}, {}},
    {"16x16 rectangle outside the draw area is drawn",
     {area(0xE3, 100, 100), area(0xE4, 200, 200)},
     {0x78000000, vertex(0, 0)},
     {kSemiOff, "draw_rect 0 0 16 16 0"}},
    {"8x8 rectangle outside the draw area is dropped",
     {area(0xE3, 100, 100), area(0xE4, 200, 200)},
     {0x70000000, vertex(0, 0)},
     {}},
    {"dot outside the draw area is dropped",
     {area(0xE3, 100, 100), area(0xE4, 200, 200)},
     {0x68000000, vertex(0, 0)},
     {}},
    {"dot inside", {}, {0x6A00001F, vertex(3, 4)}, {"set_semi_transparency 1 0", "draw_rect 3 4 1 1 3"}},
    {"1x1 sprite outside the draw area is drawn",
     {0xE1000095, area(0xE3, 100, 100), area(0xE4, 200, 200)},
     {0x6C808080, vertex(0, 0), uv(3, 4, kClut)},
     {"set_color 128 128 128 0", kSemiOff, "draw_sprite 0 0 1 1 3 4 80 300 149 0"}},
    {"8x8 sprite",
     {0xE1000095},
     {0x75102030, vertex(7, 8), uv(3, 4, kClut)},
     {"set_color 48 32 16 1", kSemiOff, "draw_sprite 7 8 8 8 3 4 80 300 149 0"}},
    {"16x16 sprite outside the draw area is dropped",
     {area(0xE3, 100, 100), area(0xE4, 200, 200)},
     {0x7C808080, vertex(0, 0), uv(3, 4)},
     {}},
    {"variable sprite",
     {0xE1000095},
     {0x66808080, vertex(8, 9), uv(1, 2, kClut), 0x00200010},
     {"set_sprite_depth 0", "set_color 128 128 128 0", "set_semi_transparency 1 0",
      "draw_sprite 8 9 16 32 1 2 80 300 149 0"}},
    {"E1 bit 12 flips sprites in x",
     {0xE1001095},
     {0x75102030, vertex(7, 8), uv(3, 4, kClut)},
     {"set_color 48 32 16 1", kSemiOff, "draw_sprite 7 8 8 8 3 4 80 300 149 1"}},
    {"E1 bit 13 flips sprites in y",
     {0xE1002095},
     {0x6C808080, vertex(0, 0), uv(3, 4, kClut)},
     {"set_color 128 128 128 0", kSemiOff, "draw_sprite 0 0 1 1 3 4 80 300 149 2"}},
    {"E1 bits 12 and 13 flip a variable sprite both ways",
     {0xE1003095},
     {0x66808080, vertex(8, 9), uv(1, 2, kClut), 0x00200010},
     {"set_sprite_depth 0", "set_color 128 128 128 0", "set_semi_transparency 1 0",
      "draw_sprite 8 9 16 32 1 2 80 300 149 3"}},
    {"a polygon's texpage keeps the flip for later sprites",
     {0xE1003000, 0x24808080, vertex(0, 0), uv(0, 0), vertex(8, 0), uv(8, 0, 0x0005), vertex(0, 8), uv(0, 8)},
     {0x7C808080, vertex(0, 0), uv(3, 4)},
     {"set_color 128 128 128 0", kSemiOff, "draw_sprite 0 0 16 16 3 4 0 0 5 3"}},
    {"a textured quad drawn as a sprite is never flipped",
     {0xE1003000},
     {0x2D404040, vertex(10, 10), uv(0, 0, kClut), vertex(26, 10), uv(16, 0, 0x0005), vertex(10, 26), uv(0, 16),
      vertex(26, 26), uv(16, 16)},
     {"set_color 64 64 64 1", kSemiOff, "draw_sprite 10 10 16 16 0 0 80 300 5 0"}},
    {"E1 hands the dither bit", {}, {0xE1000FFF}, {"set_dither 1"}},
    {"E2 keeps 20 bits", {}, {0xE2ABCDEF}, {"set_texture_window " + std::to_string(0xBCDEF)}},
    {"E3 and E4 set the corners",
     {},
     {area(0xE3, 5, 7), area(0xE4, 200, 300)},
     // Without widescreen each new draw area returns drawing to the normal target.
     {"set_draw_area 5 7 1023 511", "end_wide_target", "set_draw_area 5 7 200 300", "end_wide_target"}},
    {"E5 sign-extends both halves", {}, {0xE5000000 | 0x7FF << 11 | 0x400}, {"set_draw_offset -1024 -1"}},
    {"E6 mask bits", {}, {0xE6000003}, {"set_mask 1 1"}},
    {"ignored codes",
     {},
     {0x00000000, 0x01000000, 0x03000000, 0x1E000000, 0xE0000000, 0xE7000000, 0xEF000000, 0xFF000000},
     {}},
};

// gtest shows a parameter type it cannot print as raw bytes, which for a struct of strings and
// vectors says nothing about the row that failed.
GPU_TEST_PRINTS_NAME(Case)

class Gp0DrawCalls : public Gp0Calls, public ::testing::WithParamInterface<Case> {};

// Runs a row in two steps, so that the calls made by the setup stay out of the comparison. Rows
// that set a draw area and expect no calls would fail otherwise, since E3 and E4 each make calls
// of their own.
TEST_P(Gp0DrawCalls, MakesExactlyTheseCalls) {
    const Case& c = GetParam();
    write(c.setup);
    // Comparing whole vectors makes an extra, missing or reordered call a failure, so a change in
    // the order of state calls shows up here even where the picture would be the same.
    EXPECT_EQ(run(c.words), c.expected);
    // The port must have used up the stream. A command length that is too long would leave it
    // waiting for more words, which an empty list of expected calls could not reveal.
    EXPECT_TRUE(gpu_gp0_idle());
}

// gtest needs names that are unique in the suite and made of letters, digits or underscores, so
// the row names with their spaces cannot serve unchanged. Give a new row a distinct name.
INSTANTIATE_TEST_SUITE_P(Table, Gp0DrawCalls, ::testing::ValuesIn(kCases),
                         case_name<Case>);

// Checks the decoded fields behind the calls in the table. Most values are all ones or lopsided,
// so a field taken from the wrong bits or with the wrong width gives a different number.
TEST_F(Gp0Calls, EnvironmentCommandsSetTheDrawState) {
    // 0xFFF sets the twelve low E1 bits: four for texpage x, one for y, two each for blend mode
    // and depth, then three single flags. The E6 value sets only bit 1, so swapped mask flags
    // would be noticed.
    write({0xE1000FFF, 0xE2ABCDEF, area(0xE3, 5, 7), area(0xE4, 200, 300),
           0xE5000000 | 0x7FF << 11 | 0x400, 0xE6000002});
    const GpuState& g = gpu_state;
    EXPECT_EQ(g.texpage_x, 15);
    EXPECT_EQ(g.texpage_y, 1);
    EXPECT_EQ(g.semi_mode, 3);
    EXPECT_EQ(g.tex_depth, 3);
    EXPECT_EQ(g.dither, 1);
    EXPECT_EQ(g.draw_to_display, 1);
    EXPECT_EQ(g.texture_disable, 1);
    // Only 20 bits are kept, so the leading A of 0xABCDEF is dropped.
    EXPECT_EQ(g.texture_window, 0xBCDEFu);
    EXPECT_EQ(g.area_x1, 5);
    EXPECT_EQ(g.area_y1, 7);
    EXPECT_EQ(g.area_x2, 200);
    EXPECT_EQ(g.area_y2, 300);
    // The offsets are signed 11-bit numbers: 0x400 is the lowest, -1024, and 0x7FF is -1.
    EXPECT_EQ(g.offset_x, -1024);
    EXPECT_EQ(g.offset_y, -1);
    EXPECT_EQ(g.set_mask, 0);
    EXPECT_EQ(g.check_mask, 1);
    // The low eleven E1 bits sit in place as 0x7FF, check_mask adds 0x1000, and E1 bit 11 moves up
    // to bit 15 as 0x8000: together 0x97FF. Bit 11 of the status is set_mask, here 0. The mask
    // 0x9FFF leaves bits 13 and 14 out of the comparison.
    EXPECT_EQ(gpu_read_status() & 0x9FFFu, 0x97FFu);
}

// The renderer keeps its own texture window and mask: a reset tells it their reset
// values, as it does the dither, the draw area and the offset.
TEST_F(Gp0Calls, AResetGivesTheRendererEveryDrawStateItKeeps) {
    // Both values differ from their reset values, so the reset has something to undo.
    write({0xE2ABCDEF, 0xE6000003});
    // Drops the calls made by the two writes, so whatever is found below came from the reset.
    recorded_calls().clear();
    gpu_reset(0);
    const std::vector<std::string> calls = recorded_calls();
    // Looks only for the presence of each call, as a reset makes others too and their order does
    // not matter here.
    for (const char* call : {"set_texture_window 0", "set_mask 0 0", "set_dither 0"})
        EXPECT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << call;
}

// The status is read with the twelve low bits set, then again with bits 12 and 13 added. The two
// words must match although the flip flags have changed.
TEST_F(Gp0Calls, RectangleFlipIsKeptOutOfGpustatAndClearedByReset) {
    write({0xE1000FFF});
    const uint32_t status = gpu_read_status();
    write({0xE1003FFF});
    EXPECT_EQ(gpu_read_status(), status) << "GPUSTAT has no flip bits";
    EXPECT_EQ(gpu_state.rect_flip_x, 1);
    EXPECT_EQ(gpu_state.rect_flip_y, 1);
    // An E1 command replaces both flags: with only bit 12 given, the y flip set before is cleared.
    write({0xE1001000});
    EXPECT_EQ(gpu_state.rect_flip_x, 1);
    EXPECT_EQ(gpu_state.rect_flip_y, 0);
    gpu_gp1_write(0x00000000u);
    EXPECT_EQ(gpu_state.rect_flip_x, 0) << "GP1 reset clears the draw mode";
}

// The texpage 0x08FF disagrees with the current state on purpose. Its bit 9 is clear while dither
// is on, and its bit 11, which in E1 would disable textures, is set. Only the low nine bits may
// get through, giving 0x0FF.
TEST_F(Gp0Calls, PolygonTexpageChangesPageBitsButNotDitherOrTextureDisable) {
    write({0xE1000000 | 1u << 9});  // dither on
    write({0x24808080, vertex(0, 0), uv(0, 0), vertex(8, 0), uv(8, 0, 0x08FF), vertex(0, 8),
           uv(0, 8)});
    EXPECT_EQ(gpu_read_status() & 0x1FFu, 0x0FFu);
    EXPECT_TRUE(gpu_read_status() & (1u << 9));
    EXPECT_FALSE(gpu_read_status() & (1u << 15));
}

}  // namespace
}  // namespace gpu_test
