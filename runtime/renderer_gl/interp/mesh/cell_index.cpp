/*
 * Finds the face of a mesh whose corners lie where a camera model projects a query face. The index
 * chains faces by key and by the cell of their first corner; a lookup projects the query, walks
 * the cells within reach and checks all three corners. It is rebuilt when the array's address or
 * count differs, so faces changed in place need an explicit build. The index keeps a pointer to
 * the faces, not a copy. When the index cannot be built, lookups scan the array, and both ways
 * prefer the lowest fitting index.
 */
#include "renderer_gl/interp/mesh/cell_index.h"

#include <algorithm>
#include <cmath>

#include "renderer_gl/interp/mesh/mesh_alloc.h"
#include "renderer_gl/interp/mesh/mesh_internal.h"

namespace {

// kReach2 is kReach squared, 0.75 * 0.75, and must change with it. kFar keeps coordinates well
// inside what the conversion to int64_t can hold.
constexpr double kReach = 0.75, kReach2 = 0.5625, kFar = 1e9;

// Floor rather than truncation, so that -0.5 falls in cell -1 and cell 0 is no wider than the
// others.
int64_t cell_of(double v) { return int64_t(std::floor(v / 4.0)); }

// Face f stands on the projected corners.
bool hit(const MeshFace& f, const MeshFace* query, const double x[3], const double y[3]) {
    // Corners are compared in order, so the same triangle starting at another corner does not fit.
    if (f.key != query->key || !f.valid) return false;
    for (int j = 0; j < 3; ++j) {
        const double dx = f.x[j] - x[j], dy = f.y[j] - y[j];
        if (!(dx * dx + dy * dy <= kReach2)) return false;
    }
    return true;
}

int32_t scan(const MeshFace* faces, int32_t count, const MeshFace* query, const double x[3], const double y[3]) {
    for (int32_t i = 0; i < count; ++i)
        if (hit(faces[i], query, x, y)) return i;
    return -1;
}

}  // namespace

extern "C" {

// The mask needs a power of two for buckets. Different cells may share a bucket, so whoever walks
// a chain must still test the face.
uint32_t mesh_cell_bucket(uint64_t key, int64_t cell_x, int64_t cell_y, uint32_t buckets) {
    uint64_t h = key * 0x9e3779b97f4a7c15ull;
    h ^= (h << 6) + (h >> 2) + uint64_t(cell_x) * 0xC2B2AE3D27D4EB4Full;
    h ^= (h << 6) + (h >> 2) + uint64_t(cell_y) * 0x165667B19E3779F9ull;
    return uint32_t((h ^ (h >> 29)) & (buckets - 1));
}

bool mesh_cell_index_build(FaceCellIndex* index, const MeshFace* faces, int32_t count) {
    // Cleared first, so that a build that fails is not taken for a current one.
    index->faces = nullptr;
    index->count = 0;
    const uint32_t buckets = mesh_pow2(2 * uint64_t(std::max(count, 1)));
    // The clamp keeps a negative count from wrapping into a huge size before it is refused below.
    const size_t bytes = (size_t(buckets) + size_t(std::max(count, 0))) * sizeof(int32_t);
    if (!faces || count < 0 || !mesh_grow(&index->memory, &index->capacity, bytes, 0)) {
        index->failed = 1;
        return false;
    }
    index->head = static_cast<int32_t*>(index->memory);
    index->next = index->head + buckets;
    index->buckets = buckets;
    std::fill(index->head, index->head + buckets, -1);
    for (int32_t i = 0; i < count; ++i) {
        const MeshFace& f = faces[i];
        index->next[i] = -1;
        // Such faces, including those with a NaN here, join no chain.
        if (!f.valid || !(std::fabs(f.x[0]) < kFar) || !(std::fabs(f.y[0]) < kFar)) continue;
        const uint32_t b = mesh_cell_bucket(f.key, cell_of(f.x[0]), cell_of(f.y[0]), buckets);
        index->next[i] = index->head[b];
        index->head[b] = i;
    }
    index->faces = faces;
    index->count = count;
    index->failed = 0;
    return true;
}

int32_t mesh_find_face_linear(const CameraModel* camera, const MeshFace* faces, int32_t count,
                              const MeshFace* query) {
    double x[3], y[3];
    if (!faces || !camera_project_face(camera, query, x, y)) return -1;
    return scan(faces, count, query, x, y);
}

int32_t mesh_cell_index_find(FaceCellIndex* index, const MeshFace* faces, int32_t count, const CameraModel* camera,
                             const MeshFace* query) {
    if (!faces || count < 1) return -1;
    // After a failed build no further one is tried here; only a successful direct call to
    // mesh_cell_index_build clears the flag.
    if (!index->failed && (index->faces != faces || index->count != count)) mesh_cell_index_build(index, faces, count);
    double x[3], y[3];
    if (!camera_project_face(camera, query, x, y)) return -1;
    if (index->failed || x[0] * x[0] + y[0] * y[0] > kFar * kFar) return scan(faces, count, query, x, y);
    int32_t found = -1;
    // The reach is less than a cell, so at most two cells per axis are visited: x = 8.5 covers
    // 7.75 to 9.25, cells 1 and 2. Chains run from the highest index down, so the walk goes on
    // after a hit to find the lowest.
    for (int64_t cx = cell_of(x[0] - kReach); cx <= cell_of(x[0] + kReach); ++cx)
        for (int64_t cy = cell_of(y[0] - kReach); cy <= cell_of(y[0] + kReach); ++cy)
            for (int32_t e = index->head[mesh_cell_bucket(query->key, cx, cy, index->buckets)]; e >= 0;
                 e = index->next[e])
                if ((found < 0 || e < found) && hit(faces[e], query, x, y)) found = e;
    return found;
}

void mesh_cell_index_free(FaceCellIndex* index) {
    // head and next lie inside this block and go with it.
    mesh_free(index->memory);
    *index = FaceCellIndex{};
}
}
