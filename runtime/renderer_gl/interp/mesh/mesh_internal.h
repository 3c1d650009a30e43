// Small helpers the library's files share.
#ifndef MORVELANT_INTERP_MESH_INTERNAL_H
#define MORVELANT_INTERP_MESH_INTERNAL_H
#include <cfloat>
#include <cmath>
#include <cstdint>

// Finite as a float: not NaN and within the float range.
inline bool mesh_finite(double v) { return v >= -FLT_MAX && v <= FLT_MAX; }

// The smallest power of two not below n (n at least 1).
inline uint32_t mesh_pow2(uint64_t n) {
    uint32_t b = 1;
    while (b < n) b <<= 1;
    return b;
}

// Signs agree when both are negative or both are not.
inline bool mesh_same_sign(double a, double b) { return (a < 0) == (b < 0); }

// The sign-and-ratio test of two faces' shapes, b over a.
inline bool mesh_area_ratio_in(double ga, double gb, double low, double high) {
    const double r = std::fabs(gb / ga);
    return r >= low && r <= high;
}
#endif
