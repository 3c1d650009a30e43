// The level read: every 30th lit frame a quick check of the watched guest bytes, else a
// full walk of the rooms; a change of shape, faces or materials is submitted.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/lighting/level_internal.h"

namespace vantorque::ddgi_level {
namespace {

// Keeps the submitted faces in step with the guest's level. read_level counts frames and calls
// read_now, which reuses the last full walk while its watched bytes still match and then only
// refreshes materials; otherwise full_read rebuilds faces, hashes and watches. submit compares the
// combined hash with the last accepted one and passes the faces on. The steps share one static
// State, whose reader and face list have to stay a matching pair.
constexpr uint32_t kRoomCount = 0x800715A0u, kTable = 0x8007162Cu, kRoomList = 0x80071A9Cu;
constexpr uint32_t kRoomTable = 0x8007A5E4u, kRoomBytes = 0x80075E9Cu;
constexpr int32_t kPositionLimit = 16777215;

struct Submitted {
    uint64_t generation = 0, faces = 0, materials = 0, shape = 0, combined = 0;
};

struct State {
    LevelReader reader;
    std::vector<LevelFace> faces;
    Submitted submitted;
    // Starts at the threshold, so the first lit frame reads at once instead of 30 frames later.
    int counter = 30;
    bool failure_told = false;
    uint64_t loads = 0;
};
State& state() {
    static State s;
    return s;
}

bool full_read(LevelReader& r, std::vector<LevelFace>& faces, uint64_t* shape) {
    r.watches.clear();
    r.snapshot.clear();
    r.used.clear();
    std::fill(r.used_bits.begin(), r.used_bits.end(), 0);
    // A new generation marks a rebuilt face list, which keeps submit from calling the change
    // materials-only.
    ++r.generation;
    faces.clear();
    r.placeholders = 0;
    r.faces_hash = r.materials_hash = kHashSeed;
    // Without direct RAM there is nothing to compare against later, so no ranges are kept and the
    // next read is a full walk again.
    r.watching = r.ram != nullptr;
    uint32_t count, table;
    if (!room_count(&count) || !material_table(&table)) return false;
    if (r.watching) {
        r.rooms = count;
        r.table = table;
        watch(r, kRoomBytes, count);
    }
    const Runtime& rt = runtime();
    *shape = hash_step(kHashSeed, count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t room = rt.read8(kRoomList + i), record;
        // The limit keeps 36 bytes of the record inside RAM: the last position word sits at record
        // + 32.
        if (!room_record(room, 0x801FFFDCu, &record)) return false;
        watch(r, kRoomTable + 4 * room, 4);
        // Bytes 16 to 35 take in the mesh pointer and the three position words at 24, 28 and 32.
        watch(r, record + 16, 20);
        uint32_t mesh = rt.read32(record + 16);
        int32_t p[3];
        if (!room_position(record, p)) return false;
        *shape = hash_step(*shape, mesh);
        for (int32_t v : p) *shape = hash_step(*shape, uint32_t(v));
        if (mesh != 0 && !read_mesh(r, mesh, p, table, faces, shape, 0)) return false;
    }
    // Still watching here means that each range fitted the snapshot. If one did not, the whole
    // list is dropped, since a partial one would miss changes.
    if (r.watching) {
        r.shape = *shape;
        r.watching = false;
    } else {
        r.watches.clear();
    }
    return true;
}

bool unchanged(const LevelReader& r) {
    for (const Watch& w : r.watches) {
        // Watches store an offset rather than a pointer because the snapshot moves in memory as it
        // grows.
        if (std::memcmp(r.ram + (w.address & 0x1FFFFFu), &r.snapshot[w.offset], w.length) != 0) return false;
    }
    return true;
}

// Re-reads the used materials; a changed one rewrites its quads' faces in place.
void refresh_materials(LevelReader& r, std::vector<LevelFace>& faces) {
    const Runtime& rt = runtime();
    bool changed[1024] = {}, any = false;
    for (uint32_t m = 0; m < 1024; ++m) {
        if (!(r.used_bits[m / 64] >> (m % 64) & 1)) continue;
        uint32_t a = rt.read32(r.table + 8 * m), b = rt.read32(r.table + 8 * m + 4);
        if (a == r.last_a[m] && b == r.last_b[m]) continue;
        r.last_a[m] = a;
        r.last_b[m] = b;
        changed[m] = any = true;
    }
    if (!any) return;
    // The hash is rebuilt over all quads in read order, the way read_quads does it, so it equals
    // what a full walk would give for the same words.
    r.materials_hash = kHashSeed;
    for (size_t j = 0; j < r.used.size(); ++j) {
        uint32_t m = r.used[j];
        r.materials_hash = hash_step(hash_step(r.materials_hash, r.last_a[m]), r.last_b[m]);
        if (changed[m] && 2 * j + 1 < faces.size()) set_material(&faces[2 * j], r.last_a[m], r.last_b[m]);
    }
}

bool read_now(State& s, uint64_t* shape) {
    LevelReader& r = s.reader;
    r.ram = runtime().ram_direct();
    uint32_t count, table;
    // An empty watch list forces the full walk; failed reads and state loads clear the list for
    // that purpose.
    if (r.ram && !r.watches.empty() && room_count(&count) && material_table(&table) && count == r.rooms &&
        table == r.table && unchanged(r)) {
        *shape = r.shape;
        refresh_materials(r, s.faces);
        return true;
    }
    if (full_read(r, s.faces, shape)) return true;
    // The face list may be half built now. With no watches left, the next read cannot take it for
    // a finished one.
    r.watches.clear();
    return false;
}

void submit(State& s, uint64_t shape) {
    const LevelReader& r = s.reader;
    uint64_t combined = r.materials_hash * 131 ^ r.faces_hash * 31 ^ shape;
    Submitted& last = s.submitted;
    if (combined == last.combined) return;
    if (std::getenv("PSX_DDGI")) {
        std::fprintf(stderr, "vantorque: level read changed: shape %d faces %d materials %d\n", shape != last.shape,
                     r.faces_hash != last.faces, r.materials_hash != last.materials);
    }
    // With an equal generation only refresh_materials has touched the faces since the last
    // accepted submit, so their corners are the same. A combined hash of 0 means nothing counts as
    // submitted, and the faces go out whole.
    int materials_only = last.combined != 0 && last.generation == r.generation;
    // A refused submit leaves the record as it was, so the next read offers the faces again.
    if (!runtime().submit(s.faces.data(), int(s.faces.size()), materials_only)) return;
    last = {r.generation, r.faces_hash, r.materials_hash, shape, combined};
}

}  // namespace

bool room_count(uint32_t* count) {
    *count = runtime().read32(kRoomCount);
    return *count >= 1 && *count <= 256;
}

bool material_table(uint32_t* table) {
    *table = runtime().read32(kTable);
    // The upper limit leaves room for just one 8-byte record; read_quads checks the address of
    // each record it uses.
    return *table >= 0x80000000u && *table <= 0x801FFFF8u;
}

bool room_record(uint32_t room, uint32_t limit, uint32_t* record) {
    *record = runtime().read32(kRoomTable + 4 * room);
    return *record >= 0x80000000u && *record <= limit;
}

bool room_position(uint32_t record, int32_t position[3]) {
    for (int k = 0; k < 3; ++k) {
        position[k] = int32_t(runtime().read32(record + 24 + 4 * k));
        if (position[k] < -kPositionLimit || position[k] > kPositionLimit) return false;
    }
    return true;
}

void read_level() {
    State& s = state();
    if (!runtime().lighting_on()) {
        s.counter = 30;
        // Forgetting the hash makes the first read after lighting comes back submit even an
        // unchanged level.
        s.submitted.combined = 0;
        return;
    }
    if (++s.counter < 30) return;
    s.counter = 0;
    // The patch writes guest RAM, so it comes before the read; run afterwards, its writes could
    // differ from the snapshot and cost another full walk.
    runtime().level_patch();
    auto start = std::chrono::steady_clock::now();
    uint64_t shape = 0;
    if (!read_now(s, &shape)) {
        if (!s.failure_told) {
            s.failure_told = true;
            std::fputs("vantorque: the level's meshes did not read whole, the lighting keeps the faces it had\n", stderr);
        }
        return;
    }
    if (std::getenv("PSX_DDGI")) {
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::fprintf(stderr, "vantorque: level read in %.2f ms, %zu faces, %d stand-in blocks left out\n", ms,
                     s.faces.size(), s.reader.placeholders);
    }
    submit(s, shape);
}

void note_state_loaded() {
    // The count is also part of the night areas' key, so areas built before the load no longer
    // match.
    ++state().loads;
    state().reader.watches.clear();
}

uint64_t state_load_generation() { return state().loads; }

void reset_for_tests() { state() = State(); }

}  // namespace vantorque::ddgi_level
