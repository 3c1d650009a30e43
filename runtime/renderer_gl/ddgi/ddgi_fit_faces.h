// What the fit reads of a level face: centroid, the side it is seen from, area and its
// baked brightness.
#ifndef MORVELANT_DDGI_FIT_FACES_H
#define MORVELANT_DDGI_FIT_FACES_H
#include <cmath>

#include "renderer_gl/ddgi/ddgi_face.h"

struct FitFace {
    double centroid[3], normal[3], area;
};

inline double fit_dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The level's faces are seen from the side of the negative cross product.
inline FitFace fit_face(const ddgi_face& f) {
    FitFace g{};
    double e1[3], e2[3];
    for (int a = 0; a < 3; ++a) {
        e1[a] = double(f.world[1][a]) - f.world[0][a];
        e2[a] = double(f.world[2][a]) - f.world[0][a];
        g.centroid[a] = (double(f.world[0][a]) + f.world[1][a] + f.world[2][a]) / 3;
    }
    const double c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const double len = std::sqrt(fit_dot(c, c));
    g.area = len / 2;
    for (int a = 0; a < 3; ++a) g.normal[a] = len > 0 ? -c[a] / len : 0;
    return g;
}

// The mean over the corners of the luma of (byte / 128) ^ 2.2.
inline double fit_brightness(const ddgi_face& f) {
    double sum = 0;
    for (const auto& c : f.colour)
        sum += 0.2126 * std::pow(c[0] / 128.0, 2.2) + 0.7152 * std::pow(c[1] / 128.0, 2.2) +
               0.0722 * std::pow(c[2] / 128.0, 2.2);
    return sum / 3;
}
#endif
