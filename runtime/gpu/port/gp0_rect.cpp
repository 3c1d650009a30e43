// Rectangles and sprites (GP0 0x60-0x7F). Bits 3-4 of the opcode give the size
// (variable, 1x1, 8x8, 16x16), bit 2 the texture, bit 1 semi-transparency, bit 0 the
// raw-texture flag.
#include "gpu/gpu.h"
#include "gpu/gpu_state.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/port/gp0_handlers.h"
#include "gpu/port/gpu_decode.h"
#include "gpu/renderer/probe_lighting_services.h"
#include "gpu/renderer/renderer.h"
#include "gpu/wide/ws_model.h"
#include "gpu/wide/ws_transforms.h"

namespace {

enum class DrawAreaTest { none, rect };

// The drawing position of word 1; false when the draw-area test drops the primitive.
bool place(int32_t w, int32_t h, DrawAreaTest test, int32_t* x, int32_t* y) {
    const GpuState& g = gpu_state;
    *x = gpu_vertex_x(g.cmd_words[1]) + g.offset_x;
    *y = gpu_vertex_y(g.cmd_words[1]) + g.offset_y;
    return test == DrawAreaTest::none || !gpu_rect_outside_draw_area(*x, *y, w, h);
}

void flat_rect(uint32_t opcode, int32_t w, int32_t h, DrawAreaTest test) {
    const GpuState& g = gpu_state;
    const uint32_t* words = g.cmd_words;
    int32_t x, y;
    if (!place(w, h, test, &x, &y)) return;
    renderer_set_semi_transparency((opcode >> 1) & 1, g.semi_mode);
    renderer_draw_rect(x, y, w, h, gpu_color15(words[0]));
}

// Mode 2: a variable sprite the renderers count as backdrop is stretched over the wide
// picture, sampling its own texels.
bool stretched_backdrop(int32_t w, int32_t* x, int32_t* dw) {
    if (ws_mode() != 2 || !gpu_prim_is_backdrop()) return false;
    const GpuState& g = gpu_state;
    int32_t sx = *x - g.offset_x, sw = w;
    if (!ws_stretch_backdrop_span(&sx, &sw)) return false;
    *x = sx + g.offset_x;
    *dw = sw;
    return true;
}

void sprite(uint32_t opcode, int32_t w, int32_t h, DrawAreaTest test, bool variable = false) {
    const GpuState& g = gpu_state;
    const uint32_t* words = g.cmd_words;
    int32_t x, y;
    if (!place(w, h, test, &x, &y)) return;
    int32_t dw = w;
    const bool stretched = variable && stretched_backdrop(w, &x, &dw);
    const uint32_t color = words[0];
    const int raw = (int)(opcode & 1), semi = (int)((opcode >> 1) & 1);
    const int u = (int)(words[2] & 0xFF), v = (int)((words[2] >> 8) & 0xFF);
    const uint32_t clut = words[2] >> 16;
    const int texpage = gp0_draw_mode_texpage();
    renderer_set_color((int)(color & 0xFF), (int)((color >> 8) & 0xFF), (int)((color >> 16) & 0xFF),
                       raw);
    renderer_set_semi_transparency(semi, g.semi_mode);
    if (semi)
        ddgi_accumulate_flash_sprite(x, y, w, h, u, v, (int)clut, texpage, color & 0xFFFFFF, raw,
                                     1.0f);
    if (stretched)
        renderer_draw_sprite_uv(x, y, dw, h, u, v, u + w, v + h, gpu_clut_x(clut), gpu_clut_y(clut), texpage,
                                gp0_draw_mode_flip());
    else
        renderer_draw_sprite(x, y, w, h, u, v, gpu_clut_x(clut), gpu_clut_y(clut), texpage, gp0_draw_mode_flip());
}

}  // namespace

int gp0_draw_mode_texpage(void) {
    const GpuState& g = gpu_state;
    return g.texpage_x | g.texpage_y << 4 | g.semi_mode << 5 | g.tex_depth << 7;
}

int gp0_draw_mode_flip(void) {
    const GpuState& g = gpu_state;
    return (g.rect_flip_x ? RENDERER_FLIP_X : 0) | (g.rect_flip_y ? RENDERER_FLIP_Y : 0);
}

void gp0_rectangle(uint32_t opcode) {
    const uint32_t* words = gpu_state.cmd_words;
    const bool textured = opcode & 0x04;
    switch ((opcode >> 3) & 3) {
    case 0:
        if (textured) {
            const uint32_t size = words[3];
            // The sprite table lookup finds nothing here: depth 0, the sprite's own CLUT.
            renderer_set_sprite_depth(0.0f);
            sprite(opcode, (int32_t)(size & 0x3FF), (int32_t)((size >> 16) & 0x1FF),
                   DrawAreaTest::rect, true);
        } else {
            // The size is limited, not masked: 0x400 draws 1023 wide.
            uint32_t w = words[2] & 0xFFFF, h = words[2] >> 16;
            flat_rect(opcode, (int32_t)(w > 1023 ? 1023 : w), (int32_t)(h > 511 ? 511 : h),
                      DrawAreaTest::rect);
        }
        break;
    case 1:  // 1x1: the sprite skips the area test, the renderer clips it
        if (textured)
            sprite(opcode, 1, 1, DrawAreaTest::none);
        else
            flat_rect(opcode, 1, 1, DrawAreaTest::rect);
        break;
    case 2:
        if (textured)
            sprite(opcode, 8, 8, DrawAreaTest::rect);
        else
            flat_rect(opcode, 8, 8, DrawAreaTest::rect);
        break;
    default:
        if (textured)
            sprite(opcode, 16, 16, DrawAreaTest::rect);
        else
            flat_rect(opcode, 16, 16, DrawAreaTest::none);
        break;
    }
}
