// A geometry in-between's vertex arithmetic.
#include "renderer_gl/interp/interp_mesh_lerp.h"

#include <math.h>

// Computes where an in-between's points, depths and water tick lie, and whether a departing face
// may still be drawn. Results depend on the arguments alone; nothing is kept between calls.
void interp_persp_lerp(float px, float py, float weight_ratio, float fraction, float point[3]) {
    float g = (1.0f - weight_ratio) * fraction + weight_ratio;
    // A point at the eye's plane keeps a finite place rather than none.
    if (g == 0.0f) g = -0.000001f;
    point[0] = ((point[0] - px) * fraction + px) / g;
    point[1] = ((point[1] - py) * fraction + py) / g;
    point[2] *= g;
}

// The curve starts at -1 for depth 16 and nears 1 with distance: 32 gives 0, 64 gives 0.5.
float interp_depth_order(float depth) { return depth > 16.0f ? 1.0f - 32.0f / depth : -0.999999f; }

float interp_water_tick(int previous_valid, int64_t previous_key, int64_t newest_key, double fraction) {
    if (!previous_valid || previous_key < 0 || newest_key < 0) return 0.0f;
    const int64_t step = newest_key - previous_key;
    if (step < 0 || step > 8) return 0.0f;
    const double t = fraction < 0.0 ? 0.0 : fraction > 1.0 ? 1.0 : fraction;
    // The added 1 keeps 0 free to mean no tick. Keys 65535 and 65537 at fraction 0.5 reach 65536,
    // wrap to 0 and return 1.
    return (float)(fmod((double)step * t + (double)(previous_key & 0xFFFF), 65536.0) + 1.0);
}

bool interp_departed_lerp(const MeshFace* from, const MeshFace* to, float fraction, MeshFace* out) {
    mesh_face_lerp(from, to, fraction, out);
    const double before = mesh_face_area2(from), now = mesh_face_area2(out);
    // A face without area at the start or at this fraction is refused as well.
    return before != 0.0 && (before > 0.0) == (now > 0.0) && now != 0.0;
}

namespace {

MeshRect corners_rect(const MeshFace& f) {
    MeshRect r{f.x[0], f.y[0], f.x[0], f.y[0]};
    for (int j = 1; j < 3; ++j) {
        r.left = fmin(r.left, f.x[j]), r.right = fmax(r.right, f.x[j]);
        r.top = fmin(r.top, f.y[j]), r.bottom = fmax(r.bottom, f.y[j]);
    }
    return r;
}

}  // namespace

bool interp_sprite_may_depart(const MeshFace* face, const MeshFace* newest, int count) {
    const MeshRect a = corners_rect(*face);
    for (int k = 0; k < count; ++k) {
        if (!newest[k].sprite_id) continue;
        const MeshRect b = corners_rect(newest[k]);
        // Strict comparisons let rectangles that merely share an edge pass as separate.
        if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) return false;
    }
    return true;
}
