// The sky's records and rules: the game layer's query, the flash clock, headings and
// smoke times between two frames, the smoke's visibility, picture halving, and the
// fill's sky values.
#include "renderer_gl/enhance/gl_sky.h"

#include <math.h>

#include <algorithm>

#include "platform/sdl/sdl_gl.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/draw/gl_prim_meta.h"

namespace {

// Builds a frame's sky record and the values its draw needs. gl_sky_query asks the game layer;
// gl_sky_fill then adds fog, tilt and horizon, hands the record to gl_sky_draw and keeps it in
// previous_fill, so fills have to come in frame order. The heading and smoke helpers blend two
// such records and hold no state. A negative word marks a record without a sky.
GlSkyState previous_fill;  // the last fill's record, the next one's previous

// The heading change from `from` to `to` wrapped into -128..128.
float heading_step(float from, float to) {
    // fmodf keeps the sign of its dividend, so one correction is enough: 250 to 10 gives -240,
    // then 16. An exact half turn comes out as -128.
    float d = fmodf(to - from, 256.0f);
    if (d < -128.0f) d += 256.0f;
    if (d >= 128.0f) d -= 256.0f;
    return d;
}

}  // namespace

float gl_sky_night_share(void) { return 0.0f; }

int gl_sky_kind_class(int kind) {
    if (kind >= 0) return GL_SKY_OUTDOOR;
    if (kind >= -3) return GL_SKY_CLOUDS;
    return kind == -4 ? GL_SKY_SINGLE : -1;
}

void gl_sky_query(GlSkyState* out, int source, int display_h, int scene) {
    *out = GlSkyState{};
    if (display_h != 240) return;
    const GlGameQueries& q = gl_game_queries();
    GlSkyState s;
    int32_t word = -1, rim = 0;
    int64_t stamp = -1;
    if (source == GL_SKY_SOURCE_OUTDOOR && q.sky_outdoor) {
        word = q.sky_outdoor(scene, &s, &rim);
        s.rim_flag = rim;
        if (s.kind < 0) word = -1;
    } else if (source == GL_SKY_SOURCE_CLOUDS && q.sky_clouds) {
        word = q.sky_clouds(scene, &s, &stamp);
        s.stamp = stamp;
        if (s.kind < -3 || s.kind > -1) word = -1;
    } else if (source == GL_SKY_SOURCE_SINGLE && q.sky_single) {
        word = q.sky_single(scene, &s);
        s.kind = -4;
    }
    // Also catches an unknown source or an absent callback, since word starts at -1. `out` then
    // keeps its reset record, and no half-filled field of s reaches the caller.
    if (word < 0) return;
    s.word = word;
    s.flash = s.kind == -1 ? gl_sky_flash_now() : 0;
    *out = s;
}

int gl_sky_flash_level(int t) {
    if (t < 0) return 0;
    // Rises to 975 at 39 ms, peaks at 1000 at 40 ms and falls in a line to 0 at 310 ms; 175 ms
    // gives 500.
    if (t < 40) return 25 * t;
    if (t < 310) return (310000 - 1000 * t) / 270;
    return 0;
}

int gl_sky_flash_now(void) { return gl_sky_flash_level((int)(((uint64_t)platform_sdl_ticks_ms() + 7200u) % 12000u)); }

float gl_sky_heading(const GlSkyState& s) { return (float)(s.word & 255) + s.heading_fraction; }

float gl_sky_blend_heading(float from, float to, float x) {
    const float h = fmodf(from + x * heading_step(from, to), 256.0f);
    return h < 0.0f ? h + 256.0f : h;
}

float gl_sky_smoke_time(const GlSkyState* previous, const GlSkyState& current, float x) {
    if (current.stamp < 0) return 0.0f;
    const float now = (float)(current.stamp & 1023);
    if (!previous || previous->stamp < 0 || previous->kind != current.kind) return now / 1024.0f;
    const int64_t age = current.stamp - previous->stamp;
    if (age < 0 || age > 1024) return now / 1024.0f;
    // Along the frames between the two, wrapped into the 1024-frame cycle.
    const double at = (double)previous->stamp + (double)x * (double)age;
    // Stamps 1020 and 1030 at x 0.5 give 1025, which wraps to 1/1024. Large stamps would lose
    // their low digits in a float.
    return (float)(fmod(at, 1024.0) / 1024.0);
}

// Tests a circle round a fixed ground point, widened by the camera's movement between the records,
// against depth, fog, side edges and rows in turn.
bool gl_smoke_plume_visible(const GlSkyState& previous, const GlSkyState& current, int view_w, float row_offset,
                            float focal_x, float focal_y) {
    if (previous.word < 0 || current.word < 0 || previous.kind != current.kind) return false;
    const int64_t age = current.stamp - previous.stamp;
    if (previous.stamp < 0 || current.stamp < 0 || age < 1 || age > 1024 || focal_x <= 0.0f || focal_y <= 0.0f)
        return false;
    const float h = gl_sky_heading(current), turn = h * 2.0f * (float)M_PI / 256.0f;
    const float s = sinf(turn), c = cosf(turn);
    const float dh = heading_step(gl_sky_heading(previous), h);
    const float mx = (float)(current.camera[0] - previous.camera[0]), mz = (float)(current.camera[2] - previous.camera[2]);
    const float moved = sqrtf(mx * mx + mz * mz);
    const float ax = 12704.0f - (float)current.camera[0], az = 3136.0f - (float)current.camera[2];
    const float distance = sqrtf(ax * ax + az * az);
    const float along = ax * s + az * c, lateral = ax * c - az * s;
    // The last term is the arc the heading change sweeps at that distance: a step of 4 at distance
    // 10000 adds about 982.
    const float r = moved + 1040.0f + fabsf(dh) * 2.0f * (float)M_PI / 256.0f * distance;
    const float near_depth = std::max(1.0f, along - r), far_depth = along + r;
    if (far_depth <= 1.0f) return false;
    for (const GlSkyState* st : {&previous, &current})
        if (st->fog_end > 0.0f && st->fog_end < near_depth) return false;
    // Half the view's width at the far depth against the circle's nearer side; with view_w 320 and
    // focal_x 160 the half width equals the depth.
    if ((float)view_w * far_depth / (2.0f * focal_x) <= fabsf(lateral) - r) return false;
    // The plumes' heights 1788..3320 against the rows the view shows at those depths.
    const float cam_y = (float)current.camera[1], horizon = current.horizon + row_offset;
    bool rows = false;
    for (float depth : {near_depth, far_depth}) {
        const float top = horizon - focal_y * (3320.0f - cam_y) / depth;
        const float bottom = horizon - focal_y * (1788.0f - cam_y) / depth;
        rows = rows || (bottom >= row_offset && top <= row_offset + 240.0f);
    }
    return rows;
}

void gl_sky_fit_picture(std::vector<uint8_t>& rgb, int* w, int* h, int limit) {
    // A side of 1 ends the halving even above the limit. 4608 x 640 under a limit of 2048 ends at
    // 1152 x 160.
    while (limit > 0 && (*w > limit || *h > limit) && *w >= 2 && *h >= 2) {
        const int nw = *w / 2, nh = *h / 2;
        std::vector<uint8_t> half((size_t)nw * nh * 3);
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x)
                for (int k = 0; k < 3; ++k) {
                    const auto at = [&](int dx, int dy) {
                        return (int)rgb[((size_t)(2 * y + dy) * *w + 2 * x + dx) * 3 + k];
                    };
                    // Adding 2 rounds to nearest: 10, 11, 11, 11 sum to 43 and give 11, not 10.
                    half[((size_t)y * nw + x) * 3 + k] = (uint8_t)((at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1) + 2) >> 2);
                }
        rgb.swap(half);
        *w = nw;
        *h = nh;
    }
}

void gl_sky_fill(GlSkyState state, int first_row, int rows) {
    const GlSettings& s = gl_settings;
    if (state.word >= 0) {
        const float begin = s.arena_shape[0], step = s.arena_shape[1];
        const float arena_rows = s.smooth_fade ? (float)s.arena_mode : 0.0f;
        state.fog_start = std::max(0.0f, begin / 8.0f);
        // Begin 800, step 100 and 16 rows give 100 to 300, if arena_pair allows it. Without
        // smooth_fade the end cannot pass the start, so an outdoor sky is dropped below.
        state.fog_end = std::min(s.arena_pair[1] / 4.0f, (arena_rows * step + begin) / 8.0f);
        if (state.kind >= 0 && state.fog_start >= state.fog_end) {
            state.word = -1;
        } else {
            const GlViewTilt& v = gl_prim_meta_view();
            // 256 / (2 pi) turns radians into heading units, so a quarter turn adds 64;
            // gl_sky_heading picks it up through the fraction.
            state.heading_fraction += (float)(atan2(v.sin, v.cos) * 40.743664);
            state.horizon = (float)v.centre_y;
        }
    }
    if (rows > 0 && state.word >= 0) {
        const GlViewTilt& v = gl_prim_meta_view();
        GlSkyFrame frame;
        frame.width = gl.wide_width;
        frame.row_offset = (float)first_row;
        frame.scale = gl.scale;
        frame.focal_x = (float)v.focal_x;
        frame.focal_y = (float)v.focal_y;
        frame.vram = gl.native_vram_tex;
        gl_sky_draw(0, state, &previous_fill, 1.0f, frame);
    }
    // Kept even when nothing was drawn, so after a fill without a sky the next one finds a
    // negative word and does not blend across the gap.
    previous_fill = state;
}
