// Fuzz entry of the geometry library's matching: two meshes of up to 512 faces decoded from
// the input (NaN, infinities and huge values among their numbers), through the seed match,
// face matching, the camera fit, its depth scale and inverse, sprite matching and the
// camera-guided lookups. The property: every index names a face and every kind is 0 to 4.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "renderer_gl/interp/mesh/camera.h"
#include "renderer_gl/interp/mesh/cell_index.h"
#include "renderer_gl/interp/mesh/face_grid.h"
#include "renderer_gl/interp/mesh/face_match.h"
#include "renderer_gl/interp/mesh/sprite_match.h"

namespace {

struct Reader {
    const uint8_t* data;
    size_t size, at = 0;
    uint8_t byte() { return at < size ? data[at++] : 0; }
};

// A byte as a number, with its last values standing for what breaks arithmetic.
float number(uint8_t b, float scale, float offset) {
    switch (b) {
        case 255: return __builtin_nanf("");
        case 254: return __builtin_inff();
        case 253: return -__builtin_inff();
        case 252: return 3e38f;
        case 251: return -1e30f;
        default: return offset + float(b) * scale;
    }
}

MeshFace decode(Reader* r) {
    MeshFace f{};
    const uint8_t k = r->byte(), x = r->byte(), y = r->byte(), spread = r->byte(), z = r->byte();
    const uint8_t m = r->byte(), flags = r->byte();
    f.key = k & 15;
    f.alt_key = (k >> 4) & 3;
    const float x0 = number(x, 1.5f, -40), y0 = number(y, 1.0f, -10);
    const float sx = float(int(spread & 15) - 4), sy = float(int(spread >> 4) - 4);
    const float xs[3] = {x0, x0 + 8 + sx, x0 + sy}, ys[3] = {y0, y0 + sy, y0 + 8 + sx};
    for (int j = 0; j < 3; ++j) {
        f.x[j] = xs[j];
        f.y[j] = ys[j];
        f.depth[j] = number(uint8_t(z + (flags & 0x40 ? j : 0)), 260, 0);
        f.model[3 * j] = int16_t(m * 16 + 16 * (j == 1));
        f.model[3 * j + 1] = int16_t(k * 8 + 16 * (j == 2));
        f.model[3 * j + 2] = int16_t(x - 128);
    }
    static const float weights[4][3] = {{0, 0, 0}, {1, 1, 1}, {0, 0, 2}, {-1, -1, -1}};
    std::memcpy(f.weight, weights[(flags >> 4) & 3], sizeof f.weight);
    f.valid = ((flags & 1) == 0) | (flags & 0x80 ? 2 : 0);  // any nonzero value is valid
    f.has_model = (flags & 2) == 0;
    static const int32_t sprites[4] = {0, 1, 5, MESH_SPRITE_RESCALE | 5};
    f.sprite_id = sprites[(flags >> 2) & 3];
    return f;
}

// With the top flag a face becomes the second half of a sprite quad with the face before it.
void pair_up(MeshFace* first, MeshFace* second) {
    const float x3 = first->x[1] + first->x[2] - first->x[0], y3 = first->y[1] + first->y[2] - first->y[0];
    const float px[3] = {first->x[1], first->x[2], x3}, py[3] = {first->y[1], first->y[2], y3};
    first->depth[2] = first->depth[0];
    const float depth[3] = {first->depth[1], first->depth[0], first->depth[1]};
    std::memcpy(second->x, px, sizeof px);
    std::memcpy(second->y, py, sizeof py);
    std::memcpy(second->depth, depth, sizeof depth);
    second->sprite_id = first->sprite_id;
}

bool in_range(const std::vector<int32_t>& v, int32_t low, int32_t high) {
    for (int32_t i : v)
        if (i < low || i > high) return false;
    return true;
}

}  // namespace

bool fuzz_mesh_match(const uint8_t* data, size_t size) {
    Reader r{data, size};
    const int32_t prev_count = ((r.byte() << 8) | r.byte()) % 513;
    const int32_t cur_count = ((r.byte() << 8) | r.byte()) % 513;
    const float pan = number(r.byte(), 0.25f, -32);
    const int32_t shift[3] = {int8_t(r.byte()), int8_t(r.byte()), int8_t(r.byte())};
    const uint8_t mode = r.byte();
    std::vector<MeshFace> prev, cur;
    for (int32_t i = 0; i < prev_count; ++i) {
        prev.push_back(decode(&r));
        if (i > 0 && (prev.back().valid & 2)) pair_up(&prev[size_t(i) - 1], &prev.back());
    }
    // Current faces are mostly previous ones moved, so that every road of the matching is taken.
    for (int32_t i = 0; i < cur_count; ++i) {
        const uint8_t how = r.byte();
        if (prev_count && (how & 3) != 0) {
            MeshFace f = prev[size_t(how % prev_count)];
            for (float& x : f.x) x += pan;
            for (int c = 0; c < 9; ++c) f.model[c] = int16_t(f.model[c] - shift[c % 3]);
            if ((how & 3) == 2) f.key ^= 1;
            cur.push_back(f);
        } else {
            cur.push_back(decode(&r));
        }
    }
    bool holds = true;
    FaceGrid prev_grid{}, cur_grid{};
    MeshSeedScratch scratch{};
    MeshTableStorage storage{};
    std::vector<int32_t> seed(cur.size(), -1), match(cur.size(), -1), kind(cur.size(), 0);
    if (cur_count) {
        mesh_seed_match(&prev_grid, prev.data(), prev_count, &cur_grid, cur.data(), cur_count, &scratch, seed.data());
        holds = holds && in_range(seed, -1, prev_count - 1);
        int32_t translation[3] = {mode & 1 ? shift[0] : 0, 0, mode & 2 ? shift[2] : 0};
        const int32_t result = mesh_match_faces(prev.data(), prev_count, cur.data(), cur_count, seed.data(),
                                                match.data(), kind.data(), translation, mode & 4 ? shift : nullptr,
                                                &storage);
        holds = holds && result >= 0 && result <= cur_count && in_range(match, -1, prev_count - 1) &&
                in_range(kind, 0, 4);
    }
    CameraModel previous{}, camera{};
    previous.params[0] = 320, previous.params[2] = 160 + pan, previous.params[5] = 240, previous.params[6] = 120;
    previous.inliers = mode & 8 ? 1 : 0;
    previous.scale = 1;
    if (camera_fit_from_matches(prev.data(), prev_count, cur.data(), cur_count, match.data(), kind.data(),
                                &previous, &camera)) {
        holds = holds && camera.inliers > 23 && camera.inliers <= camera.samples;
        const double scale = camera_depth_scale(camera.params, prev.data(), prev_count, cur.data(), cur_count,
                                                match.data(), kind.data());
        if (scale > 0) camera.scale = scale;
        CameraModel inverse{};
        const bool inverted = camera_invert(&camera, &inverse);
        std::vector<int32_t> owner(prev.size(), -1);
        for (int32_t k = 0; k < cur_count; ++k)
            if (match[size_t(k)] >= 0) owner[size_t(match[size_t(k)])] = k;
        std::vector<MeshFace> out = cur;
        mesh_match_sprites(prev.data(), prev_count, cur.data(), cur_count, &camera, match.data(), kind.data(),
                           owner.data(), out.data());
        holds = holds && in_range(match, -1, prev_count - 1) && in_range(kind, 0, 4) &&
                in_range(owner, -1, cur_count - 1);
        FaceCellIndex prev_index{}, cur_index{};
        for (int32_t k = 0; k < cur_count && k < 64; ++k) {
            const int32_t p = mesh_cell_index_find(&prev_index, prev.data(), prev_count, &camera, &cur[size_t(k)]);
            holds = holds && p >= -1 && p < prev_count &&
                    p == mesh_find_face_linear(&camera, prev.data(), prev_count, &cur[size_t(k)]);
            if (inverted && p >= 0)
                holds = holds && mesh_cell_index_find(&cur_index, cur.data(), cur_count, &inverse,
                                                      &prev[size_t(p)]) < cur_count;
            double x, y, w;
            camera_project_vertex(&camera, out[size_t(k)].x[0], out[size_t(k)].y[0], out[size_t(k)].depth[0], &x, &y,
                                  &w);
        }
        mesh_cell_index_free(&prev_index);
        mesh_cell_index_free(&cur_index);
    }
    for (int32_t k = 0; k < cur_count && k < 64; ++k) {
        MeshRect rect;
        mesh_quad_rect(cur.data(), cur_count, k, &rect);
        if (!prev_count) continue;
        MeshFace between;
        mesh_face_lerp(&prev[size_t(k % prev_count)], &cur[size_t(k)], float(k) / 64, &between);
        mesh_face_winding_ok(&cur[size_t(k)], &between);
    }
    mesh_grid_free(&prev_grid);
    mesh_grid_free(&cur_grid);
    mesh_seed_scratch_free(&scratch);
    mesh_table_storage_free(&storage);
    return holds;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
// A broken property is a finding as much as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_mesh_match(data, size)) __builtin_trap();
    return 0;
}
#endif
