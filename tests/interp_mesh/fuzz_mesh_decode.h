// Meshes decoded from fuzz input for the geometry library's fuzz entries: faces with NaN,
// infinities and huge values among their numbers, sprite quads, and current faces that are
// mostly previous ones moved, so that every road of the matching is taken.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "renderer_gl/interp/mesh/mesh_face.h"

namespace mesh_fuzz {

struct Reader {
    const uint8_t* data;
    size_t size, at = 0;
    uint8_t byte() { return at < size ? data[at++] : 0; }
};

// A byte as a number, with its last values standing for what breaks arithmetic.
inline float number(uint8_t b, float scale, float offset) {
    switch (b) {
        case 255: return __builtin_nanf("");
        case 254: return __builtin_inff();
        case 253: return -__builtin_inff();
        case 252: return 3e38f;
        case 251: return -1e30f;
        default: return offset + float(b) * scale;
    }
}

inline MeshFace decode(Reader* r) {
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
inline void pair_up(MeshFace* first, MeshFace* second) {
    const float x3 = first->x[1] + first->x[2] - first->x[0], y3 = first->y[1] + first->y[2] - first->y[0];
    const float px[3] = {first->x[1], first->x[2], x3}, py[3] = {first->y[1], first->y[2], y3};
    first->depth[2] = first->depth[0];
    const float depth[3] = {first->depth[1], first->depth[0], first->depth[1]};
    std::memcpy(second->x, px, sizeof px);
    std::memcpy(second->y, py, sizeof py);
    std::memcpy(second->depth, depth, sizeof depth);
    second->sprite_id = first->sprite_id;
}

struct Meshes {
    std::vector<MeshFace> prev, cur;
};

inline Meshes decode_meshes(Reader* reader, int32_t prev_count, int32_t cur_count, float pan, const int32_t shift[3]) {
    Reader& r = *reader;
    Meshes m;
    std::vector<MeshFace>& prev = m.prev;
    std::vector<MeshFace>& cur = m.cur;
    for (int32_t i = 0; i < prev_count; ++i) {
        prev.push_back(decode(&r));
        if (i > 0 && (prev.back().valid & 2)) pair_up(&prev[size_t(i) - 1], &prev.back());
    }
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
    return m;
}

}  // namespace mesh_fuzz
