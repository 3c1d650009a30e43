// The frame's light on the CPU: a slot prepared from the pose of the displayed row, the
// lighting camera, the fitted lamps chosen near it and the blend of two states.
#include "renderer_gl/ddgi/ddgi_frame.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Holds the pose last prepared, so that ddgi_prepare_frame_light fills a slot once per pose. From
// a filled slot ddgi_light_camera derives the camera; ddgi_select_fitted_lamps needs that camera
// to rank lamps and adds them to those already in the scene. ddgi_append_sprite_lamps then uses
// the remaining places, and ddgi_blend_pose mixes two finished states. The lamp fades are kept by
// the caller from one selection to the next.
std::atomic<uint32_t> last_prepared{0};

constexpr float kCameraRange = 12000.0f;

float lerp(float a, float b, float t) { return a * (1.0f - t) + b * t; }

}  // namespace

extern "C" {

int ddgi_prepare_frame_light(ddgi_frame_light* slot, int row, int copy) {
    const ddgi_face* triangles = nullptr;
    int count = 0;
    uint32_t pose = 0;
    // The starting value 0 also means that pose 0 counts as prepared. A return of 0 covers both
    // nothing new and a failure.
    if (!ddgi_find_pose_slot(row, &triangles, &count, &pose) || pose == last_prepared.load()) return 0;
    gte_pose record;
    if (!gte_vertex_result(pose, &record)) return 0;
    count = std::min(count, (int)DDGI_FRAME_FACES);
    if (copy) {
        // The buffer is allocated once at full size and reused, so later poses with more faces
        // still fit. Without copy the slot borrows the found array and does not own it.
        if (!slot->own) slot->own = (ddgi_face*)std::malloc(sizeof(ddgi_face) * DDGI_FRAME_FACES);
        if (!slot->own) return 0;
        if (count > 0) std::memcpy(slot->own, triangles, sizeof(ddgi_face) * (size_t)count);
        triangles = slot->own;
    }
    slot->pose = slot->pose_again = pose;
    slot->count = count;
    slot->triangles = triangles;
    slot->record = record;
    slot->record.key = 0;
    // Stored only after the steps that can return 0, so a pose that failed is tried again on the
    // next call.
    last_prepared.store(pose);
    slot->sky_angle = ddgi_pose_sky_angle(pose);
    // The result is only recorded: the function returns 1 even if no scene was built, so callers
    // must look at scene_built.
    slot->scene_built = ddgi_build_scene(pose, &slot->scene);
    return 1;
}

// After this the same pose can be prepared again.
void ddgi_forget_prepared_pose(void) { last_prepared.store(0); }

void ddgi_frame_light_release(ddgi_frame_light* slot) {
    std::free(slot->own);
    // Cleared so that a second release does nothing and a later copy allocates afresh.
    slot->own = nullptr;
}

void ddgi_camera_from(const float r[9], const float tr[3], const float origin[3], float out[3]) {
    const double det = double(r[0]) * (double(r[4]) * r[8] - double(r[5]) * r[7]) +
                       double(r[1]) * (double(r[5]) * r[6] - double(r[3]) * r[8]) +
                       double(r[2]) * (double(r[3]) * r[7] - double(r[4]) * r[6]);
    double inv[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // A full inverse is needed because ddgi_blend_pose passes mixed matrices, which are no longer
    // pure rotations and cannot be inverted by transposing. A nearly singular one falls back to
    // the identity.
    if (std::fabs(det) > 1e-6) {
        inv[0] = (double(r[4]) * r[8] - double(r[5]) * r[7]) / det;
        inv[1] = (double(r[2]) * r[7] - double(r[1]) * r[8]) / det;
        inv[2] = (double(r[1]) * r[5] - double(r[2]) * r[4]) / det;
        inv[3] = (double(r[5]) * r[6] - double(r[3]) * r[8]) / det;
        inv[4] = (double(r[0]) * r[8] - double(r[2]) * r[6]) / det;
        inv[5] = (double(r[2]) * r[3] - double(r[0]) * r[5]) / det;
        inv[6] = (double(r[3]) * r[7] - double(r[4]) * r[6]) / det;
        inv[7] = (double(r[1]) * r[6] - double(r[0]) * r[7]) / det;
        inv[8] = (double(r[0]) * r[4] - double(r[1]) * r[3]) / det;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = float(origin[i] - (inv[3 * i] * tr[0] + inv[3 * i + 1] * tr[1] + inv[3 * i + 2] * tr[2]));
}

void ddgi_light_camera(const ddgi_frame_light* slot, ddgi_light_state* s) {
    const gte_pose& p = slot->record;
    const double a = slot->sky_angle, c = std::cos(a), sn = std::sin(a);
    for (int k = 0; k < 3; ++k) {
        const double r0 = p.rt[k] / 4096.0, r1 = p.rt[3 + k] / 4096.0, r2 = p.rt[6 + k] / 4096.0;
        // The sky angle turns the view about its y axis, mixing the first and third rows. The
        // translation below gets the same turn; the two cancel in the inverse, so the eye does not
        // move.
        s->rotation[k] = float(c * r0 + sn * r2);
        s->rotation[3 + k] = float(r1);
        s->rotation[6 + k] = float(c * r2 - sn * r0);
    }
    s->translation[0] = float(c * p.tr[0] + sn * p.tr[2]);
    s->translation[1] = float(p.tr[1]);
    s->translation[2] = float(c * p.tr[2] - sn * p.tr[0]);
    double o[3];
    ddgi_pose_origin(&p, o);
    for (int i = 0; i < 3; ++i) s->origin[i] = float(o[i]);
    s->screen_y = float(p.ofy / 65536.0);
    s->h = float(p.h);
    s->pose = slot->pose;
    // Must come last, as it reads the rotation, translation and origin just written.
    ddgi_camera_from(s->rotation, s->translation, s->origin, s->camera);
}

void ddgi_select_fitted_lamps(const ddgi_fit* fit, float* fades, ddgi_light_state* s) {
    const int n = fit ? std::clamp(fit->lamp_count, 0, (int)DDGI_FIT_LAMPS) : 0;
    float score[DDGI_FIT_LAMPS];
    int order[DDGI_FIT_LAMPS], candidates = 0;
    for (int i = 0; i < n; ++i) {
        const ddgi_fitted_lamp& l = fit->lamps[i];
        double d2 = 0;
        for (int a = 0; a < 3; ++a) d2 += double(l.position[a] - s->camera[a]) * (l.position[a] - s->camera[a]);
        if (l.power <= 0.0f || d2 > double(kCameraRange) * kCameraRange) continue;
        // The added 4000000 is 2000 squared, so nearness does not swamp power: a lamp at distance
        // 2000 scores half of what it would at the eye.
        score[i] = float(l.power / (d2 + 4000000.0));
        order[candidates++] = i;
    }
    // Equal scores keep their index order, so ties do not swap lamps from frame to frame.
    std::stable_sort(order, order + candidates, [&](int a, int b) { return score[a] > score[b]; });
    // Lamps already in the scene take their places first, which is why sprite lamps are appended
    // after this function.
    const int room = std::max(0, (int)DDGI_FRAME_LAMPS - s->scene.lamp_count);
    bool chosen[DDGI_FIT_LAMPS] = {};
    for (int k = 0; k < std::min(room, candidates); ++k) chosen[order[k]] = true;
    for (int i = 0; i < n; ++i) {
        // A lamp takes four calls to fade fully in or out. One no longer chosen is still written
        // while its fade lasts, so lamps can briefly exceed the chosen number; the cap below still
        // holds. The fade moves even when no place is left.
        fades[i] = std::clamp(fades[i] + (chosen[i] ? 0.25f : -0.25f), 0.0f, 1.0f);
        if (fades[i] <= 0.0f || s->scene.lamp_count >= DDGI_FRAME_LAMPS) continue;
        const ddgi_fitted_lamp& f = fit->lamps[i];
        ddgi_lamp& l = s->scene.lamps[s->scene.lamp_count++];
        l = ddgi_lamp{};
        std::copy(f.position, f.position + 3, l.position);
        l.range = f.size;
        std::copy(f.colour, f.colour + 3, l.colour);
        l.power = f.power;
        std::copy(f.direction, f.direction + 3, l.direction);
        l.fade = fades[i];
        l.source = i;
        l.kind = 0;
        // No partner in an earlier state, so ddgi_blend_pose leaves such a lamp as it is.
        l.previous = -1;
    }
    // A fit without samples has an ambient of 0, so a small fixed value stands in for it.
    s->ambient = fit && fit->sample_count > 0 ? fit->ambient : 0.03f;
}

void ddgi_append_sprite_lamps(ddgi_light_state* s) {
    for (int i = 0; i < s->scene.sprite_lamp_count && s->scene.lamp_count < DDGI_STATE_LAMPS; ++i)
        s->scene.lamps[s->scene.lamp_count++] = s->scene.sprite_lamps[i];
}

// t runs from older at 0 to newer at 1. out starts as a copy of newer, so whatever is not mixed
// below comes from newer. out must not be the same object as older, which is still read after that
// copy.
void ddgi_blend_pose(const ddgi_light_state* older, const ddgi_light_state* newer, float t, ddgi_light_state* out) {
    if (older->valid && t <= 0.0f) {
        *out = *older;
        return;
    }
    *out = *newer;
    if (!older->valid || !newer->valid || t >= 1.0f || older->pose == newer->pose) return;
    const float u = 1.0f - t;
    bool finite = true;
    auto mix = [&](float* dst, const float* a, const float* b, int n) {
        for (int i = 0; i < n; ++i) {
            dst[i] = a[i] * u + b[i] * t;
            finite = finite && std::isfinite(dst[i]);
        }
    };
    mix(out->rotation, older->rotation, newer->rotation, 9);
    mix(out->translation, older->translation, newer->translation, 3);
    mix(out->origin, older->origin, newer->origin, 3);
    // The eye is computed from the mixed matrix rather than mixed itself, so that position and
    // rotation agree.
    ddgi_camera_from(out->rotation, out->translation, out->origin, out->camera);
    for (int i = 0; i < 3; ++i) finite = finite && std::isfinite(out->camera[i]);
    if (!finite) {
        // If any mixed value overflowed or was not a number, the whole camera comes from the
        // nearer state, so its parts still match. At t = 0.5 that is newer.
        const ddgi_light_state* near = u > 0.5f ? older : newer;
        std::memcpy(out->rotation, near->rotation, sizeof out->rotation);
        std::memcpy(out->translation, near->translation, sizeof out->translation);
        std::memcpy(out->origin, near->origin, sizeof out->origin);
        std::memcpy(out->camera, near->camera, sizeof out->camera);
    }
    out->screen_y = lerp(older->screen_y, newer->screen_y, t);
    if (older->map_set == newer->map_set && older->level_generation == newer->level_generation &&
        std::memcmp(older->sun_direction, newer->sun_direction, sizeof older->sun_direction) == 0) {
        // The same stamp needs one mixed weight. Different stamps cross-fade through two entries:
        // with full weights and t = 0.25, newer gets 0.25 and older 0.75 in the second entry.
        if (older->detail[0].stamp == newer->detail[0].stamp) {
            out->detail[0].weight = lerp(older->detail[0].weight, newer->detail[0].weight, t);
        } else {
            out->detail[0].weight = newer->detail[0].weight * t;
            out->detail[1] = ddgi_detail_use{older->detail[0].stamp, older->detail[0].weight * u};
        }
    }
    const ddgi_scene& a = older->scene;
    ddgi_scene& s = out->scene;
    // The `previous` indices point into the lists of previous_pose. If older holds another pose
    // they would pair unrelated casters and lamps, so these stay at newer's values.
    if (s.previous_pose != a.pose) return;
    for (int i = 0; i < s.caster_count; ++i) {
        ddgi_caster& c = s.casters[i];
        if (c.previous < 0 || c.previous >= a.caster_count) continue;
        const ddgi_caster& o = a.casters[c.previous];
        for (int k = 0; k < 3; ++k) {
            c.centre[k] = lerp(o.centre[k], c.centre[k], t);
            c.loose_centre[k] = lerp(o.loose_centre[k], c.loose_centre[k], t);
        }
        c.half_w = lerp(o.half_w, c.half_w, t);
        c.half_h = lerp(o.half_h, c.half_h, t);
        c.loose_half_w = lerp(o.loose_half_w, c.loose_half_w, t);
        c.loose_half_h = lerp(o.loose_half_h, c.loose_half_h, t);
        c.depth = lerp(o.depth, c.depth, t);
        if (c.kind != 0 && c.kind == o.kind) {
            const float hx = lerp(o.facing_hint[0], c.facing_hint[0], t), hz = lerp(o.facing_hint[1], c.facing_hint[1], t);
            const float len = std::sqrt(hx * hx + hz * hz);
            // Mixing shortens the hint: (1, 0) and (0, 1) at t = 0.5 give length 0.71, which is
            // scaled back to 1. Nearly opposite hints cancel, and below 0.2 the direction is too
            // uncertain to stretch.
            c.facing_hint[0] = len > 0.2f ? hx / len : hx;
            c.facing_hint[1] = len > 0.2f ? hz / len : hz;
        }
    }
    for (int i = 0; i < s.lamp_count; ++i) {
        ddgi_lamp& l = s.lamps[i];
        if (l.previous < 0 || l.previous >= a.lamp_count) continue;
        const ddgi_lamp& o = a.lamps[l.previous];
        // Position and fade are mixed, while power, colour and range stay those of newer.
        for (int k = 0; k < 3; ++k) l.position[k] = lerp(o.position[k], l.position[k], t);
        l.fade = lerp(o.fade, l.fade, t);
    }
}

}  // extern "C"
