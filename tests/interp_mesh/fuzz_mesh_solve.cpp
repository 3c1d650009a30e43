// Fuzz entry of the motion solve: two meshes decoded from the input, solved twice through
// one workspace and camera model (the second time with a translation hint), with departures.
// The property: every from-face corner and every departing to-face is finite or left as the
// face was, departure kinds are 0 to 2, and the result counts at most the current faces.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_mesh_decode.h"
#include "renderer_gl/interp/mesh/face_grid.h"
#include "renderer_gl/interp/mesh/mesh_internal.h"
#include "renderer_gl/interp/mesh/mesh_solve.h"

namespace {

bool same(float a, float b) { return a == b || (a != a && b != b); }

bool finite_or_kept(const MeshFace& out, const MeshFace& face) {
    for (int j = 0; j < 3; ++j) {
        const bool finite = mesh_finite(out.x[j]) && mesh_finite(out.y[j]) && mesh_finite(out.w[j]);
        const bool kept = same(out.x[j], face.x[j]) && same(out.y[j], face.y[j]) && same(out.w[j], face.w[j]);
        if (!finite && !kept) return false;
    }
    return true;
}

}  // namespace

bool fuzz_mesh_solve(const uint8_t* data, size_t size) {
    mesh_fuzz::Reader r{data, size};
    const int32_t prev_count = ((r.byte() << 8) | r.byte()) % 513;
    const int32_t cur_count = ((r.byte() << 8) | r.byte()) % 513;
    const float pan = mesh_fuzz::number(r.byte(), 0.25f, -32);
    const int32_t shift[3] = {int8_t(r.byte()), int8_t(r.byte()), int8_t(r.byte())};
    const uint8_t mode = r.byte();
    const mesh_fuzz::Meshes m = mesh_fuzz::decode_meshes(&r, prev_count, cur_count, pan, shift);
    std::vector<int32_t> seed(m.cur.size(), -1), kind(m.prev.size(), 0);
    for (size_t k = 0; k < seed.size(); ++k) seed[k] = mode & 1 ? int32_t(k % (m.prev.size() + 1)) - 1 : -1;
    std::vector<MeshFace> out(m.cur.size()), from(m.prev.size()), to(m.prev.size());
    MeshWorkspace ws{};
    CameraModel camera{};
    camera.scale = 1;
    bool holds = true;
    for (int pass = 0; pass < 2; ++pass) {
        MeshSolveStats stats;
        const int32_t* hint = pass == 1 && (mode & 2) ? shift : nullptr;
        const int32_t changed =
            mesh_solve_motion(m.prev.data(), prev_count, m.cur.data(), cur_count, seed.data(), out.data(), &stats,
                              from.data(), to.data(), kind.data(), &camera, mode & 4 ? nullptr : &ws, hint);
        holds = holds && changed >= 0 && changed <= cur_count && stats.departed <= prev_count;
        for (int32_t k = 0; k < cur_count; ++k) holds = holds && finite_or_kept(out[size_t(k)], m.cur[size_t(k)]);
        for (int32_t p = 0; p < prev_count; ++p) {
            holds = holds && kind[size_t(p)] >= 0 && kind[size_t(p)] <= 2;
            if (kind[size_t(p)]) holds = holds && finite_or_kept(to[size_t(p)], MeshFace{});
        }
    }
    mesh_workspace_free(&ws);
    return holds;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
// A broken property is a finding as much as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_mesh_solve(data, size)) __builtin_trap();
    return 0;
}
#endif
