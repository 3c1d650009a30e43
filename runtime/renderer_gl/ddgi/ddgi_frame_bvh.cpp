// Smoothed normals and the frame's hierarchy in texels. Corners meet at positions
// rounded to whole units; a table of the positions links every corner of one place.
#include "renderer_gl/ddgi/ddgi_frame_bvh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Builds the frame's faces into a hierarchy and packs both as texel rows. ddgi_frame_bvh runs the
// steps: ddgi_frame_normals first, since its corner codes go into the w of two face texels, then
// the references and the median build, then the packing in the order the references ended in. The
// normals take two passes over the corners, the first linking corners of one place through
// WeldTable, the second summing along those links.
struct Vec {
    double x = 0, y = 0, z = 0;
};
Vec sub(const float* a, const float* b) { return {double(a[0]) - b[0], double(a[1]) - b[1], double(a[2]) - b[2]}; }
Vec cross(const Vec& a, const Vec& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Each coordinate keeps the low 21 bits of its rounded value, so -1 becomes 0x1FFFFF and positions
// 2097152 units apart on an axis share a key.
uint64_t position_key(const float* p) {
    uint64_t key = 0;
    for (int a = 0; a < 3; ++a) key |= (uint64_t(int64_t(std::round(p[a]))) & 0x1FFFFF) << (21 * a);
    return key;
}

// Open addressing with linear probing: each entry a key and the first corner of its list.
struct WeldTable {
    std::vector<uint64_t> keys;
    std::vector<int> heads;
    uint32_t mask = 0;
    explicit WeldTable(int corners) {
        // The size stays a power of two because mask picks the slot: 600 corners want 1200 slots
        // and get 2048.
        uint32_t size = 1024;
        while (size < 65536 && size < uint32_t(corners) * 2) size *= 2;
        keys.assign(size, 0);
        heads.assign(size, -1);
        mask = size - 1;
    }
    // The entry of `key`, made when new; -1 when the table is full.
    int entry(uint64_t key) {
        uint32_t at = uint32_t((key * 0x9E3779B97F4A7C15ull) >> 40) & mask;
        for (uint32_t probes = 0; probes <= mask; ++probes, at = (at + 1) & mask) {
            // A negative head marks a free slot, not the key, since the origin has key 0. The
            // caller has to set the head at once, or another key could take the same slot.
            if (heads[at] < 0) {
                keys[at] = key;
                return int(at);
            }
            if (keys[at] == key) return int(at);
        }
        return -1;
    }
};

}  // namespace

extern "C" {

uint16_t ddgi_encode_normal(const float n[3]) {
    const double sum = std::fabs(n[0]) + std::fabs(n[1]) + std::fabs(n[2]);
    // Put this way round, the test also sends a NaN sum to 0.
    if (!(sum > 0.0)) return 0;
    double x = n[0] / sum, y = n[1] / sum;
    // The lower half folds outward: (0, 0, -1) lands on the corner (1, 1) and encodes as 0xFFFF,
    // while (0, 0, 1) stays at the centre as 0x8080.
    if (n[2] < 0.0f) {
        const double fx = (1.0 - std::fabs(y)) * (x < 0 ? -1.0 : 1.0), fy = (1.0 - std::fabs(x)) * (y < 0 ? -1.0 : 1.0);
        x = fx, y = fy;
    }
    auto byte = [](double v) { return (uint16_t)std::clamp((int)std::lround((v * 0.5 + 0.5) * 255.0), 0, 255); };
    return uint16_t(byte(x) | byte(y) << 8);
}

void ddgi_frame_normals(const ddgi_face* faces, int count, const float camera[3], uint16_t (*out)[3]) {
    std::vector<Vec> unit((size_t)count);
    std::vector<bool> has((size_t)count);
    for (int f = 0; f < count; ++f) {
        const ddgi_face& face = faces[f];
        Vec n = cross(sub(face.world[1], face.world[0]), sub(face.world[2], face.world[0]));
        // The cross product's sign follows the winding, so without this turn two neighbours wound
        // opposite ways would fail the angle test below.
        if (dot(n, sub(camera, face.world[0])) < 0) n = {-n.x, -n.y, -n.z};
        const double len = std::sqrt(dot(n, n));
        has[f] = len > 0.0;
        if (has[f]) unit[f] = {n.x / len, n.y / len, n.z / len};
    }
    const int corners = count * 3;
    WeldTable table(corners);
    std::vector<int> next((size_t)corners, -1), place((size_t)corners, -1);
    for (int c = 0; c < corners; ++c) {
        const int e = table.entry(position_key(faces[c / 3].world[c % 3]));
        place[c] = e;
        // With no slot left the corner joins no list and keeps its own face's normal.
        if (e < 0) continue;
        next[c] = table.heads[e];
        table.heads[e] = c;
    }
    for (int c = 0; c < corners; ++c) {
        const int f = c / 3;
        float n[3] = {0, 0, 0};
        if (has[f]) {
            Vec sum = unit[f];
            if (place[c] >= 0) {
                sum = {};
                // The face itself is in this list and passes its own test, so the sum cannot
                // cancel to zero. Perpendicular faces have a dot of 0 and keep a hard edge.
                for (int o = table.heads[place[c]]; o >= 0; o = next[o]) {
                    const int g = o / 3;
                    if (!has[g] || dot(unit[g], unit[f]) < 0.7071) continue;
                    sum = {sum.x + unit[g].x, sum.y + unit[g].y, sum.z + unit[g].z};
                }
            }
            // The length of the sum does not matter, because the encoder divides it out.
            n[0] = float(sum.x), n[1] = float(sum.y), n[2] = float(sum.z);
        }
        out[f][c % 3] = ddgi_encode_normal(n);
    }
}

void ddgi_frame_bvh(const ddgi_face* faces, int count, const float camera[3], ddgi_frame_build* b) {
    count = std::clamp(count, 0, (int)DDGI_FRAME_FACES);
    b->faces = count;
    ddgi_frame_normals(faces, count, camera, b->normals);
    ddgi_bvh_refs(faces, count, b->refs);
    uint32_t next = 1;
    if (count > 0) {
        ddgi_bvh_build_median(b->nodes, b->refs, 0, 0, uint32_t(count), &next);
    } else {
        // No faces: a leaf over one zeroed face, which no ray can meet.
        b->nodes[0] = ddgi_bvh_node{{0, 0, 0}, {0, 0, 0}, 0, 1};
    }
    b->nodes_used = int(next);
    for (int k = 0; k < count; ++k) {
        const uint32_t f = b->refs[k].face;
        ddgi_texel* t = &b->face_texels[5 * k];
        ddgi_face_texels(&faces[f], t);
        const uint16_t* n = b->normals[f];
        // Three 16-bit codes are split into two 24-bit whole numbers, which a float holds exactly.
        // Codes 0x8080, 0xFFFF and 0 give 32896 + 65536 * 255 = 16744576 here and 255 in the next
        // texel.
        t[3].v[3] = float(n[0] + 65536 * (n[1] & 255));
        t[4].v[3] = float((n[1] >> 8) + 256 * n[2]);
    }
    const int face_texels = 5 * count, node_texels = 2 * b->nodes_used;
    // At least one row, so that the leaf of an empty frame finds its zeroed face.
    b->face_rows = std::max(1, (face_texels + DDGI_TEXELS_WIDE - 1) / DDGI_TEXELS_WIDE);
    b->node_rows = (node_texels + DDGI_TEXELS_WIDE - 1) / DDGI_TEXELS_WIDE;
    std::memset(&b->face_texels[face_texels], 0, sizeof(ddgi_texel) * size_t(b->face_rows * DDGI_TEXELS_WIDE - face_texels));
    for (int n = 0; n < b->nodes_used; ++n) ddgi_node_texels(&b->nodes[n], &b->node_texels[2 * n]);
    std::memset(&b->node_texels[node_texels], 0, sizeof(ddgi_texel) * size_t(b->node_rows * DDGI_TEXELS_WIDE - node_texels));
}

}  // extern "C"
