// The fade cache: the fade value of each GPU packet the fog sites and the room-objects
// registration tagged, keyed by the packet header's RAM offset, with a filter of 4096 bits
// that answers most misses without the lock.
#include <algorithm>
#include <cmath>

#include "core/bus/mem.h"
#include "game/far/far_internal.h"
#include "game/far/far_rendering.h"
#include "gpu/meta/gpu_meta.h"

namespace vantorque::far_rendering {
namespace {

// Keeps fade values between the code that tags packets and the renderer that draws them. Writers
// store entries under the packet's key with the lock held; packet_fade later looks a packet up by
// key and uses the hash of its words to tell whether the memory still holds the same packet.
// Entries go when they age, when the packet cursor moves back over them or when the hash differs.
// The filter may claim a key that is gone, which costs only a lock and a search.
constexpr uint32_t kVistaBase = 4096;

// The product wraps at 32 bits and its top 12 are kept, giving 0 to 4095. Bit 100 is then bit 36
// of filter word 1.
uint32_t filter_bit(uint32_t key) { return (key * 0x9E3779B1u) >> 20; }

bool filter_has(uint32_t key) {
    const uint32_t bit = filter_bit(key);
    return (filter()[bit >> 6].load(std::memory_order_relaxed) >> (bit & 63)) & 1;
}

// The GPU's own hash of a packet's words, over the guest's copy of them (at most 12).
uint32_t packet_hash(const screens::Memory& m, uint32_t at, uint32_t count) {
    uint32_t words[12];
    for (uint32_t i = 0; i < count; ++i) words[i] = m.read32(at + 4 * i);
    return gpu_fnv1a_words(words, int(count));
}

// A textured polygon's word count after its header: shaded = bit 0x10, quad = bit 0x08.
uint32_t polygon_words(uint32_t command) {
    const bool shaded = command & 0x10, quad = command & 0x08;
    // The count includes the command word: a flat triangle is 1 + 3 * 2 = 7, a shaded quad 4 * 3 =
    // 12. The 12 is also the size of the buffer in packet_hash.
    return shaded ? (quad ? 12 : 9) : (quad ? 9 : 7);
}

}  // namespace

uint32_t cache_key(uint32_t address) { return mem_dma_word_offset(address); }

void set_filter_bit(uint32_t key) {
    const uint32_t bit = filter_bit(key);
    filter()[bit >> 6].fetch_or(uint64_t(1) << (bit & 63), std::memory_order_relaxed);
}

void store_entry(uint32_t key, const CacheEntry& entry) {
    set_filter_bit(key);
    state().cache.insert_or_assign(key, entry);
}

// Several keys can share a bit, so one cannot be cleared for a single removed key; the filter is
// made again from what is left.
void rebuild_cache_filter() {
    for (auto& word : filter()) word.store(0, std::memory_order_relaxed);
    for (const auto& kv : state().cache) set_filter_bit(kv.first);
}

void empty_cache() {
    auto& cache = state().cache;
    cache = {};
    cache.max_load_factor(1.0f);
    cache.rehash(8);
    rebuild_cache_filter();
}

// An entry lives for the frame that stored it and the next.
void age_cache() {
    const uint32_t now = ++state().generation;
    // An entry of generation 5 stays when now is 6 and goes when it is 7. The sum is 64-bit so
    // that it cannot wrap to 0.
    if (drop_entries([&](const CacheEntry& e, uint32_t) { return uint64_t(e.generation) + 1 < now; }))
        rebuild_cache_filter();
}

int packet_fade(uint32_t key, uint32_t hash) {
    if (!filter_has(key)) return -1;
    std::lock_guard<std::mutex> hold(lock());
    auto& cache = state().cache;
    const auto it = cache.find(key);
    if (it == cache.end()) return -1;
    CacheEntry& e = it->second;
    // An entry stored without a hash takes that of the first packet looked up under its key; from
    // then on the hash must agree.
    if (!e.stamped) {
        e.stamped = true;
        e.hash = hash;
        return e.value;
    }
    if (e.hash == hash) return e.value;
    // The game reused the memory for another packet.
    cache.erase(it);
    // Stale filter bits are left in place until the cache is empty, which spares a rebuild on each
    // erased entry.
    if (cache.empty()) rebuild_cache_filter();
    return -1;
}

// The fade amount is cut into 12 steps of 64, 0 to 11, and out gets the difference: amounts 130
// and 700 are steps 2 and 10, giving 8. On false, out is not written.
bool relink_fade(uint32_t list, int from, int to, int* out) {
    std::lock_guard<std::mutex> hold(lock());
    State& s = state();
    if (!out || list == 0 || list != s.room_objects || !s.band.on) return false;
    const auto step = [&](int x) { return std::clamp(fade_amount_locked(x - s.band.start), 0, kFadeLength - 1) / 64; };
    *out = step(to) - step(from);
    if (s.band.smooth) {
        const auto it = s.cache.find(cache_key(list));
        if (it != s.cache.end())
            it->second.value = 4 * std::clamp(fade_amount_locked(to - s.band.start), 0, kFadeLength);
    }
    return true;
}

void distances_for_renderer(int* far, int* fog) {
    if (!far || !fog) return;
    const screens::Memory m = screens::memory();
    const DistancePatch& p = state().patch;
    const uint32_t word = m.read32(kFarWord);
    *far = p.patched && word == uint32_t(p.written_far) ? p.fade_end : int32_t(word);
    *fog = int32_t(m.read32(kFogWord));
}

void fade_band(int* start, int* length, int* shape) {
    if (!start || !length || !shape) return;
    std::lock_guard<std::mutex> hold(lock());
    const FadeBand& b = state().band;
    if (!b.on || !b.smooth) {
        *start = int32_t(screens::memory().read32(kFogWord));
        *length = kFadeLength;
        *shape = 1;
        return;
    }
    *start = b.start, *length = b.length, *shape = b.shape;
}

// The offset is tested against the area first, so area - (a - p) cannot wrap. The end is then held
// to the end of RAM or of the mod window in 64 bits, since an area may start close to either. The
// caller holds the lock.
bool packet_span_ok(uint32_t a, uint32_t size) {
    const uint32_t p = state().frame.packet_area;
    if (a < p || a % 4 != 0) return false;
    const uint32_t area = in_ram(p, 1) ? 0x11000u : in_mod_window(p) ? 0x400000u : 0;
    if (a - p >= area || size > area - (a - p)) return false;
    const uint64_t end = uint64_t(a) + size;
    return end <= 0x80200000ull || (in_mod_window(a) && end <= 0x81000000ull);
}

// Packets from the cursor on are about to be overwritten, so their entries go. registration_end
// remembers how far packets were registered, and a cursor at or past it has nothing to drop.
void drop_cache_from(uint32_t a) {
    State& s = state();
    if (a >= s.registration_end || (!in_ram(a, 1) && !in_mod_window(a))) return;
    const uint32_t from = cache_key(a), area = s.frame.packet_area;
    if (drop_entries([&](const CacheEntry& e, uint32_t key) { return e.area == area && key >= from; }))
        rebuild_cache_filter();
    s.registration_end = a;
}

void register_object_packets(uint32_t a) {
    State& s = state();
    uint32_t b = s.vista_cursor;
    // Cleared before the checks, so a refused span is not tried again with a later cursor.
    s.vista_cursor = 0;
    if (b == 0 || b >= a || !packet_span_ok(b, a - b)) return;
    s.registration_end = a;
    const screens::Memory m = screens::memory();
    // Stored below on top of kVistaBase. relink_fade writes at most 4 * 768 = 3072, under 4096, so
    // a nonnegative d keeps the two kinds of value apart.
    const int d = int(std::lround(std::min(s.frame.vista_reach, 256) * s.frame.vista_factor));
    while (a - b > 7) {
        const uint32_t n = m.read32(b) >> 24;
        // A packet takes n + 1 words. With 40 bytes left, 10 words, n may be at most 9; a larger n
        // or 0 ends the walk, as the next header could not be found.
        if (n == 0 || n >= (a - b) / 4) break;
        const uint32_t c = m.read32(b + 4) >> 24;
        // The mask admits GPU polygon commands that are textured and not semi-transparent, such as
        // 0x2C or 0x3C. The length must fit that one polygon exactly, so a packet carrying more
        // commands is passed over.
        if ((c & 0xE6) == 0x24 && n == polygon_words(c))
            store_entry(cache_key(b),
                        {s.generation, int32_t(kVistaBase) + d, true, packet_hash(m, b + 4, n), s.frame.packet_area});
        b += 4 * n + 4;
    }
}

}  // namespace vantorque::far_rendering

extern "C" int32_t vantorque_far_prim_id(uint32_t key, uint32_t hash) {
    return vantorque::far_rendering::packet_fade(key, hash);
}
