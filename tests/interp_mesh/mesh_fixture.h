// Faces, scenes and a refusing allocator for the geometry library's tests.
#pragma once
#include <cstdint>
#include <vector>

#include "renderer_gl/interp/mesh/camera.h"
#include "renderer_gl/interp/mesh/mesh_alloc.h"
#include "renderer_gl/interp/mesh/mesh_face.h"

namespace mesh_test {

// A right triangle of the given size with its right angle at (x, y), positive winding.
inline MeshFace tri(float x, float y, uint64_t key, float size = 10, float depth = 100) {
    MeshFace f{};
    f.key = key;
    const float xs[3] = {x, x + size, x}, ys[3] = {y, y, y + size};
    for (int j = 0; j < 3; ++j) {
        f.x[j] = xs[j];
        f.y[j] = ys[j];
        f.depth[j] = depth;
    }
    f.valid = 1;
    return f;
}

// Model coordinates of a unit-ish triangle at (mx, my, mz).
inline void set_model(MeshFace* f, int mx, int my, int mz) {
    const int d[9] = {0, 0, 0, 16, 0, 0, 0, 16, 0};
    for (int i = 0; i < 9; ++i) f->model[i] = int16_t((i % 3 == 0 ? mx : i % 3 == 1 ? my : mz) + d[i]);
    f->has_model = 1;
}

inline void shift_model(MeshFace* f, int dx, int dy, int dz) {
    const int d[3] = {dx, dy, dz};
    for (int i = 0; i < 9; ++i) f->model[i] = int16_t(f->model[i] + d[i % 3]);
}

// The model that leaves every point where it is.
inline CameraModel still_camera() {
    CameraModel m{};
    m.params[0] = 320;
    m.params[2] = 160;
    m.params[5] = 240;
    m.params[6] = 120;
    m.inliers = 100;
    m.scale = 1.0;
    return m;
}

// A face whose three corners lie at different depths, so that the camera fit sees depth.
inline MeshFace deep_tri(int i, uint64_t key) {
    MeshFace f = tri(float(20 + (i * 37) % 260), float(15 + (i * 53) % 200), key, 12 + float(i % 5));
    for (int j = 0; j < 3; ++j) f.depth[j] = float(60 + (i * 97 + j * 211) % 3000);
    return f;
}

// Refuses the allocation numbered `refuse` (from 1) of those made while it is installed.
struct RefuseAlloc {
    int refuse = 0, made = 0;
    explicit RefuseAlloc(int n) : refuse(n) { mesh_alloc_set_gate(&gate, this); }
    ~RefuseAlloc() { mesh_alloc_set_gate(nullptr, nullptr); }
    static int gate(size_t, void* self) {
        auto* r = static_cast<RefuseAlloc*>(self);
        return ++r->made != r->refuse;
    }
};

}  // namespace mesh_test
