// Triangles and lines, untextured and textured: GL and the software rasteriser agree inside the shapes (Gouraud
// within one 5-bit step a channel); where they differ, the pixel lies within one pixel
// of the software outline.
#include <cstdlib>
#include <string>

#include "gl_fixture.h"
#include "gl_textures.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/gl_renderer.h"

namespace gl_test {
namespace {

constexpr uint16_t kBackground = 0x0421;  // (1, 1, 1): no drawn colour equals it

struct DrawCase {
    const char* name;
    std::vector<uint32_t> words;
    bool gouraud;
};

uint16_t at(const Vram& v, int x, int y) { return v[(size_t)(y & 511) * 1024 + (size_t)(x & 1023)]; }

// Pixel (x, y) is next to the software shape's edge: some neighbour (or itself) has the
// other drawn state.
bool near_outline(const Vram& sw, int x, int y) {
    const bool drawn = at(sw, x, y) != kBackground;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if ((at(sw, x + dx, y + dy) != kBackground) != drawn) return true;
    return false;
}

bool within_a_step(uint16_t a, uint16_t b) {
    for (int shift = 0; shift < 15; shift += 5)
        if (std::abs(((a >> shift) & 31) - ((b >> shift) & 31)) > 1) return false;
    return (a & 0x8000) == (b & 0x8000);
}

const DrawCase kCases[] = {
    {"FlatTriangle", {0x20F08040u, xy(20, 20), xy(120, 40), xy(50, 110)}, false},
    {"FlatTriangleSemiAdditive", {0xE1000020u, 0x2240A0F0u, xy(300, 30), xy(220, 90), xy(330, 120)}, false},
    {"GouraudTriangle", {0x30FF0000u, xy(400, 20), 0x0000FF00u, xy(520, 60), 0x000000FFu, xy(430, 150)}, true},
    {"GouraudQuadStrip",
     {0x38F8F8F8u, xy(600, 20), 0x00101010u, xy(700, 20), 0x00808000u, xy(600, 90), 0x00008080u, xy(700, 100)},
     true},
    {"Lines", {0x40FFFFFFu, xy(10, 200), xy(200, 260), 0x4000FF00u, xy(30, 300), xy(30, 380)}, false},
    {"ShadedLine", {0x50FF0000u, xy(300, 200), 0x000000FFu, xy(420, 330)}, true},
    // Textured triangles read page 8 (4-bit 0x08, 8-bit 0x88, 15-bit 0x108) and the CLUT.
    {"TexturedTriangle4BitRaw",
     texture_words() + std::vector<uint32_t>{0x25000000u, xy(20, 200), kClutWord | 0x0000u, xy(180, 215),
                                              0x00080000u | 0x00F0u, xy(40, 330), 0xC010u},
     false},
    {"TexturedQuad8BitModulated",
     texture_words() + std::vector<uint32_t>{0x2C808080u, xy(600, 200), kClutWord | 0x0000u, xy(700, 200),
                                              0x00880000u | 0x0064u, xy(600, 300), 0x6400u, xy(700, 300),
                                              0x6464u},
     false},
    {"TexturedTriangle15BitSemi",
     texture_words() + std::vector<uint32_t>{0xE1000108u | 1u << 5, 0x26A0A0A0u, xy(300, 400), 0x0000u,
                                              xy(420, 380), 0x01280000u | 0x0030u, xy(350, 500), 0x3C08u},
     false},
    {"GouraudTexturedTriangle",
     texture_words() + std::vector<uint32_t>{0x34FF8040u, xy(800, 20), kClutWord | 0x0000u, 0x0040FF80u,
                                              xy(1000, 60), 0x00080000u | 0x00C8u, 0x00808080u, xy(850, 180),
                                              0xA010u},
     true},
};

class GlDrawing : public GlTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(GlDrawing, InteriorsAgreeAndEdgesStayWithinAPixel) {
    const auto steps = [] {
        gp0({0x02080808u, xy(0, 0), xy(1023, 511)});
        gp0(GetParam().words);
    };
    const Vram sw = run_on(&sw_renderer_ops, steps);
    const Vram gl = run_on(gl_renderer_get_ops(), steps);
    int drawn = 0, off_outline = 0, colour_off = 0;
    std::string first;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 1024; ++x) {
            const uint16_t a = at(sw, x, y), b = at(gl, x, y);
            drawn += a != kBackground;
            if (a == b) continue;
            const bool edge = near_outline(sw, x, y);
            const bool both_drawn = a != kBackground && b != kBackground;
            if (both_drawn && (GetParam().gouraud ? within_a_step(a, b) : edge)) continue;
            if (!both_drawn && edge) continue;
            (both_drawn ? colour_off : off_outline)++;
            if (first.empty())
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") sw " + std::to_string(a) + " gl " +
                        std::to_string(b);
        }
    EXPECT_GT(drawn, 50);
    EXPECT_EQ(off_outline, 0) << first;
    EXPECT_EQ(colour_off, 0) << first;
}

INSTANTIATE_TEST_SUITE_P(Cases, GlDrawing, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gl_test
