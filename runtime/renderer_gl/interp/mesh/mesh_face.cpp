/*
 * Builds appearance keys from raw vertex words, tests faces alone or in pairs, and blends two
 * faces into one in between. The shape tests rest on the signed double area from mesh_face_area2.
 * mesh_face_usable screens out non-finite, thin and oddly weighted faces; mesh_face_shape_agrees
 * calls it itself, while mesh_face_similar leaves that to its caller. Corners with a nonzero w
 * hold undivided coordinates, which mesh_face_lerp divides out.
 */
#include "renderer_gl/interp/mesh/mesh_face.h"

#include <cmath>
#include <cstring>

#include "renderer_gl/interp/mesh/mesh_internal.h"

namespace {

constexpr uint64_t kPrime = 0x100000001b3ull;
// Codes of this pattern carry texture-window bits that change without the surface changing.
constexpr uint32_t kAltMask = 0x200002, kAltPattern = 0x200000, kAltBits = 0x7FC;

// An FNV-1a step on a whole 32-bit word instead of a byte; the order of the words matters to the
// result.
uint64_t step(uint64_t h, uint32_t word) { return (h ^ word) * kPrime; }

// The code word holds a float whose truncated value is a bit set.
uint32_t vertex_code(const uint32_t* vertex) {
    float f;
    std::memcpy(&f, &vertex[13], sizeof f);
    // Refuses NaN, infinity and values that would not fit the signed 64-bit conversion, which is
    // undefined out of range. The result keeps the low 32 bits.
    if (!(std::fabs(f) < 9.2e18f)) return 0;
    return uint32_t(int64_t(f));
}

// 0x200404 fits the pattern and becomes 0x200000, while 0x200406 has bit 1 set and stays as it is.
uint32_t masked_code(uint32_t code) { return (code & kAltMask) == kAltPattern ? code & ~kAltBits : code; }

// Compares words 8 to 12 and 14 to 18 bit by bit. Word 13, the code, is left out because callers
// compare its masked form.
bool attrs_equal(const uint32_t* a, const uint32_t* b) {
    return std::memcmp(&a[8], &b[8], 5 * 4) == 0 && std::memcmp(&a[14], &b[14], 5 * 4) == 0;
}

bool any_w(const MeshFace* f) { return f->w[0] != 0 || f->w[1] != 0 || f->w[2] != 0; }

}  // namespace

extern "C" {

uint64_t mesh_hash_vertex_attrs(uint64_t h, const uint32_t* vertex, uint32_t code) {
    for (int i = 8; i <= 12; ++i) h = step(h, vertex[i]);
    h = step(h, code);
    for (int i = 14; i <= 18; ++i) h = step(h, vertex[i]);
    return h;
}

uint64_t mesh_face_key(uint64_t seed, const uint32_t* first, int32_t stride, uint64_t* alt_key) {
    const uint32_t* v[3] = {first, first + stride, first + 2 * stride};
    uint32_t code[3], masked[3];
    bool all_alt = true, any_masked = false;
    for (int i = 0; i < 3; ++i) {
        code[i] = vertex_code(v[i]);
        masked[i] = masked_code(code[i]);
        all_alt = all_alt && (code[i] & kAltMask) == kAltPattern;
        any_masked = any_masked || masked[i] != code[i];
    }
    const bool uniform = masked[0] == masked[1] && masked[1] == masked[2] && attrs_equal(v[0], v[1]) &&
                         attrs_equal(v[1], v[2]);
    uint64_t h = seed;
    // When all corners share their attributes these are hashed once. The closing 1 or 3 keeps the
    // two forms of the hash apart.
    if (uniform) {
        for (int i = 0; i < 3; ++i) h = step(step(h, v[i][2]), v[i][3]);
        h = step(mesh_hash_vertex_attrs(h, v[0], masked[0]), 1);
    } else {
        for (int i = 0; i < 3; ++i) h = mesh_hash_vertex_attrs(step(step(h, v[i][2]), v[i][3]), v[i], masked[i]);
        h = step(h, 3);
    }
    // Taken before the masked bits go in, so faces that differ only in those bits share alt_key
    // but not the key. If those bits are all clear, both keys are equal.
    if (alt_key) *alt_key = all_alt ? h : 0;
    if (any_masked)
        for (int i = 0; i < 3; ++i) h = step(h, code[i] ^ masked[i]);
    return h;
}

bool depth_valid(float z) { return std::isfinite(z) && z > 0 && z < 65535.0f; }

double mesh_face_area2(const MeshFace* f) {
    // Corners (0,0), (4,0), (0,4) give 16; swapping the last two gives -16.
    return (double(f->y[2]) - f->y[0]) * (double(f->x[1]) - f->x[0]) -
           (double(f->y[1]) - f->y[0]) * (double(f->x[2]) - f->x[0]);
}

bool mesh_face_usable(const MeshFace* f, int32_t* cell_x, int32_t* cell_y) {
    if (!f || !f->valid) return false;
    int zero = 0, positive = 0;
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(f->x[k]) || !std::isfinite(f->y[k]) || !std::isfinite(f->weight[k]) || f->weight[k] < 0)
            return false;
        zero += f->weight[k] == 0;
        positive += f->weight[k] > 0;
    }
    // Mixed weights are refused: the three corners must be all zero or all positive.
    if (zero != 3 && positive != 3) return false;
    if (std::fabs(mesh_face_area2(f)) < 0.5) return false;
    // Dividing the sum of three coordinates by 96 puts the centroid in a 32-pixel cell: a sum of
    // 150 is a centroid of 50, in cell 1.
    const double cx = std::floor((double(f->x[0]) + f->x[1] + f->x[2]) / 96.0);
    const double cy = std::floor((double(f->y[0]) + f->y[1] + f->y[2]) / 96.0);
    // The limits leave room for one cell on either side without overflowing 32 bits.
    if (!(cx >= -2147483647.0 && cx <= 2147483646.0 && cy >= -2147483647.0 && cy <= 2147483646.0)) return false;
    if (cell_x) *cell_x = int32_t(cx);
    if (cell_y) *cell_y = int32_t(cy);
    return true;
}

bool mesh_face_shape_agrees(const MeshFace* a, const MeshFace* b) {
    if (!mesh_face_usable(a, nullptr, nullptr) || !mesh_face_usable(b, nullptr, nullptr)) return false;
    const double ga = mesh_face_area2(a), gb = mesh_face_area2(b);
    return mesh_same_sign(ga, gb) && mesh_area_ratio_in(ga, gb, 0.25, 4.0);
}

bool mesh_face_similar(const MeshFace* fa, const MeshFace* fb, bool relaxed) {
    if (fa->key != fb->key) return false;
    const double ga = mesh_face_area2(fa), gb = mesh_face_area2(fb);
    if (!mesh_same_sign(ga, gb)) return false;
    if (!relaxed && !mesh_area_ratio_in(ga, gb, 0.5, 2.0)) return false;
    for (int k = 0; k < 3; ++k) {
        const double dx = double(fb->x[k]) - fa->x[k], dy = double(fb->y[k]) - fa->y[k];
        // A corner may move at most 32 pixels; the negated test also refuses NaN.
        if (!(dx * dx + dy * dy <= 1024.0)) return false;
        if ((fa->weight[k] == 0) != (fb->weight[k] == 0)) return false;
        if (fa->weight[k] > 0) {
            const double r = double(fb->weight[k]) / fa->weight[k];
            if (!(r >= 0.5 && r <= 2.0)) return false;
        }
    }
    // The area along the straight path between the faces must not pass through zero.
    const double a = double(fa->y[2]) - fa->y[0], b = double(fa->x[1]) - fa->x[0];
    const double c = double(fa->y[1]) - fa->y[0], d = double(fa->x[2]) - fa->x[0];
    const double a2 = double(fb->y[2]) - fb->y[0], b2 = double(fb->x[1]) - fb->x[0];
    const double c2 = double(fb->y[1]) - fb->y[0], d2 = double(fb->x[2]) - fb->x[0];
    // The area at time t is ga + K * t + J * t * t. With J zero it is linear, and two ends of
    // equal sign rule out a crossing.
    const double J = (a2 - a) * (b2 - b) - (c2 - c) * (d2 - d);
    const double K = b * (a2 - a) - c * (d2 - d) + a * (b2 - b) - d * (c2 - c);
    if (J == 0) return true;
    // The turning point of the parabola. Outside the open range 0 to 1 the area runs steadily from
    // one end to the other, so the ends already settle it.
    const double t = -K / (2 * J);
    if (!(t > 0 && t < 1)) return true;
    const double at = ga + K * t + J * t * t;
    // A triangle (0,0), (4,0), (0,4) turned half round its first corner has ga 16, K -64 and J 64,
    // so the area at t = 0.5 is 0 and the pair is refused.
    return mesh_same_sign(at, ga) && std::fabs(at) >= 0.5;
}

bool mesh_quad_rect(const MeshFace* faces, int32_t count, int32_t i, MeshRect* rect) {
    if (!faces || i < 0 || i + 1 >= count) return false;
    const MeshFace& f = faces[i];
    const MeshFace& g = faces[i + 1];
    if (f.sprite_id == 0 || f.sprite_id != g.sprite_id) return false;
    if (!depth_valid(f.depth[0]) || !depth_valid(f.depth[1])) return false;
    // The left side must share one depth and the right side another, across both triangles.
    if (f.depth[2] != f.depth[0] || g.depth[1] != f.depth[0] || g.depth[0] != f.depth[1] || g.depth[2] != f.depth[1])
        return false;
    const double x0 = f.x[0], y0 = f.y[0], x1 = f.x[1], y1 = f.y[1], x2 = f.x[2], y2 = f.y[2];
    const double x3 = g.x[2], y3 = g.y[2];
    if (!(x0 < x1 && x2 < x3 && y0 < y2 && y1 < y3)) return false;
    // The second triangle must repeat corners 1 and 2 of the first exactly as its corners 0 and 1.
    if (g.x[0] != f.x[1] || g.y[0] != f.y[1] || g.x[1] != f.x[2] || g.y[1] != f.y[2]) return false;
    MeshRect r;
    if (f.sprite_id > 1) {
        // The quad may lean, so each side is the mean of its two corners: left corners at 10 and
        // 14 give 12.
        r = {(x0 + x2) / 2, (y0 + y1) / 2, (x1 + x3) / 2, (y2 + y3) / 2};
    } else {
        // Without an identity only an upright quad is taken for a sprite.
        if (x2 != x0 || x3 != x1) return false;
        r = {x0, y0, x1, y2};
    }
    if (rect) *rect = r;
    return true;
}

void mesh_face_lerp(const MeshFace* from, const MeshFace* to, float fraction, MeshFace* out) {
    if (!out) return;
    if (!to) {
        if (from) *out = *from;
        return;
    }
    double t = fraction;
    if (!from || !std::isfinite(fraction) || fraction >= 1) {
        // A plain copy would pass on undivided coordinates, so a face with any w goes through the
        // loop below with t fixed at the end.
        if (!any_w(to)) {
            *out = *to;
            return;
        }
        t = 1;
        if (!from) from = to;
    } else if (fraction <= 0) {
        if (!any_w(from)) {
            *out = *from;
            return;
        }
        t = 0;
    }
    // Copied before out is written, so out may be the same face as from.
    const MeshFace f = *from;
    *out = *to;
    for (int k = 0; k < 3; ++k) {
        const double xl = f.x[k] + t * (double(to->x[k]) - f.x[k]);
        const double yl = f.y[k] + t * (double(to->y[k]) - f.y[k]);
        if (f.w[k] == 0 && to->w[k] == 0) {
            out->x[k] = float(xl);
            out->y[k] = float(yl);
        } else {
            // A plain corner counts as W = 1. From x = 100 to X = 600 with W = 3, halfway gives
            // 350 / 2 = 175, not the 150 of a straight screen blend.
            const double wf = f.w[k] == 0 ? 1.0 : f.w[k], wt = to->w[k] == 0 ? 1.0 : to->w[k];
            const double W = wf + t * (wt - wf);
            const double inv = W <= 1e-6 ? 0.0 : 1.0 / W;
            out->x[k] = float(xl * inv);
            out->y[k] = float(yl * inv);
            out->w[k] = float(W);
            // A w of 0 would mark the corner as plain; the tiny negative value makes
            // mesh_face_winding_ok refuse the face instead.
            if (out->w[k] == 0) out->w[k] = -1e-30f;
        }
        out->weight[k] = float(f.weight[k] + t * (double(to->weight[k]) - f.weight[k]));
    }
}

bool mesh_face_winding_ok(const MeshFace* reference, const MeshFace* candidate) {
    for (int k = 0; k < 3; ++k)
        if (candidate->w[k] != 0 && candidate->w[k] < 0.02f) return false;
    const double r = mesh_face_area2(reference);
    // A reference without area has no winding to compare with.
    if (r == 0) return true;
    return mesh_same_sign(mesh_face_area2(candidate), r);
}
}
