// The per-primitive metadata slots and what a triangle resolves from them. Each value
// is kept only when it passes its check, and lives until the next polygon or sprite.
#include "renderer_gl/draw/gl_prim_meta.h"

#include <math.h>

#include "gpu/soft/sw_renderer.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_neighbours.h"
#include "renderer_gl/backend/gl_paths.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/present/gl_mirror_program.h"

namespace {

// `next` gathers what the slots send ahead of a primitive, and a triangle empties it. A sprite is
// drawn as two triangles, so its object values move to `current`, where the second triangle still
// finds them. The view and the sky tag sit outside both records and survive that clearing.
struct MetaState {
    GlPrimMeta next, current;
    GlViewTilt view;
    float sky_tag = 0.0f;
    // The sprite path latched its edges: the top left corner its offsets are told by.
    bool sprite_edges = false;
    int sprite_left = 0, sprite_top = 0;
} meta;

bool finite_all(const float* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!isfinite(v[i])) return false;
    return true;
}

// The precise-geometry record stands for the polygon's corners.
bool precise_applies(const GlPrimMeta& m) { return gl.geometry_correction && m.prim_class > 0 && m.precise_on; }

// Triangles already batched were built under the old settings, so the setters that change
// correction or the view draw them out first.
void flush_if_ready() {
    if (gl.ready) gl_flush_batches();
}

}  // namespace

GlPrimMeta& gl_prim_meta_next(void) { return meta.next; }
GlPrimMeta& gl_prim_meta_current(void) { return meta.current; }
const GlViewTilt& gl_prim_meta_view(void) { return meta.view; }
// With the default view this gives 0, 160, 160.
void gl_prim_meta_camera(float out[3]) {
    out[0] = (float)(meta.view.centre_y - 120.0);
    out[1] = (float)meta.view.focal_x;
    out[2] = (float)meta.view.focal_y;
}
float gl_prim_sky_tag(void) { return meta.sky_tag; }

// For a tag of -3 and a latched sprite whose top is row 40, y = 40 yields 3 and y = 56 yields -3.
// Outside a sprite a negative tag comes back as it is. The exact float comparison works because
// both sides start as whole pixel rows.
float gl_prim_sky_tag_at(float y) {
    const float t = meta.sky_tag;
    return t < 0.0f && meta.sprite_edges && y == (float)meta.sprite_top ? -t : t;
}

// Lowering the flags is enough: the stored coordinates, weights and depths stay behind but are not
// read while their flag is down. The band, tags, aux and object values are left alone.
void gl_prim_meta_drop_geometry(void) {
    GlPrimMeta& m = meta.next;
    m.prim_class = 0;
    m.precise_on = false;
    m.positions_valid = false;
    m.pairs_present = false;
    m.w_valid = false;
    m.depth_kind = 0;
}

void gl_slot_set_geometry_correction(int on) {
    const bool want = on != 0;
    // A real change restarts frame interpolation and sets both depth band masks to all ones;
    // repeating the current value does neither.
    if (want != gl.geometry_correction) {
        interp_frame_reset_locked();
        gl_settings.depth_bands[0] = gl_settings.depth_bands[1] = ~0ull;
    }
    // This must come before the assignment below, so that pending batches are drawn under the old
    // setting.
    flush_if_ready();
    gl.geometry_correction = want;
    if (want) return;
    gl_prim_meta_drop_geometry();
    // Sine 0 and cosine 1 mean no turn. The centre and focal values keep what was last set.
    meta.view.sin = 0.0;
    meta.view.cos = 1.0;
}

void gl_slot_set_prim_class(int prim_class) {
    if (!gl.ready) return;
    meta.next.prim_class = prim_class;
    // Class 0 also discards depths already sent, so the depths have to follow the class.
    if (prim_class == 0) meta.next.depth_kind = 0;
}

void gl_slot_set_draw_band(int lo, int hi, int flag) {
    if (!gl.ready) return;
    GlPrimMeta& m = meta.next;
    // The whole-band test in gl_split.cpp compares these floats exactly with its limits cast from
    // int in the same way, so the conversion must stay the same on both sides.
    m.band_lo = (float)lo;
    m.band_hi = (float)hi;
    m.band_flag = flag;
    m.band_present = true;
}

void gl_slot_set_sprite_depth(float tag) {
    if (gl.ready) meta.sky_tag = tag;
}

void gl_slot_set_vertex_depths(int kind, float d0, float d1, float d2) {
    if (!gl.ready) return;
    GlPrimMeta& m = meta.next;
    const float d[3] = {d0, d1, d2};
    bool ok = finite_all(d, 3);
    // Kind 2 allows zeros as long as one depth is positive, while kind 1 needs all three positive:
    // (0, 0, 5) passes as kind 2 and fails as kind 1. Any other kind, or one bad value, drops the
    // whole set.
    if (kind == 2)
        ok = ok && d0 >= 0.0f && d1 >= 0.0f && d2 >= 0.0f && d0 + d1 + d2 > 0.0f;
    else if (kind == 1)
        ok = ok && d0 > 0.0f && d1 > 0.0f && d2 > 0.0f;
    else
        ok = false;
    m.depth_kind = ok ? kind : 0;
    for (int i = 0; i < 3; ++i) m.depths[i] = ok ? d[i] : 0.0f;
}

void gl_slot_set_vertex_aux(float a0, float a1, float a2) {
    if (!gl.ready) return;
    const float a[3] = {a0, a1, a2};
    const bool ok = finite_all(a, 3) && a0 >= 0.0f && a1 >= 0.0f && a2 >= 0.0f;
    for (int i = 0; i < 3; ++i) meta.next.aux[i] = ok ? a[i] : 0.0f;
}

void gl_slot_set_vertex_tags(uint64_t t0, uint64_t t1, uint64_t t2) {
    if (!gl.ready) return;
    meta.next.tags[0] = t0, meta.next.tags[1] = t1, meta.next.tags[2] = t2;
}

void gl_slot_set_object_plane(float value, float a, float b, float c, float d) {
    if (!gl.ready) return;
    GlPrimMeta& m = meta.next;
    // The comparison also turns NaN into 0. The value and the four offsets are checked apart, so a
    // rejected plane under a positive value still counts as a placed sprite, with zero offsets.
    m.plane_value = value > 0.0f ? value : 0.0f;
    const float p[4] = {a, b, c, d};
    bool ok = finite_all(p, 4);
    for (int i = 0; i < 4; ++i) ok = ok && fabsf(p[i]) < 64.0f;
    for (int i = 0; i < 4; ++i) m.plane[i] = ok ? p[i] : 0.0f;
}

void gl_slot_set_object_scale(float a, float b) {
    if (!gl.ready) return;
    const bool ok = isfinite(a) && isfinite(b) && b > 0.0f;
    meta.next.scale[0] = ok ? a : 0.0f;
    meta.next.scale[1] = ok ? b : 0.0f;
}

void gl_slot_set_object_transform(const float* ten, int count) {
    if (!gl.ready) return;
    GlPrimMeta& m = meta.next;
    bool ok = ten && finite_all(ten, 10);
    for (int i = 0; ok && i < 10; ++i) {
        // Entries 6 and 7 must lie above 0 and at most 4; the other entries need a magnitude below
        // 1024.
        if (i >= 6 && i <= 7)
            ok = ten[i] > 0.0f && ten[i] <= 4.0f;
        else
            ok = fabsf(ten[i]) < 1024.0f;
    }
    for (int i = 0; i < 10; ++i) m.transform[i] = ok ? ten[i] : 0.0f;
    // A count of 0 is stored as 1, because a stored 0 means that no transform is present.
    m.transform_count = ok ? (count == 0 ? 1 : count) : 0;
}

void gl_slot_set_object_pose(const float* eight) {
    if (!gl.ready || !eight) return;
    GlPrimMeta& m = meta.next;
    // One NaN or infinity among the three makes their sum non-finite, so a single test covers
    // them. A refused pose leaves an earlier accepted one in place, where most other slots would
    // store zeros.
    const bool ok = isfinite(eight[0] + eight[1] + eight[2]) && fabsf(eight[0]) <= 1.5f && fabsf(eight[1]) <= 1.5f &&
                    fabsf(eight[2]) <= 64.0f && eight[3] > 0.0f;
    if (!ok) return;
    for (int i = 0; i < 8; ++i) m.pose[i] = eight[i];
    m.pose_present = true;
}

void gl_slot_set_object_tilt(float a, float b) {
    if (!gl.ready) return;
    const bool ok = isfinite(a) && isfinite(b) && fabsf(a) <= 1.0f && fabsf(b) <= 1.0f;
    meta.next.tilt[0] = ok ? a : 0.0f;
    meta.next.tilt[1] = ok ? b : 0.0f;
}

void gl_slot_set_vertex_positions(const float* nine) {
    if (!gl.ready || !nine) return;
    GlPrimMeta& m = meta.next;
    // The third value must not be zero. Call this after gl_slot_set_precise_xy, which drops the
    // positions whether it turns precision on or off.
    const bool ok = isfinite(nine[0] + nine[1] + nine[2]) && nine[2] != 0.0f && finite_all(nine + 3, 6);
    if (!ok) return;
    for (int i = 0; i < 9; ++i) m.positions[i] = nine[i];
    m.positions_valid = true;
}

void gl_slot_set_view_tilt(double angle, double period, double centre_x, double centre_y, double focal_x,
                           double focal_y) {
    flush_if_ready();
    GlViewTilt& v = meta.view;
    if (!isfinite(angle)) angle = 0.0;
    if (isfinite(period) && period > 0.0) {
        // The angle is held to 4 units either way, in units of which `period` make a full turn:
        // with a period of 360, an angle of 10 becomes 4, about 0.07 radians.
        angle = angle < -4.0 ? -4.0 : (angle > 4.0 ? 4.0 : angle);
        const double radians = angle * 2.0 * M_PI / period;
        v.sin = sin(radians);
        v.cos = cos(radians);
    } else {
        v.sin = 0.0;
        v.cos = 1.0;
    }
    v.centre_x = isfinite(centre_x) ? centre_x : 160.0;
    v.centre_y = isfinite(centre_y) ? centre_y : 120.0;
    // A focal value of 1 or less, or a non-finite one, falls back to 160.
    v.focal_x = isfinite(focal_x) && focal_x > 1.0 ? focal_x : 160.0;
    v.focal_y = isfinite(focal_y) && focal_y > 1.0 ? focal_y : 160.0;
}

void gl_slot_set_precise_xy(int on, int x0, int y0, int x1, int y1, int x2, int y2) {
    // Before the GL back end is ready the call goes on to the software renderer; the neighbouring
    // slots just ignore theirs.
    if (!gl.ready) return sw_renderer_set_precise_xy(on, x0, y0, x1, y1, x2, y2);
    GlPrimMeta& m = meta.next;
    m.positions_valid = false;
    m.precise_on = on != 0;
    const int xy[6] = {x0, y0, x1, y1, x2, y2};
    for (int i = 0; i < 6; ++i) m.precise[i] = xy[i];
    // Turning precision off discards depths of either kind, so depths meant to stand without it
    // must be sent afterwards.
    if (!on) m.depth_kind = 0;
}

void gl_slot_set_perspective_w(int on, float w0, float w1, float w2) {
    if (!gl.ready) return;
    GlPrimMeta& m = meta.next;
    const float w[3] = {w0, w1, w2};
    // One bad weight rejects all three, since a triangle's perspective needs the full set.
    m.w_valid = on && finite_all(w, 3) && w0 > 0.0f && w1 > 0.0f && w2 > 0.0f;
    for (int i = 0; i < 3; ++i) m.w[i] = m.w_valid ? w[i] : 0.0f;
}

void gl_slot_set_vertex_pairs(int x0, int y0, int x1, int y1, int x2, int y2) {
    if (!gl.ready) return;
    const int xy[6] = {x0, y0, x1, y1, x2, y2};
    for (int i = 0; i < 6; ++i) meta.next.pairs[i] = xy[i];
    meta.next.pairs_present = true;
}

// The object values leave the next record here, so that a primitive after the sprite does not
// inherit them. This has to run before the sprite's first triangle, which clears that record.
void gl_prim_meta_take_sprite(int left, int top) {
    GlPrimMeta &n = meta.next, &c = meta.current;
    c.pose_present = n.pose_present;
    for (int i = 0; i < 8; ++i) c.pose[i] = n.pose[i];
    c.scale[0] = n.scale[0], c.scale[1] = n.scale[1];
    c.tilt[0] = n.tilt[0], c.tilt[1] = n.tilt[1];
    for (int i = 0; i < 10; ++i) c.transform[i] = n.transform[i];
    c.transform_count = n.transform_count;
    c.plane_value = n.plane_value;
    for (int i = 0; i < 4; ++i) c.plane[i] = n.plane[i];
    for (int i = 0; i < 3; ++i) c.aux[i] = n.aux[i];
    n.pose_present = false;
    n.scale[0] = n.scale[1] = n.tilt[0] = n.tilt[1] = n.plane_value = 0.0f;
    n.transform_count = 0;
    for (float& a : n.aux) a = 0.0f;
    meta.sprite_edges = true;
    meta.sprite_left = left;
    meta.sprite_top = top;
}

// Zeroing the plane value keeps later polygons from being taken for sprite ground, as
// gl_resolve_mirror reads it from this record for them too.
void gl_prim_meta_end_sprite(void) {
    GlPrimMeta& c = meta.current;
    meta.sprite_edges = false;
    c.pose_present = false;
    c.plane_value = 0.0f;
    c.tilt[0] = c.tilt[1] = 0.0f;
}

int gl_take_vertex_metadata(const int* x, const int* y, float* out_x, float* out_y, float* out_aux, float* out_depth,
                            uint64_t* out_tags) {
    GlPrimMeta& m = meta.next;
    const GlPrimMeta& c = meta.current;
    const bool corrected = gl.geometry_correction;
    // The sources exclude one another in this order: precise corners, then vertex pairs, then the
    // latched sprite's edge offsets, then the plain integer position.
    const bool precise = precise_applies(m);
    const bool pairs = !precise && corrected && m.pairs_present;
    const bool latched = !precise && !pairs && corrected && meta.sprite_edges;
    // With a positive plane value the sprite's four edges move; without, only columns.
    const bool sprite = latched && c.plane_value > 0.0f;
    for (int i = 0; i < 3; ++i) {
        // An x that is not the left edge counts as the right one. For a sprite at 100, 16 wide,
        // with column offsets -0.5 and 0.5, the corners land at 99.5 and 116.5.
        const float column = x[i] == meta.sprite_left ? c.plane[0] : c.plane[1];
        const float row = y[i] == meta.sprite_top ? c.plane[2] : c.plane[3];
        if (precise) {
            // The corners are 16.16 fixed point: 163840 becomes 2.5.
            out_x[i] = (float)m.precise[2 * i] / 65536.0f;
            out_y[i] = (float)m.precise[2 * i + 1] / 65536.0f;
        } else if (pairs) {
            out_x[i] = (float)m.pairs[2 * i] / 65536.0f;
            out_y[i] = (float)m.pairs[2 * i + 1] / 65536.0f;
        } else {
            out_x[i] = (float)x[i] + (latched ? column : 0.0f);
            out_y[i] = (float)y[i] + (sprite ? row : 0.0f);
        }
        out_aux[i] = precise && m.positions_valid ? m.aux[i] : (sprite ? column : 0.0f);
        // Kind 1 depths need precise corners; kind 2 depths apply without them.
        const bool depths = (precise && m.depth_kind) || m.depth_kind == 2;
        out_depth[i] = depths ? m.depths[i] : 0.0f;
        if (precise && m.depth_kind)
            out_tags[i] = m.tags[i];
        else if (m.depth_kind == 2)
            out_tags[i] = 2ull << 60;
        else
            out_tags[i] = 0;
    }
    int flags = 0;
    if (precise || pairs || sprite) flags |= GL_META_CORRECTED;
    if (precise) flags |= GL_META_PRECISE;
    if (precise && m.prim_class == 2 && gl_settings.gap_fill) flags |= GL_META_GROWN;
    const int depth_class = precise && m.prim_class > 2 ? m.prim_class - 2 : 0;
    // The band outlives the clearing because gl_resolve_mirror reads it after this call and drops
    // it itself.
    GlPrimMeta cleared;
    cleared.band_lo = m.band_lo, cleared.band_hi = m.band_hi;
    cleared.band_flag = m.band_flag, cleared.band_present = m.band_present;
    m = cleared;
    // The class sits above the low eight flag bits: class 5 under precise corners gives depth
    // class 3, so 3 | 768 = 771.
    return flags | depth_class << 8;
}

GlMirrorData gl_resolve_mirror(const int* xs, const int* ys) {
    GlMirrorData d{};
    GlPrimMeta& m = meta.next;
    const bool w_valid = m.w_valid;
    // The weights are copied out first because gl_take_vertex_metadata empties the record they sit
    // in.
    float w[3] = {m.w[0], m.w[1], m.w[2]};
    float aux[3];
    // The pose goes with a precise polygon's or a placed sprite's draw, and only to the
    // held-sprite program.
    const bool sprite = gl.geometry_correction && meta.sprite_edges && meta.current.plane_value > 0.0f;
    const bool precise = precise_applies(m);
    // For a precise polygon this refers to the next record itself, so the pose must be copied
    // before the call that clears it.
    const GlPrimMeta& posed = precise ? m : meta.current;
    d.pose_present = (precise || sprite) && posed.pose_present && gl_mirror_program_holds();
    for (int i = 0; i < 8; ++i) d.pose[i] = d.pose_present ? posed.pose[i] : 0.0f;
    const int result = gl_take_vertex_metadata(xs, ys, d.x, d.y, aux, d.camz, d.tags);
    d.flags = result & 0xFF;
    d.depth_class = result >> 8;
    // Weights are passed on for corrected triangles; otherwise q stays 0, which the vertex
    // building treats as no perspective.
    for (int i = 0; i < 3; ++i) d.q[i] = w_valid && (d.flags & GL_META_CORRECTED) ? w[i] : 0.0f;
    d.band_present = m.band_present;
    d.band_lo = m.band_lo, d.band_hi = m.band_hi, d.band_flag = m.band_flag;
    // The band serves one triangle, so the next one needs its own.
    m.band_present = false;
    const GlPrimMeta& c = meta.current;
    d.ground[0] = c.scale[0], d.ground[1] = c.scale[1], d.ground[2] = c.plane_value;
    return d;
}

// A grown triangle is also precise, so that flag is tested first; the results 1, 3 and 7 equal the
// flag bits themselves.
float gl_mirror_visual_flags(const GlMirrorData& m) {
    if (!(m.flags & GL_META_CORRECTED)) return -1.0f;
    if (m.flags & GL_META_GROWN) return 7.0f;
    return m.flags & GL_META_PRECISE ? 3.0f : 1.0f;
}
