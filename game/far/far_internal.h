// Far rendering's state behind its one lock, shared by its files. The operations here
// assume the lock is held.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "game/far/portal_walk.h"
#include "game/screens/guest.h"

namespace vantorque::far_rendering {

constexpr uint32_t kFarWord = 0x800715ECu, kFogWord = 0x800715E0u, kPacketCursor = 0x800714DCu;
constexpr int kFadeLength = 768, kDistanceCap = 3688, kSmoothLimit = 3432, kSmoothMargin = 512;

inline bool in_ram(uint32_t a, uint32_t room) { return a >= 0x80000000u && a <= 0x80200000u - room; }
inline bool in_mod_window(uint32_t a) { return a >= 0x80800000u && a <= 0x80FFFFFFu; }

struct DistancePatch {
    bool patched = false;
    int32_t game_far = 0, game_fog = 0, written_far = 0, written_fog = 0, fade_end = 0;
};

struct FadeBand {
    bool on = false, smooth = false;
    int start = 0, length = kFadeLength, shape = 1;
};

enum Phase : uint8_t { kPhase1 = 1, kPhase2 = 2, kPhase3 = 4 };
struct Frame {
    bool active = false, pending = false, portal_reach = false, reapply = false, list_valid = false;
    uint8_t phases = 0;
    uint32_t packet_area = 0;
    int vista_reach = 0;
    double vista_factor = 0.0;
};

// A guest word (or byte) to put back: the game's value, and the one written in its place.
struct SavedWord {
    uint32_t address, game, written;
};
struct RestoreList {
    std::vector<SavedWord> words;
    size_t limit;
    bool bytes;
};

struct CacheEntry {
    uint32_t generation;
    int32_t value;
    bool stamped;
    uint32_t hash, area;
};
// The map hashes its key's four bytes with 64-bit FNV-1a.
struct KeyHash {
    size_t operator()(uint32_t key) const {
        uint64_t h = 0xCBF29CE484222325ull;
        for (int b = 0; b < 4; ++b) h = (h ^ ((key >> (8 * b)) & 0xFF)) * 0x100000001B3ull;
        return size_t(h);
    }
};

struct State {
    int step = 0, fog_shape = 1;
    Frame frame;
    DistancePatch patch;
    FadeBand band;
    RestoreList sector_words{{}, 256, false}, sector_marks{{}, 256, true}, object_words{{}, 1024, false},
        single_mark{{}, 1, true};
    std::unordered_map<uint32_t, CacheEntry, KeyHash> cache;
    uint32_t generation = 0;
    uint32_t room_objects = 0;  // the room-object list the fog site last took from s5
    uint32_t registration_end = 0, vista_cursor = 0;
    bool vista_open = false;
    int32_t vista_far = 0;  // the far distance the open raise puts back
    // The portal walk, its depth cut flags and the sector list's swap record.
    WalkRecord walk{};
    uint8_t cut[kMaxDepth + 1] = {};
    SwapRecord swap;
};
State& state();
std::mutex& lock();
// The filter is read without the lock.
std::array<std::atomic<uint64_t>, 64>& filter();

bool shadow_pass();
bool smooth_fade_active();
void end_frame_locked(const screens::Memory& m);
void finish_frame_locked(const screens::Memory& m);
void restore_all(const screens::Memory& m);
bool abort_in_shadow(const screens::Memory& m);
void set_fade_band(int f, int t, int u);
bool extend(int step, int e, int f, int* t, int* u);
void write_distances(const screens::Memory& m, int e, int f, int t, int u);
void restore_distances(const screens::Memory& m);
void restore_list(const screens::Memory& m, RestoreList& list);
// Remembers the word (or byte) at a and writes v there; false when the list is full.
bool save_and_write(const screens::Memory& m, RestoreList& list, uint32_t a, uint32_t v);
// The sector sites (the lock held): the list's restore, and the forgetting of a load.
void restore_sector_list(const screens::Memory& m);
void forget_sector_work();
// The frame is active with portal reach and the render arena on.
bool portal_work_on();
int fade_amount_locked(int x);

// The fade cache.
uint32_t cache_key(uint32_t address);
void set_filter_bit(uint32_t key);
void store_entry(uint32_t key, const CacheEntry& entry);
void empty_cache();
void rebuild_cache_filter();
void age_cache();
// Drops the entries the test picks; true when any went.
template <typename Pick>
bool drop_entries(Pick pick) {
    auto& cache = state().cache;
    const size_t before = cache.size();
    std::erase_if(cache, [&](const auto& kv) { return pick(kv.second, kv.first); });
    return cache.size() != before;
}

}  // namespace vantorque::far_rendering
