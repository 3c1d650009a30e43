// Triangles and lines, untextured and textured: GL and the software rasteriser agree inside the shapes (Gouraud
// within one 5-bit step a channel); where they differ, the pixel lies within one pixel
// of the software outline.
#include <string>

#include "gl_fixture.h"
#include "gl_textures.h"
#include "gl_tolerance.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/backend/gl_renderer.h"

namespace gl_test {
namespace {

constexpr uint16_t kBackground = 0x0421;  // (1, 1, 1): no drawn colour equals it

// One parameter of the suite: the name becomes the test's suffix, the words are a GP0 stream
// played on both renderers, and gouraud selects the looser colour tolerance.
struct DrawCase {
    const char* name;
    std::vector<uint32_t> words;
    bool gouraud;
};

// A textured polygon carries the CLUT in the high half of its first texture coordinate and the
// page in that of its second: 0x00080000 | 0x00F0 is page 8 with u 240, v 0. The 15-bit case
// writes 0x0128, page 0x108 with blend mode 1 in bits 5 and 6, because a polygon takes its mode
// from its own page word.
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
    // Both renderers replay this same lambda. The fill comes first and gives the comparison its
    // background: 0x080808 loses three bits a channel and becomes 1 | 1 << 5 | 1 << 10, which is
    // kBackground.
    const auto steps = [] {
        gp0({0x02080808u, xy(0, 0), xy(1023, 511)});
        gp0(GetParam().words);
    };
    const Vram sw = run_on(&sw_renderer_ops, steps);
    const Vram gl = run_on(gl_renderer_get_ops(), steps);
    const ToleranceReport r = compare_within_tolerance(sw, gl, kBackground, GetParam().gouraud);
    // Guards against an empty match: two renderers that drew nothing would also show no
    // differences.
    EXPECT_GT(r.drawn, 50);
    EXPECT_EQ(r.off_outline, 0) << r.first;
    EXPECT_EQ(r.colour_off, 0) << r.first;
}

// The generated names must be unique and hold no spaces or punctuation, as googletest requires of
// parameter names, so a new case needs a plain identifier.
INSTANTIATE_TEST_SUITE_P(Cases, GlDrawing, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gl_test
