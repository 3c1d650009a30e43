// The precise lookup of a polygon's vertices, perspective w, and the metadata slots sent
// before each of its triangles. The scratch is rewritten for every polygon.
#include "gpu/meta/gpu_precise.h"

#include <cstring>

#include "devices/gte/gte.h"
#include "devices/gte/pgxp/pgxp_options.h"
#include "devices/gte/pgxp/pgxp_vertex.h"
#include "gpu/display/gpu_display.h"
#include "gpu/gpu_state.h"
#include "gpu/meta/game_services.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/meta/gpu_prims.h"
#include "gpu/meta/precise_internal.h"
#include "gpu/renderer/probe_lighting_services.h"
#include "gpu/renderer/renderer.h"
#include "gpu/wide/gpu_enhance.h"

namespace {

// Finds the precise positions of a polygon of three or four vertices through a replaceable table
// of hooks and passes them, triangle by triangle, to the renderer and the statistics.
// gpu_precise_vertices must run first for each polygon: it rewrites the one shared scratch, which
// gpu_perspective_w and gpu_emit_vertex_metadata then read. A full match gives precise coordinates
// and class 1 or higher; a partial match leaves only fallback depths and pairs in the scratch. The
// default hooks answer from the GTE's memory shadow.
constexpr uint32_t kNoPacket = 0xFFFFFFFFu;
// Set in a tag that was built from the plane's vertex value because the record had none.
constexpr uint64_t kMadeUpTag = uint64_t(1) << 59;

PreciseScratch scratch;
// Negative means no index is set, and the packet ranges then choose the class.
int band_index = -1;
int cache_on = 0;

// The GTE's memory shadow.
int shadow_vertex(uint32_t address, uint32_t value, GpuPreciseRecord* out) {
    int32_t x = 0, y = 0;
    uint16_t z = 0;
    pgxp_vertex_info info;
    const int code = pgxp_vertex_lookup_full(address, value, &x, &y, &z, nullptr, &info);
    // The miss code goes up unchanged: it ends as the vertex's outcome in the lookup note, where
    // the statistics count failures by code.
    if (code != PGXP_FOUND) return code;
    *out = GpuPreciseRecord{x, y, uint16_t(info.has_depth ? info.depth : 0), 0, 0, info.source};
    return 0;
}
int shadow_depth(uint32_t address, uint32_t value, uint16_t* depth) { return pgxp_vertex_depth(address, value, depth); }
void shadow_tracking(int geometry, int perspective) {
    pgxp_gpu_set_geometry_correction(geometry);
    pgxp_gpu_set_perspective_texturing(perspective);
}

// The world x and z of the vertex a packet word shadows: its model position moved by the
// world origin of its view, which the game layer's view capture writes into the view's
// user words (x first, z last; none gives the model position).
int shadow_world(uint32_t address, uint32_t value, int32_t* world_x, int32_t* world_z) {
    uint32_t key = 0;
    uint64_t source = 0;
    // Two steps: the packet word gives the key of a GTE result and its packed model position, then
    // the key gives the view. The position holds x in bits 0 to 15 and z in bits 32 to 47, both
    // signed, so 0xFFF0 reads as -16.
    if (pgxp_mem_lookup(address, value, &key, &source) != PGXP_FOUND) return 0;
    gte_view view;
    if (!gte_vertex_result(key, &view)) return 0;
    int32_t origin[3];
    std::memcpy(origin, view.user, sizeof origin);
    *world_x = int32_t(int16_t(source & 0xFFFF)) + origin[0];
    *world_z = int32_t(int16_t((source >> 32) & 0xFFFF)) + origin[2];
    return 1;
}

}  // namespace

// Weak and in this file, so that the slot never fetches the game layer: where the layer is
// linked whole, its own takes the place of this identity.
extern "C" __attribute__((weak)) int32_t vantorque_far_prim_id(uint32_t, uint32_t hash) { return int32_t(hash); }
// Answering 0 makes a quad be looked up at its own packet words.
extern "C" __attribute__((weak)) int vantorque_quad_sources(uint32_t, const uint32_t*, uint32_t*, uint32_t*) { return 0; }

namespace {

const GpuPreciseHooks kShadow = {shadow_world,   vantorque_far_prim_id,       shadow_vertex,  shadow_depth,
                                 nullptr,        pgxp_count_sprite_precision, shadow_tracking, vantorque_quad_sources};
GpuPreciseHooks hooks = kShadow;

uint32_t word_address(int index) { return gpu_state.cmd_packet_address + 4u * uint32_t(index); }

void send_empty() {
    renderer_set_prim_class(0);
    renderer_set_vertex_depths(0, 0.0f, 0.0f, 0.0f);
    renderer_set_vertex_tags(0, 0, 0);
    renderer_set_vertex_aux(0.0f, 0.0f, 0.0f);
    renderer_set_precise_xy(0, 0, 0, 0, 0, 0, 0);
}

// The statistics of one triangle as it was sent.
void note_triangle(int cls, int kind, int a, int b, int c, const int32_t* x16, const int32_t* y16) {
    const PreciseScratch& s = scratch;
    const int v[3] = {a, b, c};
    int32_t xs[3], ys[3], px[3], py[3];
    uint16_t depths[3];
    int64_t sum = 0;
    for (int i = 0; i < 3; ++i) {
        xs[i] = s.x[v[i]];
        ys[i] = s.y[v[i]];
        px[i] = x16 ? x16[v[i]] : 0;
        py[i] = y16 ? y16[v[i]] : 0;
        depths[i] = s.depth[v[i]];
        sum += depths[i];
    }
    const int height = gpu_visible_height();
    // Without precise positions the null pointers are passed on, which makes the statistics skip
    // the error measures; the zeros in px and py are never read as places.
    gpu_precision_note_triangle(3, sum, cls, kind, xs, ys, x16 ? px : nullptr, y16 ? py : nullptr,
                                gpu_display_width(), height > 0 ? height : 240, depths);
}

}  // namespace

PreciseScratch& precise_scratch() { return scratch; }

extern "C" {

// The table is copied, so the caller's own need not stay alive. Null brings back the shadow's
// hooks.
void gpu_set_precise_hooks(const GpuPreciseHooks* h) { hooks = h ? *h : kShadow; }
const GpuPreciseHooks* gpu_precise_hooks(void) { return &hooks; }
void gpu_set_precise_cache(int on) { cache_on = on ? 1 : 0; }
// Testing word_vertex here lets callers that pass this check call the hook without testing it
// again.
int gpu_precise_cache_on(void) { return cache_on && hooks.word_vertex; }
void gpu_set_band_index(int index) { band_index = index; }
int gpu_band_index(void) { return band_index; }
int gpu_precise_perspective(void) { return scratch.perspective; }

// Returns 1 only when every vertex matched, and only then writes x16_out and y16_out. The entries
// of words are indices into the packet's command words.
int gpu_precise_vertices(const int* words, int count, int drawn, const int32_t* x, const int32_t* y, int32_t* x16_out,
                         int32_t* y16_out) {
    PreciseScratch& s = scratch;
    // Cleared before any return, so that a polygon without a match cannot show the depths, tags or
    // plane of the one before.
    s = PreciseScratch{};
    // The integer positions are stored ahead of the early returns because note_triangle reads them
    // even when the lookup fails.
    if (count >= 3 && count <= 4) {
        for (int i = 0; i < count; ++i) {
            s.x[i] = x[i];
            s.y[i] = y[i];
        }
    }
    if (!gpu_precise_cache_on() || count < 3 || count > 4) return 0;
    const GpuState& g = gpu_state;
    GpuLookupNote note{g.cmd_words[0] >> 24, count, g.cmd_packet_address != kNoPacket, 0, {}};
    if (!note.fetched) {
        gpu_precision_note_lookup(&note);
        return 0;
    }
    GpuQuadPlane plane{};
    const bool perspective =
        count == 4 && vantorque_quad_plane(g.cmd_packet_address, g.cmd_words, &plane) != 0;
    // With no switch hook this is true, and 2D records get depth 0. Their own depth still goes to
    // raw.
    const bool flat_depth = !hooks.sprite_depth_switch || hooks.sprite_depth_switch();
    // A quad the game drew from smoothed copies of its vertices is looked up at the
    // vertices it was made from.
    uint32_t source_at[4], source_word[4];
    const bool sourced = count == 4 && hooks.quad_sources &&
                         hooks.quad_sources(g.cmd_packet_address, g.cmd_words, source_at, source_word) != 0;
    bool found[4] = {};
    int matched = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t word = sourced ? source_word[i] : g.cmd_words[words[i]];
        GpuPreciseRecord r{};
        const int code = hooks.word_vertex(sourced ? source_at[i] : word_address(words[i]), word, &r);
        if (code != 0) {
            note.outcome[i] = code;
            continue;
        }
        int32_t dx, dy;
        gpu_decode_vertex(word, &dx, &dy);
        // The whole part of a record must equal the packet's coordinate, or the record belongs to
        // another value. A record of 10.5 fits a packet x of 10, and -0.5 fits -1, as the shift
        // rounds down. 2D records are exempt.
        if (!r.is_2d && ((r.x16 >> 16) != dx || (r.y16 >> 16) != dy)) {
            note.outcome[i] = -1;
            continue;
        }
        ++matched;
        found[i] = true;
        s.px[i] = r.x16;
        s.py[i] = r.y16;
        s.depth[i] = r.is_2d && flat_depth ? 0 : r.depth;
        s.raw[i] = r.depth;
        s.tag[i] = r.tag;
    }
    note.partial = matched > 0 && matched < count && drawn > 0;
    gpu_precision_note_lookup(&note);
    // A quad with a plane goes on even when nothing of it is drawn, so its scratch is still
    // filled.
    if (drawn <= 0 && !perspective) return 0;
    if (matched == count) {
        for (int i = 0; i < count; ++i) {
            int32_t dx, dy;
            gpu_decode_vertex(g.cmd_words[words[i]], &dx, &dy);
            // The record lacks whatever offset the handler added to the packet's coordinate, so it
            // is put back. With a packet x of 10, a handler x of 170 and a record of 10.5, the
            // result is 170.5 in 16.16.
            x16_out[i] = int32_t(int64_t(x[i] - dx) * 65536 + s.px[i]);
            y16_out[i] = int32_t(int64_t(y[i] - dy) * 65536 + s.py[i]);
            if (perspective && s.tag[i] == 0) s.tag[i] = plane.vertex_value[i] | kMadeUpTag;
        }
        if (perspective) {
            s.perspective = true;
            std::memcpy(s.positions, plane.positions, sizeof s.positions);
            // Needs the plane positions copied and both output arrays complete, since each vertex
            // also uses its neighbours.
            precise_refine_quad_depths(x16_out, y16_out);
        } else {
            ddgi_capture_triangle(g.cmd_words, g.cmd_packet_address, words, count);
        }
        return 1;
    }
    if (matched == 0) return 0;
    // Some vertices matched but not all: the caller still gets 0, while emission sends the depths
    // and pairs kept here.
    s.fallback = true;
    for (int i = 0; i < count; ++i) {
        s.pair_x[i] = found[i] ? s.px[i] : x[i] * 65536;
        s.pair_y[i] = found[i] ? s.py[i] : y[i] * 65536;
        s.pairs = s.pairs || found[i];
    }
    return 0;
}

// Gives each vertex 1/depth, scaled so that the nearest gets 1: depths 1000, 2000 and 4000 give 1,
// 0.5 and 0.25. One vertex without depth refuses the whole polygon and leaves w_out untouched.
int gpu_perspective_w(int enabled, const int* words, int count, float* w_out) {
    if (!enabled || !gpu_perspective_texturing_enabled() || gpu_state.cmd_packet_address == kNoPacket ||
        count < 3 || count > 4)
        return 0;
    float w[4];
    float largest = 0.0f;
    for (int i = 0; i < count; ++i) {
        uint16_t z = scratch.depth[i];
        // A quad with a plane asks the hook for the depth again, in place of the refined one in
        // the scratch; a miss counts as no depth.
        if (scratch.perspective && hooks.vertex_depth &&
            hooks.vertex_depth(word_address(words[i]), gpu_state.cmd_words[words[i]], &z) != 0)
            z = 0;
        if (z == 0) return 0;
        w[i] = 1.0f / float(z);
        largest = w[i] > largest ? w[i] : largest;
    }
    if (largest <= 0.0f) return 0;
    for (int i = 0; i < count; ++i) w_out[i] = w[i] / largest;
    return 1;
}

// The indices a, b and c pick the triangle's corners from the polygon last given to
// gpu_precise_vertices, so x16 and y16 must be that polygon's arrays.
void gpu_emit_vertex_metadata(int found, const int32_t* x16, const int32_t* y16, int a, int b, int c) {
    const PreciseScratch& s = scratch;
    if (gpu_precise_cache_on() && found) {
        int cls = 1;
        renderer_set_prim_class(1);
        if (s.perspective) {
            cls = 2;
        } else if (band_index >= 1) {
            // Band 1 becomes class 3, band 2 class 4. Index 0 matches neither branch and keeps
            // class 1 without a range lookup.
            cls = band_index + 2;
        } else if (band_index < 0) {
            const GpuPacketRange* r = gpu_prim_packet_range();
            // An inverted band marks a range without one, which shares class 3 with band 1.
            if (r && r->band_hi < r->band_lo) cls = 3;
        }
        if (cls != 1) renderer_set_prim_class(cls);
        // Kind 1 needs a depth at all three corners; a single zero makes it 2.
        const int kind = s.depth[a] && s.depth[b] && s.depth[c] ? 1 : 2;
        renderer_set_vertex_depths(kind, s.depth[a], s.depth[b], s.depth[c]);
        renderer_set_vertex_tags(s.tag[a], s.tag[b], s.tag[c]);
        renderer_set_vertex_aux(s.raw[a], s.raw[b], s.raw[c]);
        renderer_set_precise_xy(1, x16[a], y16[a], x16[b], y16[b], x16[c], y16[c]);
        if (s.perspective) {
            float nine[9];
            // Twelve bytes are the x, y and w of one vertex, copied in the order a, b, c.
            for (int i = 0; i < 3; ++i) std::memcpy(nine + 3 * i, s.positions + 3 * (i == 0 ? a : i == 1 ? b : c), 12);
            renderer_set_vertex_positions(nine);
        }
        note_triangle(cls, kind, a, b, c, x16, y16);
        return;
    }
    // Goes first, because the fallback below overwrites some of these zeros.
    send_empty();
    if (!gpu_precise_cache_on()) return;
    int kind = 0;
    if (s.pairs)
        renderer_set_vertex_pairs(s.pair_x[a], s.pair_y[a], s.pair_x[b], s.pair_y[b], s.pair_x[c], s.pair_y[c]);
    if (s.fallback) {
        kind = 2;
        renderer_set_vertex_depths(2, s.depth[a], s.depth[b], s.depth[c]);
        renderer_set_vertex_aux(s.depth[a], s.depth[b], s.depth[c]);
    }
    note_triangle(0, kind, a, b, c, nullptr, nullptr);
}

void gpu_prim_colour_blend(uint32_t colour, int blend_enabled, int semi_flag) {
    // The last argument is inverted: 1 when blending is off.
    renderer_set_color(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF), blend_enabled ? 0 : 1);
    renderer_set_semi_transparency(semi_flag, gpu_state.semi_mode);
}

// Reads one command word's record as it is, without the comparison with the packet's coordinate
// that gpu_precise_vertices makes.
int gpu_precise_word_position(int index, int32_t* x16, int32_t* y16) {
    if (!gpu_precise_cache_on() || gpu_state.cmd_packet_address == kNoPacket) return 0;
    GpuPreciseRecord r{};
    if (hooks.word_vertex(word_address(index), gpu_state.cmd_words[index], &r) != 0) return 0;
    *x16 = r.x16;
    *y16 = r.y16;
    return 1;
}

int gpu_precise_clamped_triangle_drawable(const int32_t* xs, const int32_t* ys, const int* vertices) {
    const GpuState& g = gpu_state;
    if (g.cmd_packet_address == kNoPacket || !hooks.word_vertex) return 0;
    const uint32_t opcode = g.cmd_words[0] >> 24;
    // Words per vertex: the position, plus one if shaded and one if textured. Opcode 0x34 gives 3,
    // so vertex 2 is at word 7.
    const int stride = 1 + ((opcode & 0x10) ? 1 : 0) + ((opcode & 0x04) ? 1 : 0);
    for (int k = 0; k < 3; ++k) {
        const int v = vertices[k], index = 1 + v * stride;
        GpuPreciseRecord r{};
        if (index >= 16 || hooks.word_vertex(word_address(index), g.cmd_words[index], &r) != 0) return 0;
        const int32_t x = xs[v], y = ys[v];
        // Only x may be clamped; a y on either limit, or one that differs from its record, refuses
        // the triangle.
        if (y == -1024 || y == 1023 || (r.y16 >> 16) != y) return 0;
        // Keeps the true x within just under 4096 pixels of zero.
        if (r.x16 > 0x0FFFFFFF || r.x16 < -0x0FFFFFFF) return 0;
        // A clamped x must have its true place beyond the clamp; any other must agree.
        const int64_t at = int64_t(x) * 65536;
        // An x of 1023 needs a record strictly beyond 1023.0, and -1024 one strictly below
        // -1024.0.
        if (x == -1024 ? !(r.x16 < at) : x == 1023 ? !(r.x16 > at) : (r.x16 >> 16) != x) return 0;
    }
    return 1;
}

void gpu_count_sprite_precision(int all_found) {
    if (hooks.count_sprite_precision) hooks.count_sprite_precision(all_found);
}

}  // extern "C"
