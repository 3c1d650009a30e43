// Scene building from a finished capture slot; the previous scene stays for matching.
#include "renderer_gl/ddgi/ddgi_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "renderer_gl/ddgi/ddgi_capture_internal.h"
#include "renderer_gl/ddgi/ddgi_vram.h"

namespace {

// Turns the cards and flash sums of one capture slot into a scene of casters and lamps, and
// answers lookups of slots by pose or screen row. Each build compares its casters and dynamic
// lamps with previous_scene, a full copy of the last scene built, and `previous` fields are
// indices into that copy. The copy is replaced only after all three builders have run. Dynamic
// lamps come before sprite lamps because the sprite lamps take the room they leave.
ddgi_scene previous_scene;
bool have_previous = false;


double len(const float* v) { return std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]); }
double dist2(const double* a, const float* b) {
    double s = 0;
    for (int i = 0; i < 3; ++i) s += (a[i] - b[i]) * (a[i] - b[i]);
    return s;
}
double dist2f(const float* a, const float* b) {
    const double d[3] = {a[0], a[1], a[2]};
    return dist2(d, b);
}

// The card's colour through its texture: per channel, as the GPU modulates it.
void lit_colour(const ddgi_card& c, double out[3], bool cap) {
    const uint8_t bytes[3] = {c.red, c.green, c.blue};
    for (int a = 0; a < 3; ++a) {
        // A byte of 128 gives about 1.0 and 255 gives 2.0, so an uncapped result can pass 1; raw
        // cards take the texture mean alone.
        out[a] = ((c.flags & DDGI_CARD_RAW) ? 1.0 : bytes[a] * 2.0 / 255.0) * c.mean[a];
        if (cap) out[a] = std::min(1.0, out[a]);
    }
}
double luma(const double c[3]) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; }

// Maps [f0, f1] of 0..1 to -1..1 along the half axis.
void span_centre(const ddgi_card& c, const float r[4], float out[3]) {
    // r is (u0, v0, u1, v1). A u span of 0.5 to 1 becomes 0 to 1, so the centre moves half of
    // half_u from the card's middle.
    const double a0 = 2 * r[0] - 1, a1 = 2 * r[2] - 1, b0 = 2 * r[1] - 1, b1 = 2 * r[3] - 1;
    for (int i = 0; i < 3; ++i)
        out[i] = float(c.centre[i] + c.half_u[i] * (a0 + a1) / 2 + c.half_v[i] * (b0 + b1) / 2);
}

void build_casters(const ddgi_capture_slot& slot, const double camera[3], ddgi_scene& s) {
    int order[512], n = 0;
    for (int i = 0; i < slot.card_count && n < 512; ++i)
        if (!(slot.cards[i].flags & (DDGI_CARD_BLOB | DDGI_CARD_SPRITE))) order[n++] = i;
    // Insertion sort by rising depth, equal depths staying in card order. The caster limit then
    // drops the deepest cards, and the nearer ones get first pick of the previous casters.
    for (int i = 1; i < n; ++i) {
        const int k = order[i];
        int j = i;
        while (j > 0 && slot.cards[order[j - 1]].depth > slot.cards[k].depth) {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = k;
    }
    bool taken[DDGI_CASTERS] = {};
    for (int i = 0; i < n && s.caster_count < DDGI_CASTERS; ++i) {
        const ddgi_card& c = slot.cards[order[i]];
        const bool semi = c.flags & DDGI_CARD_SEMI;
        // The opaque share must reach 2 percent: a semi-transparent card with coverage 0.1 and
        // blended 0.9 comes to 0.01 and is skipped.
        if (c.coverage * (semi ? 1.0f - c.blended : 1.0f) < 0.02f) continue;
        // Written as negated comparisons so that a NaN bound is rejected along with an empty span.
        if (!(c.tight[2] > c.tight[0]) || !(c.tight[3] > c.tight[1])) continue;
        double col[3];
        lit_colour(c, col, false);
        const double l = luma(col);
        const int mode = ddgi_page_mode(c.page);
        // Modes 1 and 3 add to the picture, so such a card is left out when it is mostly blended
        // or fairly bright. Luma above 0.9 rules out a card of any mode.
        if ((semi && (mode == 1 || mode == 3) && (c.blended > 0.8f || l > 0.6)) || l > 0.9) continue;
        ddgi_caster k{};
        span_centre(c, c.tight, k.centre);
        const double ul = len(c.half_u), vl = len(c.half_v);
        // The spans are fractions of the whole card, so span times half-axis length is already a
        // half size. A span of 0.25 to 0.75 on a half axis of 100 gives 50, and the 0.7 narrows it
        // to 35.
        k.half_w = float((c.tight[2] - c.tight[0]) * ul * 0.7);
        k.half_h = float((c.tight[3] - c.tight[1]) * vl * 0.95);
        // Tested on this frame's own size, before the smoothing with the previous caster below.
        if (k.half_h < 30.0f || k.half_w < 15.0f || dist2(camera, k.centre) > 20000.0 * 20000.0) continue;
        k.depth = c.depth;
        span_centre(c, c.loose, k.loose_centre);
        k.loose_half_w = float((c.loose[2] - c.loose[0]) * ul);
        k.loose_half_h = float((c.loose[3] - c.loose[1]) * vl);
        // The facing is half_u laid flat on x and z at unit length. A half_u with almost no
        // horizontal part would divide by zero, so it gets (1, 0).
        const double fl = std::hypot(c.half_u[0], c.half_u[2]);
        k.facing[0] = fl < 0.001 ? 1.0f : float(c.half_u[0] / fl);
        k.facing[1] = fl < 0.001 ? 0.0f : float(c.half_u[2] / fl);
        k.kind = int32_t(c.kind);
        // Kind 3 takes its own facing as the hint. Kinds 1 and 2 read two floats from the bytes at
        // extra and keep them only when their length is 0.9 to 1.1; kind 1 must also be at least
        // 1.25 times as wide as high. Otherwise the kind falls to 0 and the hint stays zero.
        if (k.kind == 3) {
            k.facing_hint[0] = k.facing[0];
            k.facing_hint[1] = k.facing[1];
        } else if (k.kind == 1 || k.kind == 2) {
            float hint[2];
            std::memcpy(hint, &c.extra, sizeof hint);
            const double l2 = double(hint[0]) * hint[0] + double(hint[1]) * hint[1];
            const bool wide = k.kind != 1 || k.loose_half_w >= 1.25f * k.loose_half_h;
            if (l2 >= 0.81 && l2 <= 1.21 && wide) {
                k.facing_hint[0] = hint[0];
                k.facing_hint[1] = hint[1];
            } else {
                k.kind = 0;
            }
        }
        std::memcpy(k.mask, c.mask, sizeof k.mask);
        k.previous = -1;
        if (have_previous) {
            // The search radius is 200 or 1.5 half widths, whichever is more: a half width of 200
            // searches 300 units. It is squared to compare with dist2f, then shrinks to each
            // closer match.
            double best = std::max(200.0, 1.5 * k.half_w);
            best *= best;
            for (int p = 0; p < previous_scene.caster_count; ++p) {
                const double d = dist2f(previous_scene.casters[p].centre, k.centre);
                if (taken[p] || d > best) continue;
                best = d;
                k.previous = p;
            }
            if (k.previous >= 0) {
                // A previous caster is given out once, so two casters of this scene cannot share a
                // history.
                taken[k.previous] = true;
                const ddgi_caster& p = previous_scene.casters[k.previous];
                // The previous size was itself smoothed, so a change eases in over several scenes:
                // 100 before and 120 now gives 107. The centre is not smoothed.
                k.half_w = 0.65f * p.half_w + 0.35f * k.half_w;
                k.half_h = 0.65f * p.half_h + 0.35f * k.half_h;
            }
        }
        s.casters[s.caster_count++] = k;
    }
}

// Running sums, divided out only when read: position is summed times weight, colour times area. A
// weight of 0 also marks a cluster as spent, and its centre is then the zero point.
struct Cluster {
    double position[3] = {}, colour[3] = {}, weight = 0, area = 0;
    void centre(double out[3]) const {
        for (int i = 0; i < 3; ++i) out[i] = weight > 0 ? position[i] / weight : 0;
    }
};

// A point moved toward the camera by min(120, half its distance).
void toward(const double from[3], const double camera[3], float out[3]) {
    double d[3], l = 0;
    for (int i = 0; i < 3; ++i) {
        d[i] = camera[i] - from[i];
        l += d[i] * d[i];
    }
    l = std::sqrt(l);
    const double step = std::min(120.0, l / 2);
    // A point exactly at the camera has no direction to move in and stays where it is.
    for (int i = 0; i < 3; ++i) out[i] = float(from[i] + (l > 0 ? d[i] / l * step : 0));
}

void build_dynamic_lamps(const ddgi_capture_slot& slot, const gte_pose& pose, const double camera[3], ddgi_scene& s) {
    Cluster clusters[32];
    int n = 0;
    const double L = slot.flash_luma;
    // The threshold also keeps the divisions by L below away from zero, and the other tests do the
    // same for the pose's divisors.
    if (L > 40 && pose.h > 0 && pose.aspect_num > 0 && pose.aspect_den > 0) {
        // The flash takes cluster 0 before any card, so cards within 400 units of it merge into
        // it.
        Cluster& f = clusters[n++];
        f.weight = std::min(1.0, L / 150) * 60000;
        // The flash has only a screen position, so a view depth of 260 is assumed. The steps of
        // ddgi_project_point are then undone in reverse: offset and scale, tr, rotation, origin.
        const double sx = slot.flash_x / L, sy = slot.flash_y / L, depth = 260;
        const double hx = double(pose.aspect_num) * pose.h / pose.aspect_den;
        const double view[3] = {(sx - pose.ofx / 65536.0) * depth / hx - pose.tr[0],
                                (sy - pose.ofy / 65536.0) * depth / pose.h - pose.tr[1], depth - pose.tr[2]};
        double inv[9], origin[3];
        ddgi_pose_inverse(&pose, inv);
        ddgi_pose_origin(&pose, origin);
        for (int r = 0; r < 3; ++r)
            f.position[r] = f.weight * (inv[3 * r] * view[0] + inv[3 * r + 1] * view[1] + inv[3 * r + 2] * view[2] +
                                        origin[r]);
        for (int a = 0; a < 3; ++a) f.colour[a] = slot.flash_rgb[a];
        f.area = L;
    }
    for (int i = 0; i < slot.card_count; ++i) {
        const ddgi_card& c = slot.cards[i];
        const int mode = ddgi_page_mode(c.page);
        // The masked flags must come to exactly 1, so a card carrying two of these marks is passed
        // over.
        if (!(c.light_weight > 0) || (c.flags & (DDGI_CARD_SEMI | DDGI_CARD_BLOB | DDGI_CARD_SECOND_MARK)) != 1) continue;
        if ((mode != 1 && mode != 3) || c.coverage < 0.02f || c.blended < 0.3f) continue;
        double v[3], lin[3];
        lit_colour(c, v, true);
        // Colour is summed in roughly linear light, while the weight below uses the luma of the
        // unconverted values.
        for (int a = 0; a < 3; ++a) lin[a] = std::pow(v[a], 2.2);
        const double area = len(c.half_u) * len(c.half_v) * 4 * c.coverage;
        // Mode 3 adds only a quarter of the card's colour, hence its 0.25.
        const double w = luma(v) * 0.75 * (mode == 3 ? 0.25 : 1.0) * area * c.light_weight;
        if (w < 1) continue;
        // A card joins the first cluster within 400 units, not the nearest, and each joining card
        // shifts the centre, so the result depends on card order.
        int k = 0;
        for (; k < n; ++k) {
            double centre[3];
            clusters[k].centre(centre);
            if (dist2(centre, c.centre) <= 400.0 * 400.0) break;
        }
        if (k == n) {
            // Once 32 clusters exist, a card that would need a new one is dropped, but later cards
            // can still join those present.
            if (n == 32) continue;
            ++n;
        }
        Cluster& cl = clusters[k];
        for (int a = 0; a < 3; ++a) {
            cl.position[a] += w * c.centre[a];
            cl.colour[a] += area * lin[a];
        }
        cl.weight += w;
        cl.area += area;
    }
    bool taken[DDGI_SCENE_LAMPS] = {};
    // Up to four rounds, each taking the cluster with the best weight over squared distance. The
    // added 1000000 keeps nearby clusters from swamping the rest: weight 60000 scores 0.06 at the
    // camera and 0.03 at 1000 units.
    for (int round = 0; round < 4 && s.lamp_count <= 23; ++round) {
        int best = -1;
        double best_score = 0;
        for (int k = 0; k < n; ++k) {
            if (!(clusters[k].weight > 0)) continue;
            double centre[3];
            clusters[k].centre(centre);
            const float cam[3] = {float(camera[0]), float(camera[1]), float(camera[2])};
            const double score = clusters[k].weight / (dist2(centre, cam) + 1000000.0);
            if (best < 0 || score > best_score) best = k, best_score = score;
        }
        if (best < 0) break;
        Cluster& cl = clusters[best];
        double centre[3];
        cl.centre(centre);
        ddgi_lamp& l = s.lamps[s.lamp_count++];
        l = ddgi_lamp{};
        toward(centre, camera, l.position);
        for (int a = 0; a < 3; ++a) l.colour[a] = float(cl.colour[a] / std::max(cl.area, 1e-6));
        l.power = float(cl.weight);
        // Weight 10000 gives 12 * 100 + 600 = 1800; from weight 40000 on, the range stays at 3000.
        l.range = float(std::min(3000.0, 12 * std::sqrt(cl.weight) + 600));
        l.fade = 1;
        l.kind = 1;
        l.previous = -1;
        if (have_previous) {
            // Matches the nearest free lamp of the previous scene within 1200 units, comparing
            // positions already moved toward the camera on both sides.
            double near = 1200.0 * 1200.0;
            for (int p = 0; p < previous_scene.lamp_count; ++p) {
                const ddgi_lamp& q = previous_scene.lamps[p];
                const double d = dist2f(q.position, l.position);
                if (!q.kind || taken[p] || d > near) continue;
                near = d;
                l.previous = p;
            }
            if (l.previous >= 0) taken[l.previous] = true;
        }
        // Spends the cluster so the next round passes it by; its power and colour have been copied
        // by now.
        cl.weight = 0;
    }
    if (!have_previous) return;
    // Previous lamps that found no match linger at half their fade: 1 becomes 0.5, then 0.25,
    // which is below 0.3 and ends it. The count test holds the list to 24 lamps.
    for (int p = 0; p < previous_scene.lamp_count && s.lamp_count <= 23; ++p) {
        const ddgi_lamp& q = previous_scene.lamps[p];
        if (!q.kind || taken[p] || q.fade < 0.3f) continue;
        ddgi_lamp& l = s.lamps[s.lamp_count++];
        l = q;
        l.previous = p;
        l.fade = q.fade / 2;
    }
}

void build_sprite_lamps(const ddgi_capture_slot& slot, const double camera[3], ddgi_scene& s) {
    // Dynamic and sprite lamps share a budget of four, lingering lamps included: three dynamic
    // lamps leave room for one sprite lamp.
    const int room = std::min(4 - s.lamp_count, int(DDGI_SPRITE_LAMPS));
    if (room <= 0) return;
    int best[DDGI_SPRITE_LAMPS];
    double strength[DDGI_SPRITE_LAMPS];
    int n = 0;
    for (int i = 0; i < slot.card_count; ++i) {
        const ddgi_card& c = slot.cards[i];
        if (!(c.sprite_size > 0) || !(c.coverage > 0)) continue;
        const double st = c.sprite_size / (dist2(camera, c.pivot) + 1000000.0);
        // Keeps a short list sorted by falling strength. When it is full, a newcomer must beat the
        // last entry and overwrites it; equal strengths keep the earlier card ahead.
        int at = n;
        if (n == room) {
            if (!(st > strength[n - 1])) continue;
            at = n - 1;
        } else {
            ++n;
        }
        while (at > 0 && strength[at - 1] < st) {
            best[at] = best[at - 1];
            strength[at] = strength[at - 1];
            --at;
        }
        best[at] = i;
        strength[at] = st;
    }
    for (int k = 0; k < n; ++k) {
        const ddgi_card& c = slot.cards[best[k]];
        ddgi_lamp& l = s.sprite_lamps[s.sprite_lamp_count++];
        l = ddgi_lamp{};
        const double pivot[3] = {c.pivot[0], c.pivot[1], c.pivot[2]};
        toward(pivot, camera, l.position);
        l.range = float(std::min(3000.0, 12 * std::sqrt(double(c.sprite_size)) + 600));
        l.colour[0] = 0.061f;
        l.colour[1] = 0.864f;
        l.colour[2] = 1.0f;
        l.power = 4 * c.sprite_size;
        l.fade = 1;
        l.kind = 1;
        // Sprite lamps are not matched between scenes, so they have neither history nor a
        // lingering fade.
        l.previous = -1;
    }
}

const ddgi_capture_slot* slot_of(uint32_t pose) {
    const DdgiCapture& cap = ddgi_capture_state();
    // Slot 1 is asked first and wins if both slots hold the pose.
    for (int i : {1, 0})
        if (cap.slots[i].pose == pose) return &cap.slots[i];
    return nullptr;
}

}  // namespace

extern "C" {

// A 0 return leaves both out and the history untouched, since every check comes before the first
// write.
int ddgi_build_scene(uint32_t pose_id, ddgi_scene* out) {
    if (pose_id == 0 || !out) return 0;
    const ddgi_capture_slot* slot = slot_of(pose_id);
    gte_pose pose;
    if (!slot || !gte_vertex_result(pose_id, &pose)) return 0;
    ddgi_scene& s = *out;
    s = ddgi_scene{};
    s.pose = pose_id;
    s.previous_pose = have_previous ? previous_scene.pose : 0;
    double camera[3];
    ddgi_camera_position(&pose, camera);
    build_casters(*slot, camera, s);
    build_dynamic_lamps(*slot, pose, camera, s);
    build_sprite_lamps(*slot, camera, s);
    // Must follow the builders, which still read the older scene. Building one pose twice
    // therefore matches the second scene against the first.
    previous_scene = s;
    have_previous = true;
    if (ddgi_log_enabled() && ddgi_capture_state().finishes % 60 == 2)
        std::fprintf(stderr, "ddgi scene: pose %u cards %d casters %d dynamic lamps %d flash %.0f\n", pose_id,
                     slot->card_count, s.caster_count, s.lamp_count, double(slot->flash_luma));
    return 1;
}

// The next scene then has previous_pose 0, no matches and no lingering lamps.
void ddgi_reset_scene_history(void) {
    previous_scene = ddgi_scene{};
    have_previous = false;
}

// Hands out a pointer into the slot, not a copy, so the triangles last only as long as the slot's
// contents. The outputs are written only when it returns 1.
int ddgi_find_pose_slot(int row, const ddgi_face** triangles, int* count, uint32_t* pose) {
    const DdgiCapture& cap = ddgi_capture_state();
    gte_pose p;
    auto answer = [&](const ddgi_capture_slot& s) {
        *triangles = s.triangles;
        *count = s.count;
        *pose = s.pose;
        return 1;
    };
    // First choice is a slot whose rows, both ends included, contain the row and whose pose can
    // still be read, the current slot before the other.
    for (int i : {cap.current, cap.current ^ 1}) {
        const ddgi_capture_slot& s = cap.slots[i];
        if (s.count > 0 && s.area_y0 <= row && row <= s.area_y1 && gte_vertex_result(s.pose, &p)) return answer(s);
    }
    // With no such slot the row is ignored. The previous slot is considered only if the current
    // one has no triangles, not when the current pose cannot be read.
    const ddgi_capture_slot* s = cap.slots[cap.current].count > 0 ? &cap.slots[cap.current] : nullptr;
    if (!s && cap.previous >= 0 && cap.slots[cap.previous].count > 0) s = &cap.slots[cap.previous];
    if (s && gte_vertex_result(s->pose, &p)) return answer(*s);
    return 0;
}

// The factor is 2 pi / 256, so a sky_angle of 64 gives about 1.571. Pose 0 and a pose in neither
// slot give 0.
float ddgi_pose_sky_angle(uint32_t pose) {
    if (pose == 0) return 0.0f;
    const DdgiCapture& cap = ddgi_capture_state();
    for (int i : {0, 1})
        if (cap.slots[i].pose == pose) return float(cap.slots[i].sky_angle * 0.02454369260617026);
    return 0.0f;
}

}  // extern "C"
