/*
 * Pairs the faces of two meshes by key and screen position, without a camera model. Each mesh gets
 * a hash grid; every current face looks for a single similar face in the nine cells around its
 * own, and the pair is kept only if the search from the other side returns to it. A grid is reused
 * while the array's address, the count and the bucket number are the same, so faces changed in
 * place go unnoticed. Grids point into the face arrays, which must outlive their use.
 */
#include "renderer_gl/interp/mesh/face_grid.h"

#include <algorithm>

#include "renderer_gl/interp/mesh/mesh_alloc.h"
#include "renderer_gl/interp/mesh/mesh_internal.h"

namespace {

// The casts to uint32_t stop a negative cy from spreading its sign over cx: -1 fills the low half
// only.
uint32_t bucket_of(const FaceGrid* grid, uint64_t key, int32_t cx, int32_t cy) {
    const uint64_t cell = (uint64_t(uint32_t(cx)) << 32) | uint32_t(cy);
    return uint32_t(mesh_grid_hash(cell ^ key) & (grid->buckets - 1));
}

}  // namespace

extern "C" {

// Each step can be undone, so different inputs stay different until the caller masks the result.
uint64_t mesh_grid_hash(uint64_t v) {
    v ^= v >> 30;
    v *= 0xbf58476d1ce4e5b9ull;
    v ^= v >> 27;
    v *= 0x94d049bb133111ebull;
    v ^= v >> 31;
    return v;
}

FaceGrid* mesh_grid_build(FaceGrid* grid, const MeshFace* faces, int32_t count, uint32_t buckets) {
    if (!grid || count < 0 || buckets == 0 || (buckets & (buckets - 1))) return nullptr;
    if (grid->memory && grid->faces == faces && grid->count == count && grid->buckets == buckets) return grid;
    // One block holds the heads and three arrays per face. With 256 buckets and 100 faces that is
    // 556 words: next starts at 256, cell_x at 356 and cell_y at 456.
    const size_t bytes = (size_t(buckets) + 3 * size_t(count)) * sizeof(int32_t);
    if (!mesh_grow(&grid->memory, &grid->capacity, bytes, 1)) {
        grid->faces = nullptr;  // so that the next call builds again
        return nullptr;
    }
    int32_t* words = static_cast<int32_t*>(grid->memory);
    grid->faces = faces;
    grid->count = count;
    grid->buckets = buckets;
    grid->head = words;
    grid->next = words + buckets;
    grid->cell_x = grid->next + count;
    grid->cell_y = grid->cell_x + count;
    std::fill(grid->head, grid->head + buckets, -1);
    for (int32_t i = 0; i < count; ++i) {
        int32_t cx, cy;
        grid->next[i] = -1;
        if (!mesh_face_usable(&faces[i], &cx, &cy)) {
            // The mark keeps the face from being used as a query; as it joins no chain, it cannot
            // be found either.
            grid->cell_x[i] = MESH_NO_CELL;
            grid->cell_y[i] = 0;
            continue;
        }
        grid->cell_x[i] = cx;
        grid->cell_y[i] = cy;
        const uint32_t b = bucket_of(grid, faces[i].key, cx, cy);
        grid->next[i] = grid->head[b];
        grid->head[b] = i;
    }
    return grid;
}

// Returns -1 alike for no similar face, for more than one and for too many visits. The visits
// count whole chains over all nine cells, including entries that merely share a bucket.
int32_t mesh_grid_find_unique(const FaceGrid* a, const FaceGrid* q, int32_t i) {
    if (i < 0 || i >= q->count || q->cell_x[i] == MESH_NO_CELL) return -1;
    const MeshFace* face = &q->faces[i];
    int32_t found = -1, visits = 0;
    // A face near a cell's edge may stand in the next cell in the other mesh.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int32_t cx = q->cell_x[i] + dx, cy = q->cell_y[i] + dy;
            for (int32_t e = a->head[bucket_of(a, face->key, cx, cy)]; e >= 0; e = a->next[e]) {
                // A crowd of identical faces must not make the search quadratic.
                if (++visits > MESH_GRID_VISITS) return -1;
                // Two of the nine cells can share a bucket. Without the cell test one face would
                // be met twice and pass for an ambiguity.
                if (a->cell_x[e] != cx || a->cell_y[e] != cy || !mesh_face_similar(face, &a->faces[e], false))
                    continue;
                if (found >= 0) return -1;
                found = e;
            }
        }
    return found;
}

void mesh_grid_free(FaceGrid* grid) {
    mesh_free(grid->memory);
    *grid = FaceGrid{};
}

void mesh_seed_match(FaceGrid* prev_grid, const MeshFace* prev, int32_t prev_count, FaceGrid* cur_grid,
                     const MeshFace* cur, int32_t cur_count, MeshSeedScratch* scratch, int32_t* seed) {
    if (!seed || cur_count < 1) return;
    // Filled before the checks, so that each later return leaves a usable answer of no matches.
    std::fill(seed, seed + cur_count, -1);
    if (!prev || !cur || prev_count < 1 || prev_count > MESH_MAX_FACES || cur_count > MESH_MAX_FACES) return;
    const uint32_t buckets = mesh_pow2(2 * uint64_t(std::max(prev_count, cur_count)));
    if (!mesh_grid_build(prev_grid, prev, prev_count, buckets) || !mesh_grid_build(cur_grid, cur, cur_count, buckets))
        return;
    void* memory = scratch->reverse;
    if (!mesh_grow(&memory, &scratch->capacity, size_t(prev_count) * sizeof(int32_t), 1)) return;
    scratch->reverse = static_cast<int32_t*>(memory);
    int32_t* reverse = scratch->reverse;
    // Kept apart from -1, which means asked without a unique answer, so a previous face is
    // searched from once at most.
    std::fill(reverse, reverse + prev_count, -2);  // not yet asked
    for (int32_t i = 0; i < cur_count; ++i) {
        const int32_t p = mesh_grid_find_unique(prev_grid, cur_grid, i);
        if (p < 0) continue;
        if (reverse[p] == -2) reverse[p] = mesh_grid_find_unique(cur_grid, prev_grid, p);
        // The reverse search names one current face, so a previous face can seed no more than one.
        if (reverse[p] == i) seed[i] = p;
    }
}

void mesh_seed_scratch_free(MeshSeedScratch* scratch) {
    mesh_free(scratch->reverse);
    *scratch = MeshSeedScratch{};
}
}
