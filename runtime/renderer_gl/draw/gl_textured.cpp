// Textured triangles and sprites into the textured batch: the vertex building, the
// resolve before GL-drawn texels are sampled, and the batch break rules.
#include <string.h>

#include <algorithm>

#include "gpu/meta/gpu_meta.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_coherency.h"
#include "renderer_gl/enhance/gl_depth_passes.h"
#include "renderer_gl/enhance/gl_depth_rules.h"
#include "renderer_gl/backend/gl_game_data.h"
#include "renderer_gl/draw/gl_prim_meta.h"
#include "renderer_gl/backend/gl_paths.h"
#include "renderer_gl/draw/gl_draw_lists.h"
#include "renderer_gl/draw/gl_prim_state.h"
#include "renderer_gl/diag/gl_readouts.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/draw/gl_split.h"

namespace {

// The fog code stays neutral until the game layer maps packet signatures to codes: a
// raw packet hash does not fit the vertex bits. HUD hint and backdrop class come from
// the GPU side per primitive.
constexpr int kSignature = -1;

struct Primitive {
    uint32_t page;
    int clut_x, clut_y, raw, semi;
    float limits[4];
    // What the mirror draws: positions, depths and flags resolved from the metadata,
    // and how the band and the view's yaw part it.
    GlMirrorData mirror;
    GlSplit split;
    float visual_flags;
    float material[2];
    bool ground;
    GlDepthBatch depth;  // world and hold flags, layer
    bool computed_limits;  // a triangle's own bounds: they bind the mirror only
    int backdrop;          // the backdrop decision over its x coordinates (its stretch mode)
    bool to_ordered;
    int layer;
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
    k.backdrop = p.backdrop;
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

// A vertex before it is written: canonical position, texel coordinates, the modulation
// in 5-bit steps, then the mirror's position, perspective weight (1 / w) and depth.
struct Vert {
    float x, y, u, v, rgb[3];
    float mx, my, q, camz;
};
constexpr int kVertFloats = (int)(sizeof(Vert) / sizeof(float));

void put_vertex(float* v, const Primitive& p, const Vert& c) {
    memset(v, 0, GL_TEXTURED_FLOATS * sizeof(float));
    v[0] = c.x;
    v[1] = c.y;
    v[2] = c.u;
    v[3] = c.v;
    // The modulation value in 5-bit steps (read back with floor), rounding built in.
    for (int k = 0; k < 3; ++k) v[4 + k] = c.rgb[k] / 31.875f;
    v[7] = 1.0f;
    v[8] = (float)((p.page & 15) * 64);
    v[9] = (float)(((p.page >> 4) & 1) * 256);
    v[10] = (float)p.clut_x;
    v[11] = (float)p.clut_y;
    v[12] = (float)(page_depth(p.page) + (p.computed_limits ? 4 : 0));
    v[13] = (float)raw_bits(p.raw);
    for (int i = 0; i < 4; ++i) v[14 + i] = p.limits[i];
    v[18] = p.semi < 0 ? 0.0f : (float)(p.semi + 1);
    v[19] = p.visual_flags;
    v[20] = c.mx;
    v[21] = c.my;
    v[22] = c.q;
    v[23] = c.camz;
    if (p.ground)
        for (int k = 0; k < 3; ++k) v[24 + k] = p.mirror.ground[k];
    v[27] = gl_prim_sky_tag_at(c.y);
    v[28] = p.material[0];
    v[29] = p.material[1];
}

// The mirror's share of a triangle: its resolved data, the turn-scaled depths, the
// material tag and the depth-pass flags (steps of the polygon path before appending).
void resolve_mirror(Primitive& p, const int* xs, const int* ys, const int* us, const int* vs, bool sprite) {
    p.mirror = gl_resolve_mirror(xs, ys);
    const float fx[3] = {(float)xs[0], (float)xs[1], (float)xs[2]};
    p.backdrop = gl_backdrop_is_central(fx, 1, 3, 0);
    GlMirrorData& m = p.mirror;
    const bool corrected = m.flags & GL_META_CORRECTED;
    p.visual_flags = gl_mirror_visual_flags(m);
    p.split = gl_split_triangle(m, !sprite);
    p.ground = gl.geometry_correction && m.ground[2] > 0.0f && m.flags == GL_META_CORRECTED;
    p.material[0] = p.material[1] = 0.0f;
    if (gl.wide_current >= 0 && !gl.window_mask_x && !gl.window_mask_y) {
        const int tag = gl_scene_tile_class(gl_settings.game_mode, p.page, p.clut_x, p.clut_y, us, vs);
        if (tag == 1 || tag == 2) {
            p.material[0] = (float)(tag + ((gl_settings.game_value >> 16) << 2));
            p.material[1] = tag == 1 ? (float)(gl_settings.game_value & 0xFFFF) : 0.0f;
        } else if (tag) {
            p.material[0] = (float)tag;
        } else if (corrected) {
            const int panel = gl_panel_tag(gl_settings.lighting, p.page, p.clut_x, p.clut_y, us, vs, m.tags);
            if (panel && gl_builtin_tile_texture()) p.material[0] = (float)panel;
        }
    }
    // Bounds a triangle samples; corrected geometry marks those one texel inside.
    p.computed_limits = !sprite;
    if (!sprite) {
        int lim[4];
        gl_uv_limits(xs, ys, us, vs, lim);
        for (int k = 0; k < 4; ++k) p.limits[k] = (float)lim[k];
        if (corrected) {
            const int* t[2] = {us, vs};
            for (int a = 0; a < 2; ++a) {
                int lo = std::min({t[a][0], t[a][1], t[a][2]}), hi = std::max({t[a][0], t[a][1], t[a][2]});
                if ((lo >> 8) != (hi >> 8)) lo = 0, hi = 255;
                lo &= 255, hi &= 255;
                if (lim[a] == lo + 1) p.limits[a] += 0.25f;
                if (lim[a + 2] == hi - 1) p.limits[a + 2] += 0.25f;
            }
        }
    }
    int layer = m.depth_class == 2 ? 0 : (m.depth_class == 3 ? (gl_settings.zbuffer_oracle ? 0 : 1) : m.depth_class);
    const bool consumer = gl_depth_consumer_on();
    p.layer = layer;
    p.to_ordered = layer != 0 && gl.geometry_correction && consumer;
    p.depth = GlDepthBatch{};
    p.depth.layer = p.to_ordered ? 0 : layer;
    p.depth.hold = p.ground && gl_depth.sprite_hold;
    p.depth.fillers = (m.flags & GL_META_GROWN) != 0;
}

// The vertices the split emits: the corners as they are or emptied on one side, and
// the fan's, interpolated from the corners. Under precise positions the view's turn
// weighs each triangle's perspective; every vertex's depth must be deep for the world
// flag.
int build_vertices(Primitive& p, const Vert* c, Vert* out, uint64_t* tags) {
    GlSplitVertex sv[12];
    const int n = gl_split_vertices(p.split, gl.wide_current >= 0, sv);
    const GlMirrorData& m = p.mirror;
    const int corrected = m.flags & GL_META_CORRECTED;
    const GlYaw yaw = gl_current_yaw();
    const float uv[6] = {c[0].u, c[0].v, c[1].u, c[1].v, c[2].u, c[2].v};
    const float rgb[9] = {c[0].rgb[0], c[0].rgb[1], c[0].rgb[2], c[1].rgb[0], c[1].rgb[1],
                          c[1].rgb[2], c[2].rgb[0], c[2].rgb[1], c[2].rgb[2]};
    const bool perspective = c[0].q > 0.0f && c[1].q > 0.0f && c[2].q > 0.0f;
    for (int k = 0; k < n; ++k) {
        const GlSplitVertex& s = sv[k];
        Vert& v = out[k];
        tags[k] = gl_split_tag(s, m.tags);
        if (gl_split_place(s, c, v)) continue;
        gl_split_attributes(uv, 2, 2, m.q, s.b, &v.u);
        gl_split_attributes(rgb, 3, 3, nullptr, s.b, v.rgb);
        v.q = perspective ? s.b[0] * c[0].q + s.b[1] * c[1].q + s.b[2] * c[2].q : 0.0f;
        v.camz = gl_yaw_scale_depth(yaw, s.mx, gl_split_depth(m.camz, s.b), corrected);
    }
    const bool precise = m.flags & GL_META_PRECISE;
    if (precise && yaw.s != 0.0f)
        for (int t = 0; t < n; t += 3) {
            const float columns[3] = {out[t].mx, out[t + 1].mx, out[t + 2].mx};
            float w[3] = {out[t].q, out[t + 1].q, out[t + 2].q};
            gl_yaw_vertex_weights(columns, w, yaw);
            for (int i = 0; i < 3; ++i) out[t + i].q = w[i];
        }
    const float deep = (gl_depth.margin + 1.0f) * 16.0f + 0.01f;
    bool world = (gl_settings.world_depth || gl_settings.zbuffer_oracle) && precise && n > 0;
    for (int k = 0; world && k < n; ++k) world = out[k].camz > deep;
    p.depth.world = world;
    return n;
}

// Steps 1-6 of appending: flushes and breaks, then the vertices.
void append(const Primitive& p, const int* xs, const int* ys, const Vert* verts, const uint64_t* tags, int count) {
    gl_flush_untextured_batch();
    gl_upload_pending_rects();
    resolve_sampled(p);
    if (!p.split.later) {
        gl_note_gpu_draw_bounds(xs, ys, 3, 0);
        gl_note_textured_polygon();
    }
    const GlTexturedKey key = key_for(p);
    // The depth passes' flags part the batch (no break is counted for them).
    const GlDepthBatch& b = gl_depth_batch;
    if (gl.textured_count &&
        ((!p.to_ordered && (p.depth.world != b.world || p.depth.hold != b.hold)) || p.depth.layer != b.layer))
        gl_draw_textured_batch();
    if (gl.textured_count) {
        if (immediate(p)) {
            count_break_and_draw(GL_BREAK_IMMEDIATE);
        } else {
            const int reason = break_reason(gl.textured_key, key);
            if (reason >= 0) count_break_and_draw(reason);
        }
    }
    if (gl.textured_count + count > GL_BATCH_VERTICES ||
        (p.to_ordered && gl_ordered_count() + count > GL_BATCH_VERTICES))
        count_break_and_draw(GL_BREAK_CAPACITY);
    if (p.to_ordered && gl_ordered_count() + count > GL_BATCH_VERTICES) gl_flush_textured_batches();
    if (!gl.textured_count) {
        gl.textured_key = key;
        gl.textured_semi = false;
        gl_depth_batch = p.depth;
    }
    gl_depth_batch.fillers = gl_depth_batch.fillers || p.depth.fillers;
    gl.textured_semi = gl.textured_semi || p.semi >= 0;
    float* first = &gl.textured[(size_t)gl.textured_count * GL_TEXTURED_FLOATS];
    for (int i = 0; i < count; ++i) put_vertex(first + (size_t)i * GL_TEXTURED_FLOATS, p, verts[i]);
    memcpy(&gl.textured_tags[gl.textured_count], tags, (size_t)count * sizeof *tags);
    gl.textured_count += count;
    if (p.to_ordered) gl_ordered_append(first, count, p.layer);
    if (immediate(p)) gl_flush_textured_batches();
}

}  // namespace

void gl_flush_batches(void) {
    gl_flush_untextured_batch();
    gl_flush_textured_batches();
    gl_deferred_lists_flush();
}

void gl_draw_textured_triangle(const int* xs, const int* ys, const int* us, const int* vs, const float* colours,
                               uint32_t page, int clut_x, int clut_y, int raw, int semi, const int* limits) {
    if (!gl.ready) return;
    Primitive p{};
    p.page = page, p.clut_x = clut_x, p.clut_y = clut_y, p.raw = raw, p.semi = semi;
    if (limits)
        for (int k = 0; k < 4; ++k) p.limits[k] = (float)limits[k];
    resolve_mirror(p, xs, ys, us, vs, limits != nullptr);
    if (p.split.dropped) return;
    float fu[3], fv[3], steps[9];
    int m5[3][3];
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) {
            const int m = (int)(colours[3 * i + c] * 255.0f + 0.5f);
            m5[c][i] = (m < 0 ? 0 : (m > 255 ? 255 : m)) >> 3;
            steps[3 * i + c] = (float)m5[c][i] + 0.5f;
        }
    if (limits) {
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
    // The corners: without corrected geometry the mirror takes only x from a_visual_pos.
    const GlMirrorData& m = p.mirror;
    const int corrected = m.flags & GL_META_CORRECTED;
    const GlYaw yaw = gl_current_yaw();
    Vert c[3];
    for (int i = 0; i < 3; ++i) {
        c[i] = Vert{(float)xs[i], (float)ys[i], fu[i], fv[i], {steps[3 * i], steps[3 * i + 1], steps[3 * i + 2]},
                    corrected ? m.x[i] : (float)xs[i], corrected ? m.y[i] : (float)ys[i],
                    m.q[i] > 0.0f ? 1.0f / m.q[i] : 0.0f, 0.0f};
        c[i].camz = gl_yaw_scale_depth(yaw, c[i].mx, m.camz[i], corrected);
    }
    Vert verts[12];
    uint64_t tags[12];
    const int n = build_vertices(p, c, verts, tags);
    if (n) append(p, xs, ys, verts, tags, n);
}

void gl_draw_textured_rect(int x, int y, int w, int h, int u0, int v0, int u1, int v1, int clut_x, int clut_y,
                           uint32_t page, int semi, int flip) {
    if (!gl.ready) return;
    gl_prim_meta_take_sprite(x, y);
    if (w <= 0 || h <= 0) return gl_prim_meta_end_sprite();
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
    gl_prim_meta_end_sprite();
}
