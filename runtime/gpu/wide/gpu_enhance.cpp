// The widescreen and view switches of the GPU and the read-outs built on the model.
#include "gpu/wide/gpu_enhance.h"
#include <cmath>
#include <cstring>
#include "devices/gte/pgxp/pgxp_cpu.h"
#include "devices/gte/pgxp/pgxp_vertex.h"
#include "gpu/gpu_state.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/meta/gpu_precise.h"
#include "gpu/renderer/renderer.h"
#include "gpu/wide/ws_backdrop.h"
#include "gpu/wide/ws_hooks.h"
#include "gpu/wide/ws_internal.h"
#include "gpu/wide/ws_ring.h"

namespace {

// gpu_reset_view_switches puts all of these back to the values given here except
// geometry_correction, which it leaves alone. A changed default has to be changed there too.
struct ViewSwitches {
    double view_pitch = 0.0, horizon_y = 120.0, view_scale = 1.0, x_stretch = 1.0;
    int x_stretch_on = 0, geometry_correction = 0;
} view;

// Switches that survive resets and state loads.
struct Enhancements {
    int perspective_texturing = 0, facing_sprites = 0;
    // Index 0 counts the polygons drawn with precise positions, index 1 the others.
    uint64_t geometry_counters[2] = {};
    uint32_t perspective_triangles = 0;
    int32_t sky_base = 0, sky_period = 0, sky_step = 0;
    int32_t hud_left = 0, hud_right = 0;
    int tilemap_fix = 0;
    GpuTilemapGeometry tilemap{};
} enh;

// The hook takes both switches at once and may be absent. Each setter stores its own switch before
// calling this.
void set_tracking() {
    if (const auto set = gpu_precise_hooks()->set_tracking) set(view.geometry_correction, enh.perspective_texturing);
}

// Euclid's algorithm; the result is never negative, and it is 0 only if both arguments are 0.
int gcd(int a, int b) {
    while (b) {
        const int t = a % b;
        a = b;
        b = t;
    }
    return a < 0 ? -a : a;
}

}  // namespace

extern "C" {

void gpu_set_widescreen_mode(int num, int den, int option_a, int option_b, int mode) {
    WsModel& s = ws_model;
    s.mode = mode;
    // Each half of the ratio falls back on its own, so both are positive from here on and the gcd
    // below cannot be 0.
    s.num = num <= 0 ? 4 : num;
    s.den = den <= 0 ? 3 : den;
    if (mode == 1) {
        // The squash is the wanted aspect divided by 4:3, in lowest terms. For 16:9 the products
        // are 36 and 48 with gcd 12, giving sq_num 4 and sq_den 3; 4:3 itself gives 1 and 1.
        const int g = gcd(4 * s.den, 3 * s.num);
        s.sq_num = 3 * s.num / g;
        s.sq_den = 4 * s.den / g;
    } else {
        // Equal terms mean no squash, and gpu_widescreen_status then reports widescreen as not
        // configured.
        s.sq_num = s.sq_den = 1;
    }
    s.option_a = option_a;
    s.option_b = option_b;
    // These two come last because the view tilt is worked out from the mode and ratio stored
    // above.
    ws_apply_wide_target();
    gpu_update_view_tilt();
}

void gpu_set_geometry_correction(int on) {
    enh.geometry_counters[0] = enh.geometry_counters[1] = 0;
    // Stored before the calls below, since set_tracking and gpu_update_view_tilt read it from
    // here. The counters restart even if the switch keeps its value.
    view.geometry_correction = on ? 1 : 0;
    gpu_precision_stats_clear();
    pgxp_mem_counters_reset();
    gpu_set_precise_cache(view.geometry_correction);
    set_tracking();
    renderer_set_geometry_correction(view.geometry_correction);
    gpu_update_view_tilt();
    ws_apply_wide_target();
}

int gpu_geometry_correction(void) { return view.geometry_correction; }
int gpu_geometry_correction_enabled(void) { return view.geometry_correction; }

void gpu_geometry_counters(uint64_t* a, uint64_t* b) {
    if (a) *a = enh.geometry_counters[0];
    if (b) *b = enh.geometry_counters[1];
}

void gpu_count_geometry_polygon(int precise) { ++enh.geometry_counters[precise ? 0 : 1]; }

void gpu_set_perspective_texturing(int on) {
    enh.perspective_triangles = 0;
    enh.perspective_texturing = on ? 1 : 0;
    renderer_set_perspective_w(0, 0.0f, 0.0f, 0.0f);
    set_tracking();
    // This switch is one of the conditions of gpu_precise_projection_wanted, so the answer has to
    // be worked out again.
    gpu_update_gte_precision();
}

int gpu_perspective_texturing_enabled(void) { return enh.perspective_texturing; }
uint32_t gpu_frame_polygon_count(void) { return enh.perspective_triangles; }

void gpu_count_perspective_triangle(void) {
    if (enh.perspective_triangles != 0xFFFFFFFFu) ++enh.perspective_triangles;
}

int gpu_precise_projection_wanted(void) {
    return enh.perspective_texturing || gpu_precise_cache_on() || ws_model.precise_nclip ||
           ws_model.projection_correction;
}

void gpu_update_gte_precision(void) { pgxp_precise_enable(gpu_precise_projection_wanted()); }

int gpu_projection_correction_active(void) { return 0; }
void gpu_set_facing_sprites(int on) { enh.facing_sprites = on ? 1 : 0; }
int gpu_facing_sprites_enabled(void) { return enh.facing_sprites; }

// gpu_set_sky_scroll stores its position, width and tile here. The base may be negative; a
// negative period or step becomes 0.
int gpu_set_sky_sprite_depth(int32_t base, int32_t period, int32_t step) {
    enh.sky_base = base;
    enh.sky_period = period > 0 ? period : 0;
    enh.sky_step = step > 0 ? step : 0;
    return enh.sky_step;
}

void gpu_sky_sprite_depth(int32_t* base, int32_t* period, int32_t* step) {
    if (base) *base = enh.sky_base;
    if (period) *period = enh.sky_period;
    if (step) *step = enh.sky_step;
}

// The bounds are stored even when they are empty or reversed; the result, here and in
// gpu_hud_side_bounds, tells whether they can be used. At the start both are 0, which counts as
// empty.
int gpu_set_hud_side_bounds(int32_t left, int32_t right) {
    enh.hud_left = left;
    enh.hud_right = right;
    return left < right;
}

int gpu_hud_side_bounds(int32_t* left, int32_t* right) {
    if (left) *left = enh.hud_left;
    if (right) *right = enh.hud_right;
    return enh.hud_left < enh.hud_right;
}

void gpu_set_tilemap_geometry(uint32_t records, uint32_t buffers, uint32_t count_address, uint32_t stride_address,
                              int32_t width, int32_t layers, int32_t record_stride, int32_t extra) {
    enh.tilemap = GpuTilemapGeometry{records, buffers, count_address, stride_address, width, layers, record_stride, extra};
}

// Points at the one stored record, so a later gpu_set_tilemap_geometry changes what the caller
// sees.
const GpuTilemapGeometry* gpu_tilemap_geometry(void) { return &enh.tilemap; }
void gpu_set_tilemap_fix(int on) { enh.tilemap_fix = on ? 1 : 0; }
int gpu_tilemap_fix_enabled(void) { return enh.tilemap_fix; }

// The factor is tested only at this moment, so it has to be set before the stretch is switched on.
// Turning it on with a factor of 1 leaves it off, and a later change of factor does not touch the
// switch.
void gpu_set_x_stretch(int on) { view.x_stretch_on = on && view.x_stretch != 1.0; }
int gpu_x_stretch_on(void) { return view.x_stretch_on; }
double gpu_x_stretch(void) { return view.x_stretch; }

// The view scale is kept, so the view tilt needs no update.
double gpu_reset_x_stretch(void) {
    view.x_stretch = 1.0;
    view.x_stretch_on = 0;
    return 1.0;
}

int gpu_set_view_scale(double s) {
    const bool finite = std::isfinite(s);
    if (!finite || s <= 0.0) s = 1.0;
    // Written before the early return because gpu_reset_x_stretch may have changed it alone. After
    // a scale of 1.25 and that reset, setting 1.25 again finds the view scale equal but still has
    // to restore the stretch.
    view.x_stretch = s;
    // The result is 0 only for a non-finite value that changes nothing. NaN at scale 1.25 goes
    // back to 1 and returns 1.
    if (s == view.view_scale) return finite ? 1 : 0;
    view.view_scale = s;
    gpu_update_view_tilt();
    return 1;
}

void gpu_set_x_stretch_factor(double factor) { gpu_set_view_scale(factor); }
void gpu_reset_x_stretch_factor(void) { gpu_reset_x_stretch(); }

double gpu_view_scale(void) { return view.view_scale; }
double gpu_horizon_y(void) { return view.horizon_y; }

int gpu_set_horizon_y(double y) {
    const bool finite = std::isfinite(y);
    // The allowed distance from row 120 grows with the view scale: 24 to 216 at scale 1 or less,
    // -24 to 264 at 1.5. A value outside goes to 120 and not to the nearer limit, and a later
    // change of scale does not test it again.
    const double limit = 96.0 * (view.view_scale > 1.0 ? view.view_scale : 1.0);
    if (!finite || std::fabs(y - 120.0) > limit) y = 120.0;
    if (y == view.horizon_y) return finite ? 1 : 0;
    view.horizon_y = y;
    gpu_update_view_tilt();
    return 1;
}

void gpu_set_view_pitch(double p) {
    view.view_pitch = p;
    gpu_update_view_tilt();
}

double gpu_view_pitch(void) { return view.view_pitch; }

// Has to run after a change to any value it reads: the display width, view scale, horizon, pitch,
// geometry correction or squash ratio.
void gpu_update_view_tilt(void) {
    const double c = ws_display_width() * 0.5;
    const double fy = c * view.view_scale;
    double fx = fy;
    // The horizontal focal length shrinks by the squash: with width 320, scale 1 and a 4 to 3
    // squash, fy is 160 and fx is 120.
    if (ws_model.mode == 1 && ws_model.sq_num != 0) fx = ws_model.sq_den * fy / ws_model.sq_num;
    // gpu_set_view_pitch stores any number, so a non-finite pitch is caught here. Without geometry
    // correction the angle is 0, but the stored pitch is kept.
    const double angle =
        view.geometry_correction && std::isfinite(view.view_pitch) ? view.view_pitch : 0.0;
    renderer_set_view_tilt(angle, 256, c, view.horizon_y, fx, fy);
}

int gpu_stretch_margin(int margin) {
    if (view.x_stretch >= 1.0) return margin;
    const int h = ws_half_width();
    // A factor below 1 pulls the picture inwards, so more is needed at the sides to fill the same
    // width. With factor 0.5, margin 40 and half width 160 the result is 240, since (240 + 160) *
    // 0.5 is again 200. gpu_set_view_scale keeps the factor above 0.
    return margin + (int)std::ceil((1.0 / view.x_stretch - 1.0) * (margin + h));
}

// Only the stored values change; the renderer gets them at the next gpu_update_view_tilt.
void gpu_reset_view_switches(void) {
    view.view_pitch = 0.0;
    view.horizon_y = 120.0;
    view.view_scale = 1.0;
    view.x_stretch = 1.0;
    view.x_stretch_on = 0;
}

int gpu_frame_is_2d(void) { return ws_frame_is_2d(0); }
int gpu_widescreen_engaged(void) { return ws_split_view_active(); }
int gpu_widescreen_off(void) { return ws_game_mode(0) == 0; }
int gpu_widescreen_margin_active(void) { return ws_model.precise_nclip && ws_margin() > 0; }

int gpu_native_wide_left(void) {
    int b = 0;
    if (!ws_native_wide_geometry(&b, nullptr)) return 0;
    return gpu_state.display_x + (ws_model.nw_variant ? b : 0);
}

int gpu_native_wide_width(void) {
    int b = 0, e = 0;
    // The extra columns are added on both sides: 320 with 53 extra gives 426. A width of 0 means
    // there is no native wide geometry.
    return ws_native_wide_geometry(&b, &e) ? b + 2 * e : 0;
}

int gpu_nw_flat_backdrop(void) { return ws_model.nw_flat_backdrop; }

void gpu_widescreen_status(WidescreenStatus* out) {
    if (!out) return;
    const WsModel& s = ws_model;
    WidescreenStatus st;
    // The record is built in a cleared local copy, so a field that nothing sets reads 0, and the
    // caller's record is written once, at the end.
    memset(&st, 0, sizeof st);
    st.configured = s.sq_num != s.sq_den;
    st.game_mode = ws_game_mode(0);
    st.present_native_43 = ws_frame_is_2d(0);
    st.active = st.configured && !st.present_native_43;
    st.x_margin = ws_margin();
    // The guard is added only to a real margin, so that 0 still means there is none.
    st.activation_margin = st.x_margin > 0 ? st.x_margin + s.activation_guard : 0;
    st.squash_den = s.sq_den;
    st.squash_num = s.sq_num;
    st.mode = s.mode;
    st.nw_extra = ws_native_wide_extra();
    WsViewRecord v;
    ws_view_record(&v);
    st.view_anchor = v.view_anchor;
    st.view_left = v.view_left;
    st.view_right = v.view_right;
    st.view_shift = v.view_shift;
    st.cur_frame = s.frame;
    st.bg2d_generations = s.bg2d_generations;
    st.last_tag_frame = s.mark_tag;
    st.last_3d_frame = s.mark_3d;
    st.gte_verts = s.gte_prev_verts;
    st.last_world3d_frame = s.mark_gte;
    st.last_ovh_frame = s.mark_ovh;
    st.auto_ui.configured = s.auto_ui;
    st.auto_ui.in_place = s.auto_ui_in_place;
    const WsRing& ring = ws_ring;
    st.auto_ui.dense = ring.dense;
    // The marker for no rank is turned into -1 for the reader.
    st.auto_ui.ot_rank = ring.rank == WS_RING_NO_RANK ? -1 : int32_t(ring.rank);
    st.auto_ui.candidates = ring.candidates;
    st.auto_ui.transforms = ring.transforms;
    st.ovh_prims = ws_offscreen_previous_count();
    const WsBackdropResult& b = *ws_backdrop_result();
    st.backdrop.veto = s.backdrop_veto;
    st.backdrop.reveal = s.clear_reveal;
    st.backdrop.eval_frame = b.eval_frame;
    st.backdrop.rects = b.rects;
    st.backdrop.full = b.full;
    st.backdrop.short_ = b.short_;
    st.backdrop.x[0] = b.x[0];
    st.backdrop.x[1] = b.x[1];
    st.backdrop.canon_pct = b.canon_pct;
    st.backdrop.left_pct = b.left_pct;
    st.backdrop.right_pct = b.right_pct;
    st.backdrop.last_short = b.last_short;
    st.backdrop.evaluations = b.evaluations;
    st.backdrop.short_frames = b.short_frames;
    ws_hook_counters(&st);
    *out = st;
}

}  // extern "C"
