// Runs the motion solve on two meshes, keeping its outputs, departures and workspace.
#pragma once
#include <vector>

#include "mesh_fixture.h"
#include "renderer_gl/interp/mesh/mesh_solve.h"

namespace mesh_test {

struct Solve {
    std::vector<MeshFace> prev, cur, out, from, to;
    std::vector<int32_t> seed, depart;
    MeshSolveStats stats{};
    CameraModel camera{};
    MeshWorkspace ws{};
    int32_t changed = 0;

    Solve() { camera.scale = 1.0; }
    ~Solve() { mesh_workspace_free(&ws); }
    // seed -1 everywhere unless given; identity seeds with `identity`.
    int32_t run(bool identity = false, const int32_t* hint = nullptr) {
        if (seed.size() != cur.size()) {
            seed.assign(cur.size(), -1);
            if (identity)
                for (size_t k = 0; k < cur.size() && k < prev.size(); ++k) seed[k] = int32_t(k);
        }
        out.assign(cur.size(), MeshFace{});
        from.assign(prev.size(), MeshFace{});
        to.assign(prev.size(), MeshFace{});
        depart.assign(prev.size(), 9);
        changed = mesh_solve_motion(prev.data(), int32_t(prev.size()), cur.data(), int32_t(cur.size()), seed.data(),
                                    out.data(), &stats, from.data(), to.data(), depart.data(), &camera, &ws, hint);
        return changed;
    }
};

// n faces with unique keys and depth, drawn the same in both frames but `dx` pixels to the
// right in the previous one: enough for a camera model when n is at least 8.
inline void scene(Solve* s, int n, float dx, bool models = false) {
    for (int i = 0; i < n; ++i) {
        MeshFace c = deep_tri(i, uint64_t(1000 + i));
        if (models) set_model(&c, 64 * i, 0, 0);
        MeshFace p = c;
        for (float& x : p.x) x += dx;
        s->cur.push_back(c);
        s->prev.push_back(p);
    }
}

}  // namespace mesh_test
