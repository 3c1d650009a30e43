// The widescreen model: geometry, margin, split view, game mode and the 2D decision.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "core/bus/mem.h"
#include "devices/mdec/mdec.h"
#include "gpu/display/gpu_display.h"
#include "gpu/gpu_state.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/renderer/renderer.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_backdrop.h"
#include "gpu/wide/ws_internal.h"
#include "gpu/wide/ws_model.h"

// Holds the widescreen state and answers from it how wide the picture is and whether the frame
// counts as 2D. During a frame the note functions record evidence as frame numbers and split-view
// marks; ws_end_frame then ages the marks and advances the counter. ws_frame_is_2d weighs that
// evidence, ws_geometry turns the display size and aspect into widths, and ws_margin combines the
// two. ws_apply_wide_target passes the outcome to the renderer. Between ws_primitive_begin and
// ws_primitive_end, answers are kept and reused, so a change to their inputs there may not show
// until the primitive ends.
WsModel ws_model;

namespace {

int default_movie_probe(uint32_t n) { return mdec_active_within(n); }
// Never null: ws_set_movie_probe puts the default back when given a null pointer.
ws_movie_probe_fn movie_probe = default_movie_probe;

// -1 means the environment has not been read yet; ws_forget_switches returns both to that state.
int frustum_cached = -1, force_cached = -1;

// Tests num/den > 4/3 by cross-multiplying, which avoids fractions: 16:9 gives 36 < 48, true, and
// 4:3 gives 12 < 12, false.
bool wider_aspect() { return 4 * ws_model.den < 3 * ws_model.num; }

// Frames since `mark`, in unsigned frame arithmetic.
uint32_t since(uint32_t mark) { return ws_model.frame - mark; }

bool value_in(const WsValueSet& set, uint32_t word) {
    for (int i = 0; i < set.count; ++i)
        if (set.values[i] == word) return true;
    return false;
}


// The mode-2 extra outside native-wide for display width w. Asked several times per
// primitive: the last answer is kept (a division each time showed in the profile).
struct ExtraMemo {
    // The width of -1 makes the first lookup miss. Mode and aspect belong to the key, so changing
    // them needs no explicit reset.
    int w = -1, mode = -1, num = 0, den = 0, extra = 0;
};
ExtraMemo extra_memo;

int mode2_extra(int w) {
    const WsModel& s = ws_model;
    ExtraMemo& m = extra_memo;
    if (m.w == w && m.mode == s.mode && m.num == s.num && m.den == s.den) return m.extra;
    m = ExtraMemo{w, s.mode, s.num, s.den, 0};
    // Half the added width, rounded to nearest by adding half the divisor. At 16:9 and w = 320
    // this is (12 * 320 + 36) / 72 = 53 on each side.
    if (s.mode == 2 && wider_aspect()) m.extra = ((3 * s.num - 4 * s.den) * w + 4 * s.den) / (8 * s.den);
    return m.extra;
}

bool capture_slot_active() {
    const GpuState& g = gpu_state;
    // The range test must come before the slot is read, since capture_current is used as an array
    // index.
    if (!g.capture_enabled || g.capture_current < 0 || g.capture_current > 1) return false;
    return g.capture[g.capture_current].valid != 0;
}

// The capture slot's game value: with from_capture the slot whose display start is the
// current one, else the current slot; -1 when none.
int capture_value(int from_capture) {
    const GpuState& g = gpu_state;
    if (from_capture) {
        for (const CaptureSlot& c : g.capture)
            if (c.valid && c.x == g.display_x && c.y == g.display_y) return c.state;
        return -1;
    }
    return capture_slot_active() ? g.capture[g.capture_current].state : -1;
}

bool movie_or_24bit() {
    WsModel& s = ws_model;
    // The probe is asked at most once per frame number unless the answer is invalidated. The
    // 24-bit flag is read afresh on each call, so a change of depth takes effect at once.
    if (!s.movie_frame_valid || s.movie_frame != s.frame) {
        s.movie_answer = movie_probe(30) ? 1 : 0;
        s.movie_frame = s.frame;
        s.movie_frame_valid = 1;
    }
    return gpu_state.depth24 || s.movie_answer;
}

// The answers kept while one primitive draws.
struct PrimitiveMemo {
    // open allows the geometry to be kept and open_2d the 2D answer. The have_ flags tell a stored
    // answer from one not yet worked out, which is needed because 0 is a valid 2D answer.
    bool open = false, open_2d = false, have_2d = false, have_geometry = false;
    int is_2d = 0;
    WsGeometry geometry{};
};
PrimitiveMemo memo;

WsGeometry compute_geometry() {
    const WsModel& s = ws_model;
    const GpuDisplayInfo& info = *gpu_display_geometry();
    const int w = info.width;
    WsGeometry g{0, 0, 0, w > 0 ? w : 320};
    const bool usable = !info.display_off && !info.depth24 && w > 1 && !(w & 1) && info.visible_height != 0;
    if (s.nw_on && s.mode == 2 && wider_aspect() && ws_split_view_active() && usable) {
        const int b = w / 2;
        // The full display width scaled to the aspect, rounded; the base is half the display. For
        // w = 640 at 16:9 this gives 853 against a base of 320, so the extra is 266 on each side.
        const int wide = (3 * s.num * w + 2 * s.den) / (4 * s.den);
        const int e = ((wide > b ? wide : b) - b) / 2;
        if (e > 0) return WsGeometry{1, b, e, g.plain};
    }
    g.extra = mode2_extra(g.plain);
    return g;
}

// A backdrop picture that stops short of the margins, seen twice lately, makes the frame
// 2D unless an overlay drawn over a busy 3D frame says otherwise. Each time the veto
// begins counts a generation of such 2D backdrops.
bool backdrop_vetoes() {
    WsModel& s = ws_model;
    const bool overlay = since(s.mark_3d) <= 6 && since(s.mark512) <= 2;
    const bool veto = ws_backdrop_short_twice() && !overlay;
    // Must run before backdrop_veto is overwritten, since the stored value is the previous
    // verdict. A veto that holds over ten evaluations therefore counts once.
    if (veto && !s.backdrop_veto) ++s.bg2d_generations;
    s.backdrop_veto = veto;
    return veto;
}

int compute_frame_is_2d(int from_capture) {
    WsModel& s = ws_model;
    if (s.mode == 0) return 0;
    // A squeezed 2D frame on screen is presented stretched like the 3D ones.
    if (from_capture ? gpu_frame_capture_slot_kind() != 0 : gpu_capture_squeezed()) return 0;
    // Outside game mode the frame is 2D, and dropping the latch means that fresh 3D evidence is
    // needed once game mode returns.
    if (!ws_game_mode(from_capture)) {
        s.latch = 0;
        return 1;
    }
    // Any of these three settles the question without the latch, so the backdrop veto and the 3D
    // marks are ignored and only the movie test remains.
    const bool skip = (ws_split_view_active() && s.split_native) || ws_force_2d() || s.gte_game_mode;
    if (!skip) {
        const uint32_t g = s.frame;
        if (backdrop_vetoes()) return 1;
        // A frame number lower than at the last evaluation means the counter went back, so the
        // latch time no longer compares meaningfully.
        if (g < s.last_eval_frame) s.latch = 0;
        s.last_eval_frame = g;
        if (since(s.mark_3d) <= 6) {
            s.latch = 1;
            s.latch_time = g;
        }
        // Vertex activity can prolong a latch but cannot start one. With a last 3D mark at frame
        // 100 and no such activity, evaluated every frame, latch_time stops at 106 and the latch
        // drops at 113.
        if (s.latch && since(s.mark48) <= 2) s.latch_time = g;
        if (s.latch && g - s.latch_time > 6) s.latch = 0;
        if (!s.latch) return 1;
    }
    return movie_or_24bit() ? 1 : 0;
}

}  // namespace

WsGeometry ws_geometry() {
    PrimitiveMemo& m = memo;
    // Outside a primitive nothing is stored, so each call sees the current display state.
    if (!m.open) return compute_geometry();
    if (!m.have_geometry) {
        m.geometry = compute_geometry();
        m.have_geometry = true;
    }
    return m.geometry;
}

void ws_forget_switches() {
    frustum_cached = -1;
    force_cached = -1;
    ws_model.movie_frame_valid = 0;
}

extern "C" {

void ws_set_movie_probe(ws_movie_probe_fn fn) {
    movie_probe = fn ? fn : default_movie_probe;
    ws_model.movie_frame_valid = 0;
}

int ws_mode(void) { return ws_model.mode; }
void ws_aspect(int* num, int* den) {
    if (num) *num = ws_model.num;
    if (den) *den = ws_model.den;
}
void ws_squash_ratio(int* num, int* den) {
    if (num) *num = ws_model.sq_num;
    if (den) *den = ws_model.sq_den;
}
uint32_t ws_frame(void) { return ws_model.frame; }

// Either pointer may be null. When the answer is 0, neither output is written.
int ws_native_wide_geometry(int* base, int* extra) {
    const WsGeometry g = ws_geometry();
    if (!g.native) return 0;
    if (base) *base = g.base;
    if (extra) *extra = g.extra;
    return 1;
}

int ws_display_width(void) {
    const WsGeometry g = ws_geometry();
    return g.native ? g.base : g.plain;
}

int ws_half_width(void) {
    const WsGeometry g = ws_geometry();
    const int w = g.native ? g.base : g.plain;
    // A width below 64 is not believed; 160 is half of the 320 assumed for an unknown display.
    return w < 64 ? 160 : w / 2;
}

int ws_display_x(void) {
    int b = 0;
    if (!ws_native_wide_geometry(&b, nullptr)) return 0;
    return gpu_state.display_x + (ws_model.nw_variant ? b : 0);
}

int ws_wide_extra(void) { return ws_geometry().extra; }

int ws_wide_extra_if_wide(void) { return ws_model.mode == 2 && !ws_frame_is_2d(0) ? ws_wide_extra() : 0; }

int ws_native_wide_extra(void) { return 2 * ws_wide_extra_if_wide(); }

// Native-wide geometry includes its extra even in a 2D frame; otherwise the extra is added only
// when the frame is wide.
int ws_wide_width(void) {
    const WsGeometry g = ws_geometry();
    if (g.native) return g.base + 2 * g.extra;
    return g.plain + 2 * ws_wide_extra_if_wide();
}

int ws_native_wide_on(void) { return ws_model.mode == 2 && !ws_frame_is_2d(0); }

int ws_native_wide_enabled(void) { return ws_model.nw_on; }

int ws_margin(void) {
    const WsModel& s = ws_model;
    if (s.suppressed) return 0;
    // An override of 0 or more is returned as it stands, ahead of the 2D decision and without the
    // guard or the stretch adjustment.
    if (s.margin_override >= 0) return s.margin_override;
    int m;
    if (s.mode == 2 && wider_aspect()) {
        // A 2D frame stops all widening, in this mode too.
        if (ws_frame_is_2d(0)) return 0;
        m = ws_wide_extra() + s.guard;
    } else if (s.sq_num == s.sq_den || ws_frame_is_2d(0)) {
        return 0;
    } else {
        const int h = ws_half_width();
        // Widens half the display by the squash ratio, rounded: with 4/3 and a half width of 160
        // this is (160 + 1) / 3 = 53, plus the guard.
        m = ((s.sq_num - s.sq_den) * h + s.sq_den / 2) / s.sq_den + s.guard;
    }
    return gpu_stretch_margin(m);
}

int ws_activation_margin(void) {
    const int m = ws_margin();
    // The guard is added only to a positive margin, so a frame without widening keeps its
    // activation tests unchanged.
    return m > 0 ? m + ws_model.activation_guard : 0;
}

int ws_draw_area_on_display(int* x) {
    const GpuState& g = gpu_state;
    if (ws_model.mode != 2 || ws_frame_is_2d(0) || g.display_off || g.depth24) return 0;
    const GpuDisplayInfo& info = *gpu_display_geometry();
    const int x0 = info.start_x, y0 = info.start_y;
    // Area edges are inclusive, hence the -1: on a 320-wide display at x = 0 the last column is
    // 319, and an area starting at 320 does not overlap.
    if (g.area_x2 < x0 || g.area_x1 > x0 + info.width - 1) return 0;
    if (g.area_y2 < y0 || g.area_y1 > y0 + info.visible_height - 1) return 0;
    if (x) *x = x0;
    return 1;
}

void ws_view_record(WsViewRecord* record) {
    if (!record) return;
    const int e = ws_wide_extra_if_wide();
    *record = WsViewRecord{0, e, e, 0, {0, 0}};
}

int ws_frustum_mode(void) {
    if (frustum_cached < 0) {
        const char* v = getenv("PSX_WS_FRUSTUM_MODE");
        // Full is the default, and an unrecognised value leaves it in place.
        frustum_cached = 2;
        if (v && (!strcmp(v, "off") || !strcmp(v, "0"))) frustum_cached = 0;
        if (v && (!strcmp(v, "yaw") || !strcmp(v, "1"))) frustum_cached = 1;
        static const char* const names[3] = {"off", "yaw-only", "full"};
        fprintf(stdout, "morvelant: widescreen frustum mode %s\n", names[frustum_cached]);
        fflush(stdout);
    }
    return frustum_cached;
}

int ws_force_2d(void) {
    if (force_cached < 0) {
        const char* v = getenv("PSX_WS_FORCE_2D");
        force_cached = v && v[0] == '1';
    }
    // A true answer does not declare the frame 2D: it makes compute_frame_is_2d skip the backdrop
    // veto and the latch, and makes ws_game_mode answer 1 when no gameplay address is set.
    return force_cached || ws_model.full_2d;
}

int ws_split_view_active(void) {
    const WsModel& s = ws_model;
    if (s.age_left > 8 || s.age_right > 8) return 0;
    // With no viewport state configured the draw-area ages alone decide. Otherwise the guest word
    // must also equal one of the listed values.
    if (s.viewport.count == 0 && s.viewport.address == 0) return 1;
    return value_in(s.viewport, mem_read32_raw(s.viewport.address));
}

void ws_note_draw_area(void) {
    WsModel& s = ws_model;
    const GpuState& g = gpu_state;
    const GpuDisplayInfo& info = *gpu_display_geometry();
    const int w = info.width, x0 = info.start_x, h = info.visible_height;
    if (info.display_off || info.depth24 || w < 256 || (w & 1) || h < 128) return;
    if (x0 + w > 1024 || info.start_y + h > 512) return;
    if (w != s.tracked_w || h != s.tracked_h) {
        s.tracked_w = w;
        s.tracked_h = h;
        s.marked_left = 0;
        s.age_left = s.age_right = 255;
    }
    const int x1 = g.area_x1, y1 = g.area_y1, x2 = g.area_x2, y2 = g.area_y2;
    if (x1 >= x2 || y1 >= y2) return;
    // t is the tolerance around the edges and the centre c. For a 640-wide display at x = 0, t is
    // 20 and c is 320: a left half may start up to 20 and end from 299 to 339, and a right half
    // starts from 300 to 340 and reaches at least 619.
    const int t = w / 32 < 8 ? 8 : w / 32, c = x0 + w / 2;
    if (x1 <= x0 + t && x2 >= c - t - 1 && x2 <= c + t - 1) s.marked_left = 1;
    if (x1 >= c - t && x1 <= c + t && x2 >= x0 + w - t - 1) s.marked_right = 1;
}

void ws_end_frame(void) {
    WsModel& s = ws_model;
    // An age is the number of frame ends since that half was last drawn, held at 255. Split view
    // lapses when either age reaches 9, so a few frames without a matching area do not end it.
    s.age_left = s.marked_left ? 0 : (s.age_left == 255 ? 255 : s.age_left + 1);
    s.age_right = s.marked_right ? 0 : (s.age_right == 255 ? 255 : s.age_right + 1);
    s.marked_left = s.marked_right = 0;
    ++s.frame;
}

int ws_game_mode(int from_capture) {
    const WsModel& s = ws_model;
    // The sources are tried from the most specific down. A configured gameplay address settles the
    // answer alone, so the GTE and tag evidence is not consulted then.
    if (s.nw_on && s.split_native && ws_split_view_active()) return 1;
    if (s.gameplay.address) return value_in(s.gameplay, mem_read32_raw(s.gameplay.address)) ? 1 : 0;
    if (ws_force_2d()) return 1;
    if (s.gte_game_mode) {
        int value;
        if (from_capture) value = capture_value(1);
        else if (s.frame_hint >= 0) value = s.frame_hint;
        else if (s.gte_total >= 3) value = 0;
        else value = capture_value(0);
        // Here 0 stands for game mode and any positive value for not; only -1, no information,
        // falls through to the frame marks.
        if (value >= 0) return value == 0;
        if (since(s.mark_gte) <= 45) return 1;
    }
    return since(s.mark_tag) <= 2 ? 1 : 0;
}

int ws_frame_is_2d(int from_capture) {
    PrimitiveMemo& m = memo;
    // Capture queries bypass the memo because their answer can differ from the live frame's.
    if (from_capture || !m.open_2d) return compute_frame_is_2d(from_capture);
    if (!m.have_2d) {
        m.is_2d = compute_frame_is_2d(0);
        m.have_2d = true;
    }
    return m.is_2d;
}

void ws_primitive_begin(void) { memo = PrimitiveMemo{true}; }
// Copies open instead of setting true, so a draw without a preceding begin stores nothing.
void ws_primitive_draw(void) { memo.open_2d = memo.open; }
void ws_primitive_end(void) { memo = PrimitiveMemo{}; }

double ws_sprite_scale(void) {
    const WsModel& s = ws_model;
    if (!s.wide_sprites || s.mode == 2 || s.sq_num <= 0) return 1.0;
    const double x = s.sq_den * (4.0 / 3.0) / s.sq_num;
    return x < 1.0 ? __builtin_sqrt(x) : 1.0;
}

void ws_note_gte_count(uint32_t count) { ws_note_gte_vertices(int(count)); }

void ws_note_gte_vertices(int count) {
    WsModel& s = ws_model;
    if (count <= 0) return;
    if (s.gte_frame != s.frame) {
        // The first vertices of a new frame close the old count. It becomes the previous frame's
        // figure only if that frame directly precedes this one; after a gap the figure is 0.
        s.gte_prev_verts = s.gte_frame + 1 == s.frame ? s.gte_count : 0;
        s.gte_frame = s.frame;
        s.gte_count = 0;
    }
    const uint32_t before = s.gte_count;
    s.gte_total += (uint32_t)count;
    s.gte_count += (uint32_t)count;
    // Comparing the counts before and after marks the frame once, at the crossing: 510 plus 3
    // passes 512. The pair mark needs the old mark512, so it is set first.
    if (before < 512 && s.gte_count >= 512) {
        if (s.mark512 + 1 == s.frame) s.mark512_pair = s.frame;
        s.mark512 = s.frame;
    }
    if (before < 48 && s.gte_count >= 48) {
        if (s.mark48 + 1 == s.frame) s.mark48_pair = s.frame;
        s.mark48 = s.frame;
    }
    if (s.gte_game_mode && s.gte_count > 2) s.mark_gte = s.frame;
}

void ws_reset_frame_markers(void) {
    WsModel& s = ws_model;
    // 1000 frames lies beyond the windows tested here, the longest being 45. Unsigned wrap keeps
    // the distance right even when the frame counter is still below 1000.
    const uint32_t old = s.frame - 1000;
    s.mark512 = s.mark512_pair = s.mark48 = s.mark48_pair = s.mark_gte = s.mark_tag = old;
    s.mark_3d = s.mark_ovh = old;
}

void ws_reset_scene(void) { ws_model.mark512 = ws_model.mark512_pair = ws_model.frame - 1000; }

void ws_apply_wide_target(void) {
    const WsModel& s = ws_model;
    const GpuState& g = gpu_state;
    if (s.mode != 2 || ws_frame_is_2d(0)) {
        // In a 2D frame an existing wide display is kept at the plain width with no extra; only
        // without one are the source and target dropped.
        if (!renderer_has_wide_display()) {
            renderer_set_wide_source(0, 0, 0, 0);
            renderer_end_wide_target();
        } else {
            renderer_set_wide_width(ws_geometry().plain, 0);
        }
        return;
    }
    const WsGeometry geo = ws_geometry();
    const bool nw = geo.native != 0;
    const int b = geo.base, e = geo.extra;
    renderer_set_wide_width(nw ? b + 2 * e : geo.plain + 2 * e, e);
    int x = 0;
    if (nw && ws_native_wide_source_x(&x)) {
        if (g.area_x2 >= x && g.area_x1 <= x + b - 1) {
            renderer_begin_wide_target(x);
            return;
        }
    }
    if (!s.nw_on && ws_draw_area_on_display(&x)) {
        renderer_begin_wide_target(x);
        return;
    }
    // Drawing may go to a buffer that is not on display at the moment, so an area whose left edge
    // equals a recent display start is also accepted. With native-wide switched on but its
    // geometry not in force, control reaches the end and the target is closed.
    if (!s.nw_on) {
        int32_t starts[4];
        const int n = gpu_recent_display_starts(starts);
        for (int i = 0; i < n; ++i)
            if (starts[i] == g.area_x1) {
                renderer_begin_wide_target(starts[i]);
                return;
            }
    }
    renderer_end_wide_target();
}

int ws_native_wide_source_x(int* x) {
    int b = 0, e = 0;
    if (!ws_native_wide_geometry(&b, &e)) return 0;
    if (x) *x = gpu_state.display_x + (ws_model.nw_variant ? b : 0);
    return 1;
}

void ws_wide_fill(int x, int y, int h, uint16_t colour) {
    const bool wide = ws_model.mode == 2 && !ws_frame_is_2d(0);
    // Geometry correction also lets fills through in frames that are not wide, but only for recent
    // display starts; the native-wide source below needs a wide frame.
    if (!wide && !gpu_geometry_correction()) return;
    int32_t starts[4];
    const int n = gpu_recent_display_starts(starts);
    for (int i = 0; i < n; ++i)
        if (starts[i] == x) {
            renderer_wide_fill_rows(x, y, h, colour);
            return;
        }
    int source = 0;
    if (wide && ws_native_wide_source_x(&source) && source == x) renderer_wide_fill_rows(x, y, h, colour);
}

void ws_wide_fill_all(void) {
    int32_t starts[4];
    const int n = gpu_recent_display_starts(starts);
    for (int i = 0; i < n; ++i) renderer_wide_fill_bands(starts[i], 0, 512, 0, 3);
}

}  // extern "C"
