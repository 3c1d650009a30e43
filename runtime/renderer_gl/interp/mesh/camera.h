// The camera motion model: one projective map carrying a point of the current frame, given
// its screen position and depth, to where it was on the previous frame's screen; its robust
// fit from matched faces, its depth scale, its inverse and the projections through it.
#ifndef MORVELANT_INTERP_MESH_CAMERA_H
#define MORVELANT_INTERP_MESH_CAMERA_H
#include <cstdint>

#include "renderer_gl/interp/mesh/mesh_face.h"

// X = p0 u + p1 v + p2 + p3 w, Y = p4 u + p5 v + p6 + p7 w, W = p8 u + p9 v + 1 + p10 w, with
// u = (x - 160) / 320, v = (y - 120) / 240, w = 256 / z; the previous pixel is (X / W, Y / W)
// and the previous depth s W z.
typedef struct CameraModel {
    double params[11];
    int32_t samples;         // point correspondences offered to the last fit
    int32_t inliers;         // within 0.75 pixel; 0 marks a model not to be used
    int32_t translation[3];  // the model-space translation face matching chose
    double scale;            // depth scale s, 1.0 until measured
} CameraModel;

// Five parallel arrays: the current (u, v, w) and the previous pixel it should land on.
typedef struct CameraSamples {
    double *u, *v, *w, *tx, *ty;
    int32_t count;
} CameraSamples;

// The sums of the normal equations, accumulated without the design matrix.
typedef struct CameraSums {
    double aa[4][4];   // (u, v, 1, w) times itself, shared by the X and the Y rows
    double xab[4][3];  // -tx (u, v, 1, w) times (u, v, w)
    double yab[4][3];  // -ty (u, v, 1, w) times (u, v, w)
    double rbb[3][3];  // (tx^2 + ty^2) (u, v, w) times itself
    double xa[4], ya[4], rb[3];
} CameraSums;

enum { CAMERA_MIN_SAMPLES = 24, CAMERA_ITERATIONS = 64 };

extern "C" {
bool camera_fit_from_matches(const MeshFace* prev, int32_t prev_count, const MeshFace* cur, int32_t cur_count,
                             const int32_t* match, const int32_t* kind, const CameraModel* previous,
                             CameraModel* out);
// The same with the caller's scratch (15 doubles per current face), or null to allocate.
bool camera_fit_in(const MeshFace* prev, int32_t prev_count, const MeshFace* cur, int32_t cur_count,
                   const int32_t* match, const int32_t* kind, const CameraModel* previous, CameraModel* out,
                   double* scratch);
bool camera_ransac(const CameraSamples* samples, int32_t count, int32_t subset, const CameraModel* previous,
                   CameraModel* out);
bool camera_refit(const CameraModel* model, double tau, const CameraSamples* samples, int32_t count,
                  double params[11], int32_t* used);
int32_t camera_count_inliers(const double params[11], const CameraSamples* samples, int32_t count, double tau,
                             int32_t best);
void camera_normal_matrix(const CameraSums* sums, double matrix[11][12]);
bool solve_linear_11(double matrix[11][12], double out[11]);
double camera_depth_scale(const double params[11], const MeshFace* prev, int32_t prev_count, const MeshFace* cur,
                          int32_t cur_count, const int32_t* match, const int32_t* kind);
// The same with the caller's scratch (3 doubles per current face), or null to allocate.
double camera_depth_scale_in(const double params[11], const MeshFace* prev, int32_t prev_count, const MeshFace* cur,
                             int32_t cur_count, const int32_t* match, const int32_t* kind, double* scratch);
bool camera_invert(const CameraModel* model, CameraModel* out);
bool camera_project_face(const CameraModel* model, const MeshFace* face, double x[3], double y[3]);
bool camera_project_vertex(const CameraModel* model, float x, float y, float z, double* xs, double* ys,
                           double* ws);
// One point through the model: false when W is outside (0.25, 4) or a result is not finite.
bool camera_project_point(const double params[11], double x, double y, double z, double* px, double* py);
}
#endif
