// Textured triangles and sprites into the textured batch: the vertex building, the
// resolve before GL-drawn texels are sampled, and the batch break rules.
#include <string.h>

#include "gpu/meta/gpu_meta.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/gl_backend.h"
#include "renderer_gl/gl_coherency.h"
#include "renderer_gl/gl_paths.h"
#include "renderer_gl/gl_prim_state.h"
#include "renderer_gl/gl_readouts.h"
#include "renderer_gl/gl_renderer.h"

namespace {

// The fog code stays neutral until the game layer maps packet signatures to codes: a
// raw packet hash does not fit the vertex bits. HUD hint and backdrop class come from
// the GPU side per primitive.
constexpr int kSignature = -1;

struct Primitive {
    uint32_t page;
    int clut_x, clut_y, raw, semi;
    int limits[4];
};

// Texel spans of a page for the colour depth, and of its CLUT.
int page_depth(uint32_t page) {
    const int d = (int)((page >> 7) & 3);
    return d > 2 ? 2 : d;
}

bool overlaps(const GlDirtyRect& r, int x1, int y1, int x2, int y2) {
    return r.present && x1 <= r.x2 && x2 >= r.x1 && y1 <= r.y2 && y2 >= r.y1;
}

// What the primitive samples must be in the native VRAM texture: GL-drawn pixels under
// the page or the CLUT are resolved first.
void resolve_sampled(const Primitive& p) {
    if (!gl.drawn.present) return;
    const int depth = page_depth(p.page);
    const int px = (int)(p.page & 15) * 64, py = (int)((p.page >> 4) & 1) * 256;
    const int span = depth == 0 ? 64 : (depth == 1 ? 128 : 256);
    bool hit = overlaps(gl.drawn, px, py, px + span - 1, py + 255);
    // A page past the right edge continues at x 0.
    if (px + span > GL_VRAM_W) hit = hit || overlaps(gl.drawn, 0, py, px + span - 1 - GL_VRAM_W, py + 255);
    if (depth < 2) {
        const int n = depth == 0 ? 16 : 256;
        hit = hit || overlaps(gl.drawn, p.clut_x, p.clut_y, p.clut_x + n - 1, p.clut_y);
    }
    if (!hit) return;
    gl_flush_batches();
    gl_vram_resolve_native();
}

GlTexturedKey key_for(const Primitive& p) {
    GlTexturedKey k;
    k.semi = (p.semi == 2 || gl.mask_check) ? p.semi : 4;
    k.mask_set = gl.mask_set;
    k.filter = gl.texture_filter;
    k.backdrop = gl_prim_backdrop();
    k.window[0] = gl.window_mask_x;
    k.window[1] = gl.window_mask_y;
    k.window[2] = gl.window_offset_x;
    k.window[3] = gl.window_offset_y;
    return k;
}

// The first differing key field, or -1.
int break_reason(const GlTexturedKey& a, const GlTexturedKey& b) {
    if (a.semi != b.semi) return GL_BREAK_SEMI;
    if (a.mask_set != b.mask_set) return GL_BREAK_MASK_SET;
    if (a.filter != b.filter) return GL_BREAK_FILTER;
    if (a.backdrop != b.backdrop) return GL_BREAK_BACKDROP;
    if (memcmp(a.window, b.window, sizeof a.window) != 0) return GL_BREAK_WINDOW;
    return -1;
}

bool immediate(const Primitive& p) { return p.semi == 2 || (gl.mask_check && p.semi >= 0); }

void count_break_and_draw(int reason) {
    ++gl.breaks[reason];
    gl_draw_textured_batch();
}

int raw_bits(int raw) {
    int bits = raw ? 1 : 0;
    if (kSignature >= 4096)
        bits |= 0x200000 | (kSignature - 4096) << 2;
    else if (kSignature >= 0)
        bits |= kSignature << 2 | 2;
    else
        bits |= gl_prim_hud_hint() << 2;
    return bits;
}

void put_vertex(float* v, const Primitive& p, int x, int y, float u, float tv, const float* rgb) {
    memset(v, 0, GL_TEXTURED_FLOATS * sizeof(float));
    v[0] = (float)x;
    v[1] = (float)y;
    v[2] = u;
    v[3] = tv;
    // The modulation value in 5-bit steps (read back with floor), rounding built in.
    for (int c = 0; c < 3; ++c) v[4 + c] = rgb[c] / 31.875f;
    v[7] = 1.0f;
    v[8] = (float)((p.page & 15) * 64);
    v[9] = (float)(((p.page >> 4) & 1) * 256);
    v[10] = (float)p.clut_x;
    v[11] = (float)p.clut_y;
    v[12] = (float)page_depth(p.page);
    v[13] = (float)raw_bits(p.raw);
    for (int i = 0; i < 4; ++i) v[14 + i] = (float)p.limits[i];
    v[18] = p.semi < 0 ? 0.0f : (float)(p.semi + 1);
    v[19] = -1.0f;  // no corrected geometry: the mirror takes x from a_visual_pos
    v[20] = (float)x;
    v[21] = (float)y;
}

// Steps 1-6 of appending: flushes and breaks, then the vertices.
void append(const Primitive& p, const int* xs, const int* ys, const float* us, const float* vs,
            const float* colours) {
    gl_flush_untextured_batch();
    gl_upload_pending_rects();
    resolve_sampled(p);
    gl_note_gpu_draw_bounds(xs, ys, 3, 0);
    gl_note_textured_polygon();
    const GlTexturedKey key = key_for(p);
    if (gl.textured_count) {
        if (immediate(p)) {
            count_break_and_draw(GL_BREAK_IMMEDIATE);
        } else {
            const int reason = break_reason(gl.textured_key, key);
            if (reason >= 0) count_break_and_draw(reason);
        }
    }
    if (gl.textured_count + 3 > GL_BATCH_VERTICES) count_break_and_draw(GL_BREAK_CAPACITY);
    if (!gl.textured_count) {
        gl.textured_key = key;
        gl.textured_semi = false;
    }
    gl.textured_semi = gl.textured_semi || p.semi >= 0;
    for (int i = 0; i < 3; ++i)
        put_vertex(&gl.textured[(size_t)(gl.textured_count + i) * GL_TEXTURED_FLOATS], p, xs[i], ys[i], us[i], vs[i],
                   &colours[3 * i]);
    gl.textured_count += 3;
    if (immediate(p)) gl_flush_textured_batches();
}

}  // namespace

void gl_flush_batches(void) {
    gl_flush_untextured_batch();
    gl_flush_textured_batches();
}

void gl_draw_textured_triangle(const int* xs, const int* ys, const int* us, const int* vs, const float* colours,
                               uint32_t page, int clut_x, int clut_y, int raw, int semi, const int* limits) {
    if (!gl.ready) return;
    Primitive p{page, clut_x, clut_y, raw, semi, {0, 0, 255, 255}};
    float fu[3], fv[3], steps[9];
    int m5[3][3];
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) {
            const int m = (int)(colours[3 * i + c] * 255.0f + 0.5f);
            m5[c][i] = (m < 0 ? 0 : (m > 255 ? 255 : m)) >> 3;
            steps[3 * i + c] = (float)m5[c][i] + 0.5f;
        }
    if (limits) {
        memcpy(p.limits, limits, sizeof p.limits);
        for (int i = 0; i < 3; ++i) fu[i] = (float)us[i], fv[i] = (float)vs[i];
    } else {
        // A triangle's texel coordinates round to the nearest texel at the pixel's own
        // position, as the console's do: a half on, less what the sample point's 1/64
        // pixel shift adds, and a hair more so that exact halves round up.
        const double dx1 = xs[1] - xs[0], dy1 = ys[1] - ys[0], dx2 = xs[2] - xs[0], dy2 = ys[2] - ys[0];
        const double area = dx1 * dy2 - dx2 * dy1;
        const auto shift = [&](const int* a) {
            if (area == 0) return 0.0;
            const double a1 = a[1] - a[0], a2 = a[2] - a[0];
            return ((a1 * dy2 - a2 * dy1) + (a2 * dx1 - a1 * dx2)) / area / 64.0;
        };
        const double su = shift(us), sv = shift(vs);
        for (int i = 0; i < 3; ++i) {
            fu[i] = (float)(us[i] + 0.5 + 1.0 / 65536 - su);
            fv[i] = (float)(vs[i] + 0.5 + 1.0 / 65536 - sv);
        }
        // Colours are planes too: the same shift taken off.
        for (int c = 0; c < 3; ++c) {
            const double sc = shift(m5[c]);
            for (int i = 0; i < 3; ++i) steps[3 * i + c] = (float)(m5[c][i] + 0.5 + 1.0 / 65536 - sc);
        }
    }
    append(p, xs, ys, fu, fv, steps);
}

void gl_draw_textured_rect(int x, int y, int w, int h, int u0, int v0, int u1, int v1, int clut_x, int clut_y,
                           uint32_t page, int semi, int flip) {
    if (!gl.ready || w <= 0 || h <= 0) return;
    const bool fx = flip & RENDERER_FLIP_X, fy = flip & RENDERER_FLIP_Y;
    const int eu = renderer_flip_end(u0, u1, fx), ev = renderer_flip_end(v0, v1, fy);
    int limits[4];
    renderer_uv_axis_range(u0, eu, &limits[0], &limits[2]);
    renderer_uv_axis_range(v0, ev, &limits[1], &limits[3]);
    // A flipped axis starts one texel on, so that the texel at a pixel is start - k.
    const int a = fx ? u0 + 1 : u0, b = fx ? eu + 1 : eu;
    const int c = fy ? v0 + 1 : v0, d = fy ? ev + 1 : ev;
    float colours[9];
    for (int i = 0; i < 3; ++i)
        colours[3 * i] = (float)gl.color_r / 255.0f, colours[3 * i + 1] = (float)gl.color_g / 255.0f,
                    colours[3 * i + 2] = (float)gl.color_b / 255.0f;
    const int xs1[3] = {x, x + w, x}, ys1[3] = {y, y, y + h};
    const int us1[3] = {a, b, a}, vs1[3] = {c, c, d};
    const int xs2[3] = {x + w, x, x + w}, ys2[3] = {y, y + h, y + h};
    const int us2[3] = {b, a, b}, vs2[3] = {c, d, d};
    gl_draw_textured_triangle(xs1, ys1, us1, vs1, colours, page, clut_x, clut_y, gl.color_raw, semi, limits);
    gl_draw_textured_triangle(xs2, ys2, us2, vs2, colours, page, clut_x, clut_y, gl.color_raw, semi, limits);
}
