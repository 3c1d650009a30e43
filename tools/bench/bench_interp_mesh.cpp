// bench_interp_mesh: the geometry library's motion solve on a moving synthetic level of
// 16384 faces (a welded grid whose camera pans and leans in), through one workspace as the
// mesh builder keeps it. Prints the mean time of a solve. A program, not a test.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "renderer_gl/interp/mesh/mesh_solve.h"

namespace {

constexpr int kColumns = 128, kRows = 64, kRuns = 40;

// The grid as the frame sees it, `pan` pixels to the right and `zoom` larger about the centre.
std::vector<MeshFace> level(float pan, float zoom) {
    std::vector<MeshFace> faces;
    faces.reserve(size_t(kColumns) * kRows * 2);
    const float w = 320.0f / kColumns, h = 240.0f / kRows;
    auto corner = [&](int c, int r, MeshFace* f, int j) {
        f->x[j] = 160 + (float(c) * w - 160) * zoom + pan;
        f->y[j] = 120 + (float(r) * h - 120) * zoom;
        f->depth[j] = 300 + float(c * 7 + r * 11);
        f->model[3 * j] = int16_t(c * 16);
        f->model[3 * j + 1] = int16_t(r * 16);
        f->model[3 * j + 2] = int16_t((c * 7 + r * 11) % 512);
    };
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            for (int half = 0; half < 2; ++half) {
                MeshFace f{};
                f.key = uint64_t(faces.size()) * 0x9E3779B97F4A7C15ull + 1;
                f.valid = 1;
                f.has_model = 1;
                const int quad[2][3][2] = {{{0, 0}, {1, 0}, {0, 1}}, {{1, 0}, {1, 1}, {0, 1}}};
                for (int j = 0; j < 3; ++j) corner(c + quad[half][j][0], r + quad[half][j][1], &f, j);
                faces.push_back(f);
            }
    return faces;
}

}  // namespace

int main() {
    const std::vector<MeshFace> prev = level(1.5f, 1.0f), cur = level(0, 1.01f);
    const int32_t n = int32_t(cur.size());
    std::vector<MeshFace> out(cur.size()), from(prev.size()), to(prev.size());
    std::vector<int32_t> seed(cur.size()), kind(prev.size());
    for (int32_t k = 0; k < n; ++k) seed[size_t(k)] = k;
    MeshWorkspace ws{};
    CameraModel camera{};
    camera.scale = 1;
    MeshSolveStats stats{};
    int32_t moving = 0;
    double total = 0;
    for (int run = 0; run <= kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        moving = mesh_solve_motion(prev.data(), int32_t(prev.size()), cur.data(), n, seed.data(), out.data(), &stats,
                                   from.data(), to.data(), kind.data(), &camera, &ws, nullptr);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (run > 0) total += ms;  // the first run grows the workspace
    }
    mesh_workspace_free(&ws);
    std::printf("mesh solve %d faces: %.2f ms\n", n, total / kRuns);
    std::printf("moving %d, camera inliers %d of %d, carried %d, held %d, welded %d\n", moving, stats.camera_inliers,
                stats.camera_samples, stats.carried, stats.held, stats.vertices_welded);
    return moving > 0 ? 0 : 1;
}
