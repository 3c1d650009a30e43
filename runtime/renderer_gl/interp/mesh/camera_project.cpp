// Uses of a fitted camera model: its depth scale, its inverse and the projections through it.
#include <cmath>
#include <cstring>

#include "renderer_gl/interp/mesh/camera.h"
#include "renderer_gl/interp/mesh/camera_internal.h"
#include "renderer_gl/interp/mesh/mesh_alloc.h"
#include "renderer_gl/interp/mesh/mesh_internal.h"

namespace {

// A projected point before its division by W; X / W and Y / W are the pixel position.
struct Homogeneous {
    double X, Y, W;
};

// Parameters 0 to 3 give X, 4 to 7 give Y and 8 to 10 give W, whose constant term is fixed at 1.
// The screen centre (160, 120) at depth 256 has u = v = 0 and w = 1, so X = p[2] + p[3] and W = 1
// + p[10]. A depth of 0 makes w infinite, which the callers' range or finiteness tests turn away.
Homogeneous apply(const double p[11], double x, double y, double z) {
    double u, v, w;
    camera_normalise(x, y, z, &u, &v, &w);
    return {p[0] * u + p[1] * v + p[2] + p[3] * w, p[4] * u + p[5] * v + p[6] + p[7] * w,
            p[8] * u + p[9] * v + 1.0 + p[10] * w};
}

// The value of rank k in ascending order (Hoare partitioning; the array is reordered).
double quickselect(double* a, int32_t n, int32_t k) {
    // Rank k stays within [lo, hi] while the range shrinks. For {3, 1, 2} and k = 1 the first pass
    // leaves {1, 3, 2} and sets lo = 1, the second sorts the last two, and a[1] = 2 is returned.
    int32_t lo = 0, hi = n - 1;
    while (lo < hi) {
        // The middle is rounded down so that j ends below hi; with the last element as pivot the
        // range might not shrink.
        const double pivot = a[lo + (hi - lo) / 2];
        int32_t i = lo - 1, j = hi + 1;
        for (;;) {
            do ++i;
            while (a[i] < pivot);
            do --j;
            while (a[j] > pivot);
            if (i >= j) break;
            std::swap(a[i], a[j]);
        }
        // Here nothing up to j exceeds the pivot and nothing after j is below it, so only the side
        // holding k needs more work.
        if (k <= j)
            hi = j;
        else
            lo = j + 1;
    }
    return a[k];
}

}  // namespace

extern "C" {

bool camera_project_point(const double p[11], double x, double y, double z, double* px, double* py) {
    const Homogeneous h = apply(p, x, y, z);
    // Written as a negation so that a NaN W is refused too. The bounds are those of
    // camera_sample_fits, so a fit and its use accept the same range.
    if (!(h.W > 0.25 && h.W < 4.0)) return false;
    const double X = h.X / h.W, Y = h.Y / h.W;
    if (!mesh_finite(X) || !mesh_finite(Y)) return false;
    *px = X;
    *py = Y;
    return true;
}

// All three corners must have a valid depth and project. The results wait in local arrays, so x
// and y are unchanged when false is returned.
bool camera_project_face(const CameraModel* model, const MeshFace* face, double x[3], double y[3]) {
    double px[3], py[3];
    for (int j = 0; j < 3; ++j)
        if (!depth_valid(face->depth[j]) ||
            !camera_project_point(model->params, face->x[j], face->y[j], face->depth[j], &px[j], &py[j]))
            return false;
    std::memcpy(x, px, sizeof px);
    std::memcpy(y, py, sizeof py);
    return true;
}

// Gives homogeneous coordinates: the scale multiplies all three, so xs / ws is still the pixel
// while ws becomes the ratio of previous to current depth. W is not limited as in
// camera_project_point, and the outputs are written even when the result is false.
bool camera_project_vertex(const CameraModel* model, float x, float y, float z, double* xs, double* ys,
                           double* ws) {
    const Homogeneous h = apply(model->params, x, y, z);
    const double s = model->scale;
    *xs = h.X * s;
    *ys = h.Y * s;
    *ws = h.W * s;
    return mesh_finite(*xs) && mesh_finite(*ys) && mesh_finite(*ws);
}

double camera_depth_scale(const double p[11], const MeshFace* prev, int32_t prev_count, const MeshFace* cur,
                          int32_t cur_count, const int32_t* match, const int32_t* kind) {
    return camera_depth_scale_in(p, prev, prev_count, cur, cur_count, match, kind, nullptr);
}

// The median ratio of a corner's previous depth to the depth that W alone predicts; 0 means that
// no scale was found. A caller's scratch must hold 3 * cur_count doubles and stays the caller's;
// without one the buffer is allocated and freed here.
double camera_depth_scale_in(const double p[11], const MeshFace* prev, int32_t prev_count, const MeshFace* cur,
                             int32_t cur_count, const int32_t* match, const int32_t* kind, double* scratch) {
    if (!prev || !cur || !match || !kind || cur_count < 1) return 0;
    double* samples = scratch ? scratch : static_cast<double*>(mesh_alloc(size_t(cur_count) * 3 * sizeof(double)));
    if (!samples) return 0;
    int32_t n = 0;
    for (int32_t k = 0; k < cur_count; ++k) {
        const int32_t m = match[k];
        if (kind[k] != 1 || m < 0 || m >= prev_count) continue;
        for (int j = 0; j < 3; ++j) {
            const float zc = cur[k].depth[j], zp = prev[m].depth[j];
            if (!depth_valid(zc) || !depth_valid(zp)) continue;
            const double W = apply(p, cur[k].x[j], cur[k].y[j], zc).W;
            // With zp = 250, W = 1.25 and zc = 100 the sample is 250 / 125 = 2.
            if (W > 0) samples[n++] = zp / (W * zc);
        }
    }
    double scale = 0;
    // Twelve samples are the corners of four whole faces. The median keeps a few wrong matches
    // from moving the scale; for n = 12 it is rank 6, the upper of the two middle values.
    if (n >= 12) {
        const double median = quickselect(samples, n, n / 2);
        if (mesh_finite(median) && median > 0) scale = median;
    }
    if (!scratch) mesh_free(samples);
    return scale;
}

// Builds the model that maps previous positions and depths back to current ones. Everything is
// computed into a local copy, so out may be the same object as model and is untouched on failure.
bool camera_invert(const CameraModel* model, CameraModel* out) {
    const double* p = model->params;
    const double s = model->scale;
    if (!(s > 0)) return false;
    // Rows of the forward map on (u, v, 1, w): the previous u', v' and 1, each times W.
    const double m[3][4] = {
        {(p[0] - 160 * p[8]) / 320, (p[1] - 160 * p[9]) / 320, (p[2] - 160) / 320, (p[3] - 160 * p[10]) / 320},
        {(p[4] - 120 * p[8]) / 240, (p[5] - 120 * p[9]) / 240, (p[6] - 120) / 240, (p[7] - 120 * p[10]) / 240},
        {p[8], p[9], 1.0, p[10]}};
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (!(std::fabs(det) > 1e-9)) return false;
    // The fourth row is w / s, so the inverse's w column is -s times the 3 x 3 inverse of the
    // forward w column.
    double inv[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // The wrapped indices carry the cofactor's sign, and taking rows from c and columns
            // from r transposes at once.
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            inv[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
        }
    double n[3][4];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) n[r][c] = inv[r][c];
        n[r][3] = -s * (inv[r][0] * m[0][3] + inv[r][1] * m[1][3] + inv[r][2] * m[2][3]);
    }
    // The constant term of the inverse's W. Parameters assume it is 1, so everything is divided by
    // it and a value near zero cannot be represented.
    const double vc = n[2][2];
    if (!(std::fabs(vc) > 1e-9)) return false;
    CameraModel result = *model;
    for (int c = 0, k = 0; c < 4; ++c, ++k) {
        const double xr = n[0][c] / vc, yr = n[1][c] / vc, wr = n[2][c] / vc;
        // Undoes the normalisation, x = 320 u + 160. For the identity map, column 0 gives 320 and
        // column 2 gives 160, the same parameters that went in.
        result.params[k] = 320 * xr + 160 * wr;
        result.params[4 + k] = 240 * yr + 120 * wr;
    }
    result.params[8] = n[2][0] / vc;
    result.params[9] = n[2][1] / vc;
    result.params[10] = n[2][3] / vc;
    // Depth is multiplied by s * W going forward, and 1 / W is vc times the inverse's own W, so vc
    // / s is left over. A negative vc therefore fails the test on the scale below.
    result.scale = vc / s;
    for (double v : result.params)
        if (!mesh_finite(v)) return false;
    if (!(result.scale > 0) || !mesh_finite(result.scale)) return false;
    *out = result;
    return true;
}
}
