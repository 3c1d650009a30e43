// Night areas are built outside the lock (guest reads and the mesh walk) and kept most
// recently used first; each fetching thread holds the area it fetched last alive.
#include "game/lighting/night_areas.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "game/lighting/level_internal.h"

namespace vantorque::ddgi_level {
namespace {

// Builds vertex lists for the rooms the guest currently lists and hands them out by id.
// build_night_area makes a key from the room records and returns the cached area that matches;
// otherwise read_rooms collects faces and heights, and make_area converts them and has add_walls
// close the open sides. night_area_vertices looks an id up for the calling thread. Nothing is
// built until a first fetch, even of an unknown id, has set the asked flag.
constexpr uint32_t kRoomList = 0x80071A9Cu, kRoomTable = 0x8007A5E4u, kTable = 0x8007162Cu;
constexpr uint32_t kFrameCounter = 0x8005B920u;
constexpr int32_t kLastId = 2147483647;

// Compared member by member, so the entries of rooms that are not listed have to stay zero. It
// covers the record words and pointers, not the mesh bytes behind them.
struct NightAreaKey {
    uint64_t mask[4] = {};
    int32_t records[256][7] = {};
    uint32_t table = 0;
    uint64_t generation = 0;
    bool operator==(const NightAreaKey&) const = default;
};

struct NightArea {
    NightAreaKey key;
    std::vector<NightVertex> vertices;
    int32_t id = 0;
};

struct Areas {
    std::mutex lock;
    std::vector<std::shared_ptr<NightArea>> list;  // most recently used first
    int32_t next_id = 1;
    bool failed = false;
    NightAreaKey failed_key;
    uint32_t failed_frame = 0;
    bool asked = false;
};
Areas& areas() {
    static Areas a;
    return a;
}
// Keeps a returned vertex pointer valid after its area has left the list, until this thread's next
// fetch.
thread_local std::shared_ptr<NightArea> held;

bool in_mask(const uint64_t mask[4], uint32_t n) { return mask[n / 64] >> (n % 64) & 1; }

bool make_key(NightAreaKey& key) {
    const Runtime& rt = runtime();
    uint32_t count;
    if (!room_count(&count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t n = rt.read8(kRoomList + i), r;
        // This limit is 8 bytes lower than the mesh read's because the word at offset 40 is read
        // too, so 44 bytes have to fit.
        if (!room_record(n, 0x801FFFD4u, &r)) return false;
        key.mask[n / 64] |= uint64_t(1) << (n % 64);
        const uint32_t offsets[6] = {16, 20, 24, 28, 32, 40};
        // Slot 0 is the record's address, so a moved record gives a new key even when its words
        // are equal.
        key.records[n][0] = int32_t(r);
        for (int k = 0; k < 6; ++k) key.records[n][k + 1] = int32_t(rt.read32(r + offsets[k]));
    }
    key.table = rt.read32(kTable);
    key.generation = state_load_generation();
    return true;
}

// The one stand-in block of rooms 126 and 127 that the sky must not see.
uint32_t left_out_block(uint32_t n, uint32_t mesh, const int32_t p[3]) {
    if ((n != 126 && n != 127) || p[1] != 0x2F00 || p[2] != 1408) return 0;
    uint32_t k = n == 127;
    if (p[0] != (k ? 12416 : 11840)) return 0;
    // The bytes up to the end of the block in question: room 126 has a first block of 244 bytes
    // (62719 is 0xF4FF) and then one of 568 (145663 is 0x238FF), together 812. Room 127 starts
    // with 252 bytes, hence 820.
    uint32_t need = k ? 820 : 812;
    if (mesh < 0x80000000u || mesh > 0x80200000u - need) return 0;
    const Runtime& rt = runtime();
    if (rt.read32(mesh) != (k ? 64767u : 62719u)) return 0;
    uint32_t block = mesh + 244 + 8 * k;
    // Both header words have to match before the block is left out. The 0 otherwise returned
    // matches no block in read_mesh, whose addresses start at 0x80000000.
    return rt.read32(block) == 145663u && rt.read32(block + 4) == 64u ? block : 0;
}

void add_walls(const NightAreaKey& key, const int32_t heights[256], std::vector<NightVertex>& out) {
    const Runtime& rt = runtime();
    for (uint32_t n = 0; n < 256; ++n) {
        if (!in_mask(key.mask, n)) continue;
        uint32_t entry = rt.read32(rt.read32(kRoomTable + 4 * n) + 20);
        // Entries are 16 bytes long, and the address limit keeps a whole one in RAM. The cap of 64
        // stops a list that has no end marker.
        for (int i = 0; i < 64 && entry >= 0x80000000u && entry <= 0x801FFFF0u; ++i, entry += 16) {
            uint32_t w0 = rt.read32(entry);
            if (w0 == 0xFFFFFFFFu) break;
            uint32_t w1 = rt.read32(entry + 4), w2 = rt.read32(entry + 8);
            uint32_t neighbour = rt.read8(entry + 12);
            // Unlike the all-ones word, this byte ends the list only after its own entry has been
            // used.
            bool last = rt.read8(entry + 14) == 255;
            // A wall goes up only towards a neighbour outside the area; 255 names no neighbour.
            if (neighbour != 255 && !in_mask(key.mask, neighbour)) {
                float x0 = int16_t(w0), z0 = int16_t(w0 >> 16), x1 = int16_t(w1), z1 = int16_t(w1 >> 16);
                // The top is cut to the room's highest point: an entry from 0 to 2000 in a room of
                // height 1608 gives a wall from 0 to 1608.
                int32_t lo = int16_t(w2), top = std::min<int32_t>(int16_t(w2 >> 16), heights[n]);
                if (top > lo) {
                    // Bit 0 of c picks the wall's end and c >= 2 its top, which makes triangles 0,
                    // 1, 2 and 2, 1, 3. The texture coordinates' place takes a vector at right
                    // angles to the wall, not normalised; the corner number and 0xFFFF take those
                    // of palette and page.
                    for (int c : {0, 1, 2, 2, 1, 3}) {
                        NightVertex v = {{c & 1 ? x1 : x0, float(c >= 2 ? top : lo), c & 1 ? z1 : z0},
                                         {z0 - z1, x1 - x0},
                                         {uint16_t(c), 0xFFFF}};
                        out.push_back(v);
                    }
                }
            }
            if (last) break;
        }
    }
}

std::shared_ptr<NightArea> make_area(const NightAreaKey& key, const std::vector<LevelFace>& faces,
                                     const int32_t heights[256]) {
    auto area = std::make_shared<NightArea>();
    area->key = key;
    area->vertices.reserve(faces.size() * 3);
    for (const LevelFace& f : faces) {
        for (int k = 0; k < 3; ++k) {
            // Back from the faces' axes and scale to guest units, which the wall entries use as
            // well: a world y of -12864 becomes 1608.
            area->vertices.push_back({{f.world[k][2] / 8, -f.world[k][1] / 8, -f.world[k][0] / 8},
                                      {float(f.uv[k][0]), float(f.uv[k][1])},
                                      {f.clut, f.page}});
        }
    }
    add_walls(key, heights, area->vertices);
    return area;
}

}  // namespace

bool read_rooms(std::vector<LevelFace>& faces, const uint64_t mask[4], int32_t heights[256]) {
    const Runtime& rt = runtime();
    // A new reader has watching off, so read_mesh records no ranges or materials here.
    LevelReader reader;
    uint32_t count, table;
    if (!room_count(&count) || !material_table(&table)) return false;
    uint64_t work[4] = {mask[0], mask[1], mask[2], mask[3]}, shape = kHashSeed;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t n = rt.read8(kRoomList + i), r;
        if (!in_mask(work, n)) continue;
        // Clearing the bit makes a room that is listed twice count once.
        work[n / 64] &= ~(uint64_t(1) << (n % 64));
        if (!room_record(n, 0x801FFFDCu, &r)) return false;
        uint32_t mesh = rt.read32(r + 16);
        int32_t p[3];
        if (!room_position(r, p)) return false;
        size_t first = faces.size();
        if (mesh != 0 && !read_mesh(reader, mesh, p, table, faces, &shape, left_out_block(n, mesh, p))) return false;
        // The height starts at the room's own position and rises to its highest vertex. World y
        // grows downwards, hence the minus sign below.
        heights[n] = p[2];
        for (size_t f = first; f < faces.size(); ++f) {
            for (int k = 0; k < 3; ++k) heights[n] = std::max(heights[n], int32_t(std::lround(-faces[f].world[k][1] / 8)));
        }
    }
    return true;
}

int32_t build_night_area(int64_t keep) {
    Areas& a = areas();
    {
        std::lock_guard<std::mutex> hold(a.lock);
        if (!a.asked) return 0;
    }
    auto key = std::make_unique<NightAreaKey>();
    if (!make_key(*key)) return 0;
    uint32_t frame = runtime().read32(kFrameCounter);
    {
        std::lock_guard<std::mutex> hold(a.lock);
        auto found = std::find_if(a.list.begin(), a.list.end(), [&](const auto& area) { return area->key == *key; });
        if (found != a.list.end()) {
            std::rotate(a.list.begin(), found, found + 1);
            return a.list.front()->id;
        }
        // The signed difference holds across the counter's wrap: 5 - 0xFFFFFFFB is 10. Only the
        // same key waits out the 60 frames; another one is tried at once.
        if (a.failed && a.failed_key == *key && int32_t(frame - a.failed_frame) < 60) return 0;
    }
    // The patch writes guest RAM: only while the guest is not running elsewhere.
    const Runtime& rt = runtime();
    if (rt.on_guest_thread()) rt.level_patch();
    std::vector<LevelFace> faces;
    std::vector<int32_t> heights(256);
    // Rooms without a single face count as a failure too, so they are not walked again on each
    // call.
    if (!read_rooms(faces, key->mask, heights.data()) || faces.empty()) {
        std::lock_guard<std::mutex> hold(a.lock);
        a.failed = true;
        a.failed_key = *key;
        a.failed_frame = frame;
        return 0;
    }
    std::shared_ptr<NightArea> area = make_area(*key, faces, heights.data());
    std::lock_guard<std::mutex> hold(a.lock);
    area->id = a.next_id;
    // Ids wrap from 2147483647 to 1 because 0 is the answer for no area.
    a.next_id = a.next_id == kLastId ? 1 : a.next_id + 1;
    a.list.insert(a.list.begin(), area);
    while (int64_t(a.list.size()) > keep + 64) a.list.pop_back();
    return area->id;
}

const NightVertex* night_area_vertices(int32_t id, int32_t* count) {
    Areas& a = areas();
    std::shared_ptr<NightArea> found;
    {
        std::lock_guard<std::mutex> hold(a.lock);
        a.asked = true;
        for (const auto& area : a.list) {
            if (area->id == id) found = area;
        }
    }
    // Assigned outside the lock, since dropping the previously held area may free its vertices. An
    // unknown id also drops it.
    held = std::move(found);
    *count = held ? int32_t(held->vertices.size()) : 0;
    return held && !held->vertices.empty() ? held->vertices.data() : nullptr;
}

void reset_night_areas(int32_t next_id) {
    Areas& a = areas();
    std::lock_guard<std::mutex> hold(a.lock);
    // An area that a thread still holds outlives this, so its pointer stays valid.
    a.list.clear();
    a.next_id = next_id;
    a.failed = a.asked = false;
}

}  // namespace vantorque::ddgi_level

// The count is in vertices, not bytes, so a caller has to step through the untyped pointer by the
// size of NightVertex.
extern "C" const void* vantorque_night_area_vertices(int32_t id, int32_t* count) {
    return vantorque::ddgi_level::night_area_vertices(id, count);
}
