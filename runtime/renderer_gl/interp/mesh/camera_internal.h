// What the camera model's files share inside the library.
#ifndef MORVELANT_INTERP_MESH_CAMERA_INTERNAL_H
#define MORVELANT_INTERP_MESH_CAMERA_INTERNAL_H
#include "renderer_gl/interp/mesh/camera.h"

extern "C" {
// Sample i is an inlier: W within (0.25, 4) and within sqrt(limit) pixels of its target.
bool camera_sample_fits(const double params[11], const CameraSamples* samples, int32_t i, double limit);
bool camera_fit_indices(const CameraSamples* samples, const int32_t* indices, int32_t count, double params[11]);
}

// The normalised coordinates of a screen point with its depth.
inline void camera_normalise(double x, double y, double z, double* u, double* v, double* w) {
    *u = (x - 160.0) / 320.0;
    *v = (y - 120.0) / 240.0;
    *w = 256.0 / z;
}
#endif
