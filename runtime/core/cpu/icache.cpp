// The R3000A's 4 KiB direct-mapped instruction cache, one entry per word.
#include <cstdlib>
#include <cstring>

#include "core/cpu/cpu_timing.h"
#include "core/cpu/timing_inline.h"
#include "core/time/sched.h"

namespace {

constexpr uint32_t kEntries = 1024;
// Bit 1 is clear in a word-aligned pc, so a tag carrying this flag can't hit.
constexpr uint32_t kNotLoaded = 2;

struct IcacheState {
    uint32_t record[kEntries];  // as it was when recording began
    uint32_t live[kEntries];    // the live table while a replay runs
    int32_t snapshot;           // 0 idle, 1 recorded, 2 replaying
    bool enabled = true;
};
IcacheState ic;

void invalidate_all() {
    for (uint32_t& e : icache_tags) e = 1;  // matches no word-aligned pc
    ++icache_epoch;
}

// Index of the first of a line's four entries: address 0x1234 is word 0x8D of the table, so its
// line starts at 0x8C.
uint32_t line_base(uint32_t addr) { return ((addr >> 2) & (kEntries - 1)) & ~3u; }

}  // namespace

extern "C" {

uint32_t icache_tags[kEntries];
uint64_t icache_epoch = 1;

void icache_reset(void) {
    invalidate_all();
    ic.snapshot = 0;
    const char* v = std::getenv("PSX_ICACHE");
    ic.enabled = !(v && v[0] == '0');
}

void icache_fetch(cpu_state* cpu, uint32_t pc) {
    // A replay pass leaves tags and cycles alone unless icache_begin_replay has put the recorded
    // table in place.
    if (sched_state.replay_pass && ic.snapshot != 2) return;
    if (!ic.enabled) return;
    const uint32_t index = (pc >> 2) & (kEntries - 1);
    if (icache_tags[index] == pc) return;
    // A miss ends the load overlap, cached or not, so the next instr_step finds register 0 as the
    // one to count down.
    cpu->load_pending[cpu->load_consume_reg] = 0;
    cpu->load_consume_reg = 0;
    if (pc >= 0xA0000000u) {  // uncached segment: every fetch goes to memory
        add_scaled_cycles(4);
        return;
    }
    const uint32_t line = pc & ~0xFu, base = index & ~3u, word = index & 3;
    for (uint32_t i = 0; i < 4; ++i) icache_tags[base + i] = line | (i << 2) | kNotLoaded;
    // The line is filled from the missed word to its end. A miss at 0x80010008 leaves tags
    // 0x80010002, 0x80010006, 0x80010008 and 0x8001000C and charges 3 + 2 cycles; a later jump
    // back to word 0 misses again.
    for (uint32_t i = word; i < 4; ++i) icache_tags[base + i] &= ~kNotLoaded;
    ++icache_epoch;
    add_scaled_cycles(3 + (4 - word));
}

void icache_isolated_store(uint32_t control, uint32_t addr, uint32_t value) {
    if (!ic.enabled || !(control & (1u << 11)) || !(control & 7)) return;
    // A tag-test store writes the line's tag with the valid bits from the value;
    // any other isolated store invalidates the line.
    const uint32_t valid = (control & 4) ? ((value << (8 * (addr & 3))) & 0xF) : 0;
    const uint32_t line = addr & ~0xFu, base = line_base(addr);
    for (uint32_t i = 0; i < 4; ++i)
        icache_tags[base + i] = line | (i << 2) | (((valid >> i) & 1) ? 0 : kNotLoaded);
    ++icache_epoch;
}

int32_t icache_begin_record(void) {
    if (ic.snapshot != 0) return 0;
    std::memcpy(ic.record, icache_tags, sizeof icache_tags);
    ic.snapshot = 1;
    return 1;
}

int32_t icache_begin_replay(void) {
    if (ic.snapshot != 1) return 0;
    // The live table has to be saved before the recorded one overwrites it.
    std::memcpy(ic.live, icache_tags, sizeof icache_tags);
    std::memcpy(icache_tags, ic.record, sizeof icache_tags);
    ++icache_epoch;
    ic.snapshot = 2;
    return 1;
}

int32_t icache_end_replay(void) {
    const int32_t was = ic.snapshot;
    // Ending from the recorded state only drops the recording: the tags stay and the result is 0.
    if (was == 2) std::memcpy(icache_tags, ic.live, sizeof icache_tags);
    ++icache_epoch;
    ic.snapshot = 0;
    return was == 2;
}

int32_t icache_abort_replay(void) {
    // Unlike icache_end_replay, this leaves a recording that is not yet replaying in place.
    if (ic.snapshot != 2) return 0;
    std::memcpy(icache_tags, ic.live, sizeof icache_tags);
    ++icache_epoch;
    ic.snapshot = 0;
    return 1;
}

uint32_t icache_entry(uint32_t pc) { return icache_tags[(pc >> 2) & (kEntries - 1)]; }

void icache_tags_read(uint32_t out[1024]) { std::memcpy(out, icache_tags, sizeof icache_tags); }
void icache_tags_write(const uint32_t in[1024]) {
    std::memcpy(icache_tags, in, sizeof icache_tags);
    ++icache_epoch;
}

}  // extern "C"
