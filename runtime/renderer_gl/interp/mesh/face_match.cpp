// Key matching, the model table and its claims, and the order of the matching steps.
#include "renderer_gl/interp/mesh/face_match.h"

#include <algorithm>

#include "renderer_gl/interp/mesh/face_match_internal.h"
#include "renderer_gl/interp/mesh/mesh_alloc.h"
#include "renderer_gl/interp/mesh/mesh_internal.h"

extern "C" int32_t mesh_match_translations(MeshMatchRun* run, int32_t translation[3]);

namespace {

constexpr uint64_t kPrime = 0x100000001b3ull;

// The 32-bit sum of a model coordinate and a translation component, zero-extended.
uint64_t shifted(int16_t m, int32_t t) { return uint32_t(int32_t(uint32_t(m) + uint32_t(t))); }

// Linear probing that ends at the key or at an empty slot, so the table must not fill up and its
// size must be a power of two.
MeshTableEntry* key_entry(MeshTableEntry* table, uint32_t size, uint64_t key) {
    uint32_t slot = mesh_key_slot(key, size - 1);
    while (table[slot].flag && table[slot].key != key) slot = (slot + 1) & (size - 1);
    return &table[slot];
}

// The key's slot, taken for it.
MeshTableEntry* occupy(MeshTableEntry* table, uint32_t size, uint64_t key) {
    MeshTableEntry* e = key_entry(table, size, key);
    e->key = key;
    e->flag = 1;
    return e;
}

// Here first counts the previous faces with a key, second the current ones, and index is the last
// previous face seen. A key held by two previous faces and one current gives 2 and 1 and is left
// alone. The flag marks a slot as taken, so a key of 0 works too. A unique key overrides the seed.
void match_unique_keys(MeshMatchRun* run, MeshTableEntry* table, uint32_t size) {
    std::fill(table, table + size, MeshTableEntry{});
    for (int32_t p = 0; p < run->prev_count; ++p)
        if (run->prev[p].valid) {
            MeshTableEntry* e = occupy(table, size, run->prev[p].key);
            ++e->first;
            e->index = p;
        }
    for (int32_t k = 0; k < run->cur_count; ++k)
        if (run->cur[k].valid) ++occupy(table, size, run->cur[k].key)->second;
    for (int32_t k = 0; k < run->cur_count; ++k) {
        if (!run->cur[k].valid) continue;
        const MeshTableEntry* e = key_entry(table, size, run->cur[k].key);
        if (e->first == 1 && e->second == 1) {
            run->match[k] = e->index;
            run->kind[k] = MESH_KIND_KEY;
        }
    }
}

// The slot of model hash h: its own, or the empty one where it would go.
uint32_t model_probe(const MeshMatchRun* run, uint64_t h) {
    // In this table a key of 0 marks an empty slot, which is why mesh_model_hash turns 0 into 1.
    const uint32_t mask = run->model_size - 1;
    uint32_t slot = uint32_t((h ^ (h >> 32)) & mask);
    while (run->model[slot].key != 0 && run->model[slot].key != h) slot = (slot + 1) & mask;
    return slot;
}

}  // namespace

extern "C" {

uint32_t mesh_key_slot(uint64_t k, uint32_t mask) {
    const uint64_t c = (k ^ (k >> 30)) * 0xbf58476d1ce4e5b9ull;
    return uint32_t((c ^ (c >> 27)) & mask);
}

// Hashes the nine coordinates after the translation, with i % 3 choosing the axis. A current 10
// moved by 5 and a previous 15 moved by 0 both enter as 15, so a single table of unmoved previous
// faces serves every translation.
uint64_t mesh_model_hash(const MeshFace* f, const int32_t t[3]) {
    uint64_t h = shifted(f->model[0], t[0]) ^ f->key ^ 0x9e3779b97f4a7c15ull;
    h *= kPrime;
    for (int i = 1; i < 9; ++i) {
        h ^= shifted(f->model[i], t[i % 3]) ^ (h >> 29);
        h *= kPrime;
    }
    h ^= h >> 29;
    return h ? h : 1;
}

// The sum is made in 64 bits and compared exactly, so it settles hash collisions and does not
// wrap.
bool mesh_model_equal(const MeshFace* prev, const MeshFace* cur, const int32_t t[3]) {
    if (prev->key != cur->key) return false;
    for (int i = 0; i < 9; ++i)
        if (int64_t(cur->model[i]) + t[i % 3] != prev->model[i]) return false;
    return true;
}

// In this table second counts the faces of one model and first is the latest of them. Clearing it
// also resets index, so claim rounds may start from 0 again.
void mesh_model_table_build(MeshMatchRun* run) {
    static const int32_t zero[3] = {0, 0, 0};
    std::fill(run->model, run->model + run->model_size, MeshTableEntry{});
    for (int32_t p = 0; p < run->prev_count; ++p) {
        const MeshFace& f = run->prev[p];
        if (!f.valid || !f.has_model) continue;
        const uint64_t h = mesh_model_hash(&f, zero);
        MeshTableEntry& e = run->model[model_probe(run, h)];
        if (e.key == 0 || mesh_model_equal(&run->prev[e.first], &f, zero)) {
            e.key = h;
            ++e.second;
            e.first = p;
        } else {
            // Another model with the same hash makes the entry ambiguous. Only a second of exactly
            // 1 is accepted later, so neither model can be matched through it.
            e.second = 2;
        }
    }
}

// Gives the slot of the one previous face that equals current face k after the translation, or -1.
// The slot is returned rather than the face because claims are kept there.
int32_t mesh_model_entry(const MeshMatchRun* run, int32_t k, const int32_t t[3]) {
    const uint64_t h = mesh_model_hash(&run->cur[k], t);
    const uint32_t slot = model_probe(run, h);
    const MeshTableEntry& e = run->model[slot];
    if (e.key != h || e.second != 1 || e.flag) return -1;
    return mesh_model_equal(&run->prev[e.first], &run->cur[k], t) ? int32_t(slot) : -1;
}

// Scores a translation by the entries that exactly one claimer reaches. The round g is coded into
// index, so the table need not be cleared between rounds: round 3 writes 8 and 9, while earlier
// rounds left 7 at most. Rounds on one table must therefore use rising g.
int32_t mesh_model_claim(MeshMatchRun* run, const int32_t t[3], int32_t g, MeshClaimers who) {
    int32_t score = 0;
    for (int32_t k = 0; k < run->cur_count; ++k) {
        if (!mesh_claimer(run, k, who)) continue;
        const int32_t slot = mesh_model_entry(run, k, t);
        if (slot < 0) continue;
        MeshTableEntry& e = run->model[slot];
        // Once claimed the entry counts; claimed twice it is contested and counts no more.
        if (e.index < 2 * g + 2) {
            e.index = 2 * g + 2;
            ++score;
        } else if (e.index == 2 * g + 2) {
            // A third claimer finds 2 * g + 3 and meets neither case, so the score is taken back
            // only once.
            e.index = 2 * g + 3;
            --score;
        }
    }
    return score;
}

// Seeds are laid down first, unique keys override them, then translations and alternate keys work
// on the model table. The return value counts the last two steps, not the seeds or key matches.
int32_t mesh_match_faces(const MeshFace* prev, int32_t prev_count, const MeshFace* cur, int32_t cur_count,
                         const int32_t* seed, int32_t* match, int32_t* kind, int32_t translation[3],
                         const int32_t* hint, MeshTableStorage* storage) {
    if (!match || !kind || cur_count < 1) return 0;
    // Done before the remaining checks, so a refused input still leaves both arrays defined, with
    // the seeds in place.
    for (int32_t k = 0; k < cur_count; ++k) {
        // A seed that names no previous face is no seed.
        match[k] = seed && seed[k] >= 0 && seed[k] < prev_count ? seed[k] : -1;
        kind[k] = MESH_KIND_NONE;
    }
    // The limit of 2^24 faces per mesh keeps 2 * (prev_count + cur_count) at 2^26 or less, within
    // the 32-bit table sizes.
    if (!prev || !cur || !storage || !translation || prev_count < 1 || prev_count > (1 << 24) ||
        cur_count > (1 << 24))
        return 0;
    const uint32_t key_size = mesh_pow2(2 * (uint64_t(prev_count) + uint64_t(cur_count)));
    const uint32_t model_size = mesh_pow2(2 * uint64_t(prev_count));
    void* memory = storage->entries;
    // Both tables share one block, the key table in front and the model table behind it.
    if (!mesh_grow(&memory, &storage->capacity, (size_t(key_size) + model_size) * sizeof(MeshTableEntry), 0))
        return 0;
    storage->entries = static_cast<MeshTableEntry*>(memory);
    MeshMatchRun run{prev, prev_count, cur, cur_count, match, kind, storage->entries + key_size, model_size, 0};
    match_unique_keys(&run, storage->entries, key_size);
    mesh_model_table_build(&run);
    const int32_t score = mesh_match_translations(&run, translation);
    int32_t alt = 0;
    // Last, because it rebuilds the model table for alternate keys. A positive score tells it that
    // a translation has been chosen.
    if (hint) mesh_match_alt_keys(&run, translation, hint, score > 0, &alt);
    return score + alt;
}

void mesh_table_storage_free(MeshTableStorage* storage) {
    mesh_free(storage->entries);
    *storage = MeshTableStorage{};
}
}
