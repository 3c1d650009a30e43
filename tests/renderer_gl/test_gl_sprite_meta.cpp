// What a sprite's metadata gives its vertices at 2x with geometry correction: a sprite
// placed by its object plane moves its edges in the wide target (VRAM read back by GP0
// C0 stays the software renderer's), and a sky sprite's top edge takes the sky row's tag.
#include <vector>

#include "gl_wide_scene.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_renderer.h"

namespace gl_test {
namespace {

using GlSpriteMeta = GlWideScene;

TEST_F(GlSpriteMeta, ASpritePlacedByItsObjectPlaneMovesItsEdges) {
    // Offsets: left edge 3 out, right edge 4 out, top 2 up, bottom unchanged.
    for (float value : {1.0f, 0.0f}) {
        SCOPED_TRACE(value);
        const Picture p = draw_wide(
            [value](const RendererOps* ops) {
                gp0({0xE1000000u | kBluePage});
                slot(ops->set_object_plane, value, -3.0f, 4.0f, -2.0f, 0.0f);
                gp0({0x65000000u, xy(100, 100), 0, xy(32, 32)});
            },
            "placed sprite");
        const char moved = value > 0.0f ? 'b' : 'g';
        EXPECT_EQ(hue(p.at(116, 116)), 'b');
        EXPECT_EQ(hue(p.at(98, 116)), moved) << "left";
        EXPECT_EQ(hue(p.at(134, 116)), moved) << "right";
        EXPECT_EQ(hue(p.at(116, 98)), moved) << "top";
        EXPECT_EQ(hue(p.at(96, 116)), 'g');
        EXPECT_EQ(hue(p.at(136, 116)), 'g');
        EXPECT_EQ(hue(p.at(116, 132)), 'g') << "the bottom stays";
    }
}

TEST_F(GlSpriteMeta, ASkySpritesTopEdgeTakesTheSkyRowsTag) {
    run_on(gl_renderer_get_ops(), [] {
        // The GPU negates the tag of a sprite whose bottom is the sky row.
        renderer_set_sprite_depth(-5.0f);
        renderer_draw_sprite(100, 100, 32, 16, 0, 0, 0, 0, kBluePage, 0);
        renderer_set_sprite_depth(0.0f);
        ASSERT_EQ(gl.textured_count, 6);
        for (int i = 0; i < 6; ++i) {
            const float* vertex = &gl.textured[(size_t)i * GL_TEXTURED_FLOATS];
            EXPECT_EQ(vertex[27], vertex[1] == 100.0f ? 5.0f : -5.0f) << "vertex " << i << " at y " << vertex[1];
        }
    });
}

}  // namespace
}  // namespace gl_test
