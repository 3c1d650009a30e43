// The depths of a quad that the game layer gave a plane: 1/depth is linear on the screen
// for a flat face, so each vertex takes the value its triangle's plane has at its own
// precise position.
#include <cmath>

#include "gpu/meta/precise_internal.h"

namespace {

// The triangle of each vertex: itself and its two neighbours.
constexpr int kTriangle[4][3] = {{0, 1, 2}, {1, 0, 3}, {2, 0, 3}, {3, 1, 2}};
constexpr double kMinDet = 1e-6, kOneUnit = 1.0 / 65536.0;

}  // namespace

void precise_refine_quad_depths(const int32_t* x16, const int32_t* y16) {
    PreciseScratch& s = precise_scratch();
    uint16_t refined[4];
    for (int v = 0; v < 4; ++v) {
        refined[v] = s.depth[v];
        const int* t = kTriangle[v];
        double px[3], py[3], q[3];
        bool usable = true;
        for (int k = 0; k < 3; ++k) {
            const int i = t[k];
            usable = usable && s.depth[i] > 0;
            px[k] = s.positions[3 * i];
            py[k] = s.positions[3 * i + 1];
            q[k] = usable ? 1.0 / s.depth[i] : 0.0;
        }
        const double det = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
        if (!usable || !std::isfinite(det) || std::fabs(det) < kMinDet) continue;
        const double x = x16[v] * kOneUnit - px[0], y = y16[v] * kOneUnit - py[0];
        // Barycentric weights of (x, y) in the triangle, then the plane's 1/depth there.
        const double b1 = (x * (py[2] - py[0]) - y * (px[2] - px[0])) / det;
        const double b2 = ((px[1] - px[0]) * y - (py[1] - py[0]) * x) / det;
        const double inv = q[0] + b1 * (q[1] - q[0]) + b2 * (q[2] - q[0]);
        if (!std::isfinite(inv)) continue;
        if (inv <= kOneUnit) {
            refined[v] = 0xFFFF;
            continue;
        }
        const double depth = 1.0 / inv;
        if (depth >= 17.0) refined[v] = uint16_t(depth >= 65535.0 ? 65535.0 : std::lround(depth));
    }
    for (int v = 0; v < 4; ++v) s.depth[v] = refined[v];
}
