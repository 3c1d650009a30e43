// The aspect cone with its hysteresis cache, and the push sites with their log.
#include <cmath>
#include <cstdio>
#include <cstring>
#include "core/bus/mem.h"
#include "gpu/wide/ws_hooks.h"
#include "gpu/wide/ws_internal.h"
#include "gpu/wide/ws_site_records.h"

namespace {

// Decides whether an object the game's own view test rejects should still be drawn in the wide
// picture, and moves pushed coordinates outward at the push sites. run_cone tries successively
// wider view cones, consults a cache of earlier verdicts so objects at the edge do not flicker,
// and lets nearly full queues refuse the outer ones. A result of 0 keeps an object and 1 rejects
// it. The push functions share a mode and a ring log that is read out as JSON.
enum Outcome { kCall, kIdentity, kVanilla, kVisible, kGuard, kHysteresis, kOutside, kQueue };

struct CacheEntry {
    uint32_t site, object, frame;
    uint8_t visible, used;
};

// counts is indexed by Outcome. in_use tells whether the cache may hold entries, so repeated calls
// without a margin do not clear all 512 slots again.
struct ConeState {
    CacheEntry cache[512];
    bool in_use = false;
    uint64_t counts[8] = {};
    uint32_t highwater[3] = {};
} cone;

struct PushEntry {
    uint32_t frame, pc;
    int32_t kind, magnitude, unwidened, final_value, words[5];
};

// seq counts every entry ever added and its low nine bits pick the slot. mode is 0 for no push, -2
// for a push in proportion to the magnitude, any other negative for the extremes, and positive for
// a fixed distance.
struct PushLog {
    PushEntry ring[512];
    uint32_t seq = 0;
    int mode = 0;
    bool logged_by_caller = false;
} push;

void clear_cache() {
    memset(cone.cache, 0, sizeof cone.cache);
    cone.in_use = false;
}

// Looks at eight neighbouring slots for the pair. Without a live match it takes the first stale
// slot, or else the oldest, so a crowded group loses its least recently used entry. A new entry
// starts as not visible.
CacheEntry& entry_for(uint32_t site, uint32_t object) {
    // Unsigned arithmetic: the multiplications wrap instead of overflowing.
    const uint32_t hash = ((site / 4u) * 119u) ^ ((object / 4u) * uint32_t(-79));
    const uint32_t now = ws_frame();
    CacheEntry* free_slot = nullptr;
    CacheEntry* oldest = nullptr;
    for (uint32_t i = 0; i < 8; ++i) {
        CacheEntry& e = cone.cache[(hash + i) & 511u];
        // Unsigned subtraction gives the right age even when the frame counter wraps. Age 120 is
        // still live; at 121 the pair starts afresh and its old visibility is forgotten.
        const bool stale = !e.used || now - e.frame > 120;
        if (!stale && e.site == site && e.object == object) {
            e.frame = now;
            return e;
        }
        if (stale && !free_slot) free_slot = &e;
        if (!oldest || now - e.frame > now - oldest->frame) oldest = &e;
    }
    CacheEntry& e = free_slot ? *free_slot : *oldest;
    e = CacheEntry{site, object, now, 0, 1};
    return e;
}

// Reads the aligned word and shifts the wanted half down: address 0x1002 reads the word at 0x1000
// and takes its upper 16 bits.
int16_t read16(uint32_t addr) { return int16_t(mem_read32_raw(addr & ~3u) >> ((addr & 2) * 8)); }

bool visible(const WsConeSite& s, int32_t x, int32_t z, int32_t y, double h) {
    const WsConeTable& t = ws_sites.cone_table;
    // The threshold is a cosine in 1024ths, so 0 would divide by zero below and 1024 would leave
    // no opening at all.
    if (s.threshold < 1 || s.threshold > 1023 || h < 0) return false;
    const double fx = read16(t.forward_addr + t.forward_offsets[0]);
    const double fz = read16(t.forward_addr + t.forward_offsets[1]);
    const double fy = read16(t.forward_addr + t.forward_offsets[2]);
    const double o = std::hypot(fx, fz);
    // A view straight up or down has no horizontal direction to measure against, and o is a
    // divisor below.
    if (o < 1) return false;
    const double v = (x * fx + z * fz + y * fy) / 4096.0;
    if (v <= 0) return false;
    // Turns the cosine into a tangent times the depth v, the allowed sideways distance. Threshold
    // 512 gives a tangent of about 1.732, so depth 1000 allows 1732.
    const double w = s.threshold / 1024.0, tv = std::sqrt((1 - w * w) / (w * w)) * v;
    if (std::fabs((fy * fx * x - o * o * y + fy * fz * z) / (o * 4096.0)) > tv) return false;
    // Only the horizontal limit grows with h; the vertical test above keeps the unwidened one. An
    // h of 53 widens it by 213 / 160.
    return (h + 160) / 160 * tv >= std::fabs((x * fz - z * fx) / o);
}

bool queue_reject(const WsConeSite& s, uint32_t object) {
    const WsConeTable& t = ws_sites.cone_table;
    if (!s.queue_guard) return false;
    // Without an object no type can be read, so a guarded site rejects it.
    if (object == 0) return true;
    const uint32_t a = object + t.object_type_offset;
    const uint32_t type = (mem_read32_raw(a & ~3u) >> ((a & 3) * 8)) & 0xFF;
    if (type >= 32) return false;
    for (int q = 0; q < 3; ++q) {
        // The first queue whose mask holds this type decides alone; later queues are not
        // consulted.
        if (!(t.queue_type_masks[q] >> type & 1)) continue;
        if (!t.queue_capacities[q] || !t.queue_count_addrs[q]) return false;
        const int64_t floor = int64_t(t.queue_capacities[q]) - t.queue_reserve;
        const int64_t count = uint16_t(read16(t.queue_count_addrs[q]));
        // Rejects once only the reserve is left: capacity 100 with reserve 10 refuses from a count
        // of 90.
        return count >= (floor < 0 ? 0 : floor);
    }
    return false;
}

int run_cone(WsConeSite* site, int unwidened, uint32_t object, int32_t x, int32_t z, int32_t y) {
    auto count = [&](Outcome o) {
        ++cone.counts[o];
        if (site) ++site->outcomes[o];
    };
    count(kCall);
    const int m = ws_margin();
    const int n = m > 0 ? ws_normalised(m) : 0;
    if (n <= 0) {
        count(kIdentity);
        // Drops the remembered visibility, so that it cannot hold an object when the margin comes
        // back.
        if (cone.in_use) clear_cache();
        return unwidened;
    }
    cone.in_use = true;
    const WsConeTable& t = ws_sites.cone_table;
    for (int q = 0; q < 3; ++q) {
        if (!t.queue_count_addrs[q]) continue;
        const uint32_t c = uint16_t(read16(t.queue_count_addrs[q]));
        if (c > cone.highwater[q]) cone.highwater[q] = c;
    }
    CacheEntry& e = entry_for(site ? site->addr : 0, object);
    if (unwidened == 0) {
        count(kVanilla);
        // The game's own test already keeps this object. Remembering that lets hysteresis hold it
        // once it moves outside.
        e.visible = 1;
        return 0;
    }
    // Without a site record there is no threshold to test with, so the game's answer stands.
    if (!site) return unwidened;
    int g = n - ws_normalised(ws_guard_pixels());
    // visible refuses a negative h, so a guard wider than the margin falls back to the unwidened
    // cone.
    if (g < 0) g = 0;
    if (visible(*site, x, z, y, g)) {
        count(kVisible);
        e.visible = 1;
        return 0;
    }
    Outcome kind;
    // With margin 53, guard 8 and hysteresis 8, all normalised, cones 45, 53 and 61 are tried in
    // turn. The last counts only for an object that was visible before.
    if (visible(*site, x, z, y, n)) kind = kGuard;
    else if (e.visible && visible(*site, x, z, y, n + ws_normalised(t.hysteresis_pixels))) kind = kHysteresis;
    else {
        count(kOutside);
        e.visible = 0;
        return 1;
    }
    // Only objects beyond the inner cone get here, so a full queue sheds those at the edge first.
    if (queue_reject(*site, object)) {
        count(kQueue);
        e.visible = 0;
        return 1;
    }
    count(kind);
    e.visible = 1;
    return 0;
}

WsConeSite* find_cone(uint32_t pc, uint32_t word) {
    return const_cast<WsConeSite*>(ws_find_pair(ws_sites.cone, pc, word));
}

}  // namespace

void ws_cone_reset() {
    clear_cache();
    memset(cone.counts, 0, sizeof cone.counts);
    memset(cone.highwater, 0, sizeof cone.highwater);
}

extern "C" {

int ws_aspect_cone(uint32_t site, int unwidened, uint32_t object, int32_t x, int32_t z, int32_t y) {
    WsConeSite* s = nullptr;
    // Drops the top three address bits, so 0x80012344 finds the site stored as 0x00012344.
    const uint32_t a = site & 0x1FFFFFFFu;
    for (int i = 0; i < ws_sites.cone.count && !s; ++i)
        if (ws_sites.cone.item[i].addr == a) s = &ws_sites.cone.item[i];
    return run_cone(s, unwidened, object, x, z, y);
}

int ws_aspect_cone_site(const uint32_t* regs, uint32_t pc, uint32_t word, int unwidened, int* result) {
    WsConeSite* s = find_cone(pc, word);
    // The coordinates are the signed low halves of their registers. On a return of 0 the result is
    // not written.
    if (!s || !regs) return 0;
    *result = run_cone(s, unwidened, regs[s->object_reg], int16_t(regs[s->x_reg]), int16_t(regs[s->z_reg]),
                       int16_t(regs[s->y_reg]));
    return 1;
}

void ws_set_push_mode(int on) { push.mode = on ? -2 : 0; }
void ws_set_push_value(int p) { push.mode = p; }
int ws_push_mode(void) { return push.mode; }
void ws_push_logged_by_caller(void) { push.logged_by_caller = true; }

void ws_push_log_add(uint32_t pc, int kind, int32_t magnitude, int32_t unwidened, int32_t final_value,
                     const int32_t game_words[5]) {
    PushEntry& e = push.ring[push.seq++ & 511u];
    e = PushEntry{ws_frame(), pc, kind, magnitude, unwidened, final_value, {}};
    if (game_words) memcpy(e.words, game_words, sizeof e.words);
}

int32_t ws_push_add_site(int32_t v, int right, int32_t magnitude) {
    const bool by_caller = push.logged_by_caller;
    // Cleared before the early return below, so the flag covers this one push and cannot silence a
    // later one.
    push.logged_by_caller = false;
    if (!ws_sites.auto_backdrop || ws_mode() != 2 || ws_frame_is_2d(0)) return v;
    const int p = push.mode, m = ws_margin();
    int64_t r = v;
    if (p == -2) {
        const int w = ws_display_width();
        int64_t e = 0;
        // The negation is done in 64 bits, but INT32_MIN is still treated like zero and pushes
        // nothing.
        if (magnitude != 0 && magnitude != INT32_MIN && m > 0 && w > 0) {
            const int64_t mag = magnitude < 0 ? -int64_t(magnitude) : magnitude;
            // Rounds the push up: margin 53, magnitude 100 and width 320 give (5300 + 319) / 320 =
            // 17.
            e = (int64_t(m) * mag + w - 1) / w;
            if (e > 0x3FFF) e = 0x3FFF;
        }
        r = right ? r + e : r - e;
        r = r < 0 ? 0 : (r > 0x7FFF ? 0x7FFF : r);
    } else if (p < 0) {
        r = right ? 0x7FFF : 0;
    } else if (p > 0) {
        r = right ? r + p : r - p;
    }
    const int32_t out = int32_t(r);
    if (!by_caller) ws_push_log_add(0, right ? 2 : 1, magnitude, v, out, nullptr);
    return out;
}

// Writes a run of JSON members without enclosing braces and returns its length, or 0 when even the
// opening part does not fit.
int ws_push_log_json(char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    const uint32_t n = push.seq < 512 ? push.seq : 512;
    int len = snprintf(buffer, size, "\"seq\":%u,\"n\":%d,\"ents\":[", push.seq, int(n));
    if (len < 0 || size_t(len) >= size) return 0;
    // Requiring 200 free bytes leaves room for the longest entry and the closing bracket. A small
    // buffer ends early, so fewer entries than n may follow.
    for (uint32_t i = 0; i < n && size - size_t(len) >= 200; ++i) {
        // Starts at the oldest entry still held, so the output runs in the order of logging.
        const PushEntry& e = push.ring[(push.seq - n + i) & 511u];
        len += snprintf(buffer + len, size - size_t(len),
                        "%s{\"f\":%u,\"pc\":\"%08x\",\"k\":%d,\"wc\":%d,\"o\":%d,\"fin\":%d,\"ext\":%d,\"cam\":%d,"
                        "\"cnt\":%d,\"base\":\"%08x\",\"dl\":\"%08x\"}",
                        i ? "," : "", e.frame, e.pc, e.kind, e.magnitude, e.unwidened, e.final_value, e.words[0],
                        e.words[1], e.words[2], uint32_t(e.words[3]), uint32_t(e.words[4]));
    }
    if (size - size_t(len) >= 2) {
        buffer[len++] = ']';
        buffer[len] = 0;
    }
    return len;
}


void ws_hook_counters(WidescreenStatus* st) {
    auto& c = st->aspect_cone;
    c.calls = cone.counts[kCall];
    c.identity_43 = cone.counts[kIdentity];
    c.vanilla_keep = cone.counts[kVanilla];
    c.visible_keep = cone.counts[kVisible];
    c.guard_keep = cone.counts[kGuard];
    c.hysteresis_keep = cone.counts[kHysteresis];
    c.outside_reject = cone.counts[kOutside];
    c.queue_reject = cone.counts[kQueue];
    for (int q = 0; q < 3; ++q) c.queue_highwater[q] = cone.highwater[q];
    ws_angle_counters(st);
}

}  // extern "C"
