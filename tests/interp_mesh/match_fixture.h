// Runs the seed match and the face matching of two meshes, keeping what they give.
#pragma once
#include <vector>

#include "mesh_fixture.h"
#include "renderer_gl/interp/mesh/face_grid.h"
#include "renderer_gl/interp/mesh/face_match.h"

namespace mesh_test {

struct Matching {
    std::vector<int32_t> seed, match, kind;
    // Passed to the face matching as its start and left holding what it found, so a second call of
    // faces starts from the first one's result.
    int32_t translation[3] = {0, 0, 0};
    int32_t result = 0;
    FaceGrid prev_grid{}, cur_grid{};
    MeshSeedScratch scratch{};
    MeshTableStorage storage{};

    ~Matching() {
        mesh_grid_free(&prev_grid);
        mesh_grid_free(&cur_grid);
        mesh_seed_scratch_free(&scratch);
        mesh_table_storage_free(&storage);
    }
    void seeds(const std::vector<MeshFace>& prev, const std::vector<MeshFace>& cur) {
        // Filled with 7 so that a seed the match fails to write shows up as wrong instead of
        // passing for -1.
        seed.assign(cur.size(), 7);
        mesh_seed_match(&prev_grid, prev.data(), int32_t(prev.size()), &cur_grid, cur.data(), int32_t(cur.size()),
                        &scratch, seed.data());
    }
    void faces(const std::vector<MeshFace>& prev, const std::vector<MeshFace>& cur, const int32_t* hint = nullptr) {
        // Seeds of the right count are kept, which lets a test put in its own before the call.
        // Otherwise every face starts without one.
        if (seed.size() != cur.size()) seed.assign(cur.size(), -1);
        match.assign(cur.size(), 99);
        kind.assign(cur.size(), 99);
        result = mesh_match_faces(prev.data(), int32_t(prev.size()), cur.data(), int32_t(cur.size()), seed.data(),
                                  match.data(), kind.data(), translation, hint, &storage);
    }
};

}  // namespace mesh_test
