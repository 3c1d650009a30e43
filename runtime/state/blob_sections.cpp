// The sections of the blob: what each holds, how it is accepted and applied. The device
// sections go to their owners; the CPU, interrupt, timer, cycle, VRAM and resume
// sections are built here.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/bus/code_pages.h"
#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/bus/mem_mod.h"
#include "core/cpu/cpu_timing.h"
#include "core/dispatch/site_tables.h"
#include "core/time/sched.h"
#include "core/time/timers.h"
#include "core/time/vblank.h"
#include "devices/cdrom/cdrom.h"
#include "devices/dma/dma.h"
#include "devices/gte/gte.h"
#include "devices/mdec/mdec.h"
#include "devices/sio/sio_diag.h"
#include "devices/spu/spu.h"
#include "gpu/gpu_save_state.h"
#include "state/blob_internal.h"

namespace savestate_detail {
namespace {

constexpr uint32_t kIcacheWords = 1024;
constexpr uint32_t kSpuLargest = 6480;

bool always() { return true; }
bool mod_memory_present() { return mem_mod_state_size() > 0; }
// A divisor of 1 leaves section 19 out of the blob, and the loader doesn't require it.
bool cycle_scale_present() { return sched_cycle_divisor() != 1; }

// These templates turn a constant into a plain function, so sections of fixed size fit the same
// function pointers in the table as those whose size is asked from an owner.
template <uint32_t N>
uint32_t fixed() { return N; }
template <uint32_t N>
uint64_t fixed_max() { return N; }
template <uint32_t N>
bool exactly(const uint8_t*, uint32_t size) { return size == N; }

// GTE data register 31 (LZCR) follows from register 30 (LZCS).
uint32_t leading_bits(uint32_t lzcs) {
    if (lzcs == 0 || lzcs == 0xFFFFFFFFu) return 32;
    const uint32_t v = (lzcs & 0x80000000u) ? ~lzcs : lzcs;
    return uint32_t(__builtin_clz(v));
}

// 1: CPU context.
bool cpu_fill(uint8_t* out, const cpu_state* cpu, bool) {
    uint32_t w[kCpuWords];
    std::memcpy(w, cpu->r, 32 * 4);
    w[32] = cpu->pc;
    w[33] = cpu->hi;
    w[34] = cpu->lo;
    std::memcpy(w + 35, cpu->cop0, 32 * 4);
    std::memcpy(w + 67, cpu->gte_data, 32 * 4);
    // Has to follow the copy of the data registers, since it replaces word 98 from that copy with
    // the value computed from register 30.
    w[67 + 31] = leading_bits(cpu->gte_data[30]);
    std::memcpy(w + 99, cpu->gte_ctrl, 32 * 4);
    for (uint32_t i = 0; i < kCpuWords; ++i) put_le32(out + 4 * i, w[i]);
    return true;
}
bool cpu_apply(const uint8_t* p, uint32_t, cpu_state* cpu) {
    uint32_t w[kCpuWords];
    for (uint32_t i = 0; i < kCpuWords; ++i) w[i] = get_le32(p + 4 * i);
    std::memcpy(cpu->r, w, 32 * 4);
    cpu->pc = w[32];
    cpu->hi = w[33];
    cpu->lo = w[34];
    std::memcpy(cpu->cop0, w + 35, 32 * 4);
    std::memcpy(cpu->gte_data, w + 67, 32 * 4);
    std::memcpy(cpu->gte_ctrl, w + 99, 32 * 4);
    // Called last, when both GTE register sets are in place.
    gte_after_state_load(cpu);
    return true;
}

// 2, 3, 10: memories copied as they are.
uint32_t ram_size() { return mem_ram_size(); }
uint64_t ram_max() { return mem_ram_size(); }
// The size must equal the RAM configured now, so a RAM image of the other size is refused, not cut
// or padded.
bool ram_accept(const uint8_t*, uint32_t size) { return size == mem_ram_size(); }
bool ram_fill(uint8_t* out, const cpu_state*, bool) { return std::memcpy(out, mem_ram(), mem_ram_size()), true; }
bool ram_apply(const uint8_t* p, uint32_t size, cpu_state*) {
    std::memcpy(mem_ram(), p, size);
    // The copy goes straight into the RAM array, past the normal write path, so the memory code
    // has to be told that the whole range changed.
    mem_note_ram_rewritten(0, size);
    return true;
}
bool scratch_fill(uint8_t* out, const cpu_state*, bool) {
    return std::memcpy(out, mem_scratchpad(), MEM_SCRATCHPAD_SIZE), true;
}
bool scratch_apply(const uint8_t* p, uint32_t, cpu_state*) {
    return std::memcpy(mem_scratchpad(), p, MEM_SCRATCHPAD_SIZE), true;
}
uint32_t spu_ram_bytes() { return spu_ram_size(); }
uint64_t spu_ram_max() { return spu_ram_size(); }
bool spu_ram_accept(const uint8_t* p, uint32_t size) { return spu_ram_state_check(p, size); }
bool spu_ram_fill(uint8_t* out, const cpu_state*, bool) { return std::memcpy(out, spu_ram(), spu_ram_size()), true; }
bool spu_ram_apply(const uint8_t* p, uint32_t size, cpu_state*) { return std::memcpy(spu_ram(), p, size), true; }

// 17: the mod memory areas.
uint32_t mod_size() { return mem_mod_state_size(); }
// The limit covers both areas together whatever is in use now. It only bounds the inflate;
// mod_accept decides whether the content fits.
uint64_t mod_max() { return 16ull + MEM_MOD_A_SIZE + MEM_MOD_B_SIZE; }
// The record header already carries mem_mod_state_size(), so a save that wrote a different number
// of bytes fails the capture.
bool mod_fill(uint8_t* out, const cpu_state*, bool) { return mod_memory_save(out) == mem_mod_state_size(); }
bool mod_accept(const uint8_t* p, uint32_t size) { return mod_memory_state_valid(p, size); }
bool mod_apply(const uint8_t* p, uint32_t size, cpu_state*) { return mod_memory_load(p, size); }

// 4: I_STAT, I_MASK and the position inside the frame (absent in 8-byte sections).
bool irq_fill(uint8_t* out, const cpu_state*, bool) {
    put_le32(out, irq_stat());
    put_le32(out + 4, irq_mask());
    put_le32(out + 8, timers_frame_position());
    return true;
}
// The writer makes 12 bytes. The 8-byte form holds just the two registers, and irq_apply then sets
// the frame position to 0 without reading past the payload.
bool irq_accept(const uint8_t*, uint32_t size) { return size == 8 || size == 12; }
bool irq_apply(const uint8_t* p, uint32_t size, cpu_state*) {
    irq_restore_registers(get_le32(p), get_le32(p + 4));
    timers_set_frame_position(size == 12 ? get_le32(p + 8) : 0);
    return true;
}

// 5: the root counters in the order of timers_saved.
bool timers_fill(uint8_t* out, const cpu_state*, bool) {
    timers_saved t{};
    timers_snapshot(&t);
    uint8_t* q = out;
    for (uint16_t v : t.counter) q[0] = uint8_t(v), q[1] = uint8_t(v >> 8), q += 2;
    for (uint32_t v : t.mode) put_le32(q, v), q += 4;
    for (uint16_t v : t.target) q[0] = uint8_t(v), q[1] = uint8_t(v >> 8), q += 2;
    for (uint32_t v : t.toggle) put_le32(q, v), q += 4;
    for (uint32_t v : t.remainder) put_le32(q, v), q += 4;
    return true;
}
// Reads the groups in the same order as timers_fill. The pointer moves on with each value, so
// swapping two loops would shift everything after them.
bool timers_apply(const uint8_t* p, uint32_t, cpu_state*) {
    timers_saved t{};
    for (uint16_t& v : t.counter) v = uint16_t(p[0] | p[1] << 8), p += 2;
    for (uint32_t& v : t.mode) v = get_le32(p), p += 4;
    for (uint16_t& v : t.target) v = uint16_t(p[0] | p[1] << 8), p += 2;
    for (uint32_t& v : t.toggle) v = get_le32(p), p += 4;
    for (uint32_t& v : t.remainder) v = get_le32(p), p += 4;
    timers_restore(&t);
    return true;
}

// 6: the guest cycle counter; the deferred cycles were added before it was taken.
bool cycles_fill(uint8_t* out, const cpu_state*, bool) {
    // Deferred cycles must be in the counter before it is stored, because cycles_apply clears the
    // deferred amount and they would otherwise be lost.
    sched_flush_deferred();
    put_le64(out, sched_state.counter);
    return true;
}
// Everything derived from the old counter is reset with it. last_catch_up takes the new value, so
// the jump from the old count to the restored one isn't taken for elapsed time.
bool cycles_apply(const uint8_t* p, uint32_t, cpu_state*) {
    sched_state.counter = get_le64(p);
    sched_state.fraction = 0;
    sched_state.deferred = 0;
    sched_state.deferred_limit = 0;
    sched_state.last_catch_up = sched_state.counter;
    sched_state.deadline = 0;
    return true;
}

// 7, 12, 15: sections of the GPU, DMA and MDEC owners.
uint32_t gpu_size() { return gpu_state_size(); }
uint64_t gpu_max() { return gpu_state_size(); }
bool gpu_fill(uint8_t* out, const cpu_state*, bool) { return gpu_save_state(out, gpu_state_size()); }
bool gpu_accept(const uint8_t* p, uint32_t size) { return gpu_check_state(p, size); }
bool gpu_apply(const uint8_t* p, uint32_t size, cpu_state*) { return gpu_load_state(p, size); }
uint32_t dma_size() { return dma_state_size(); }
uint64_t dma_max() { return dma_state_size(); }
bool dma_fill(uint8_t* out, const cpu_state*, bool) { return dma_save_state(out), true; }
// The size is compared first, so the owner's check sees only payloads of the expected length.
bool dma_accept(const uint8_t* p, uint32_t size) { return size == dma_state_size() && dma_check_state(p, size); }
bool dma_apply(const uint8_t* p, uint32_t size, cpu_state*) { return dma_load_state(p, size); }
uint32_t mdec_size() { return mdec_state_size(); }
// The MDEC section has one size for the present state and a separate upper limit, so a blob whose
// state is larger than the current one can still be inflated and then judged by mdec_check_state.
uint64_t mdec_max() { return MDEC_STATE_MAX_SIZE; }
bool mdec_fill(uint8_t* out, const cpu_state*, bool) { return mdec_save_state(out), true; }
bool mdec_accept(const uint8_t* p, uint32_t size) { return mdec_check_state(p, size); }
bool mdec_apply(const uint8_t* p, uint32_t size, cpu_state*) { return mdec_load_state(p, size); }

// 8: VRAM.
bool vram_section_fill(uint8_t* out, const cpu_state*, bool memory) { return vram_fill(out, memory); }
bool vram_section_apply(const uint8_t* p, uint32_t, cpu_state*) {
    // The payload is const and may lie inside the caller's blob, while palette_repair changes the
    // pixels in place. The work is done on a copy, which also gives the 16-bit pixels proper
    // alignment.
    uint16_t* pixels = static_cast<uint16_t*>(std::malloc(kVramBytes));
    if (!pixels) return false;
    std::memcpy(pixels, p, kVramBytes);
    // Must come before vram_apply, so that the repaired pixels are the ones handed over.
    palette_repair(pixels);
    vram_apply(pixels);
    std::free(pixels);
    return true;
}

// 9, 11, 13: the SPU, CD-ROM and serial port owners.
uint32_t spu_size() { return spu_state_size(); }
// The limit never falls below kSpuLargest, even if the present state is smaller. A larger form of
// the section therefore gets as far as spu_state_validate, which decides on it.
uint64_t spu_max() { return std::max(spu_state_size(), kSpuLargest); }
bool spu_fill(uint8_t* out, const cpu_state*, bool) { return spu_state_write(out), true; }
bool spu_accept(const uint8_t* p, uint32_t size) { return spu_state_validate(p, size); }
bool spu_apply(const uint8_t* p, uint32_t size, cpu_state*) { return spu_state_load(p, size); }
uint32_t cdrom_size() { return cdrom_state_size(); }
uint64_t cdrom_max() { return cdrom_state_size(); }
bool cdrom_fill(uint8_t* out, const cpu_state*, bool) { return cdrom_save_state(out); }
bool cdrom_accept(const uint8_t* p, uint32_t size) { return cdrom_validate_state(p, size); }
bool cdrom_apply(const uint8_t* p, uint32_t size, cpu_state*) { return cdrom_load_state(p, size); }
uint32_t sio_size() { return sio_state_size(); }
uint64_t sio_max() { return sio_state_size(); }
bool sio_fill(uint8_t* out, const cpu_state*, bool) { return sio_save_state(out), true; }
bool sio_accept(const uint8_t* p, uint32_t size) { return sio_state_size_check(p, size); }
bool sio_apply(const uint8_t* p, uint32_t size, cpu_state*) { return sio_load_state_checked(p, size); }

// 16: the instruction-cache tags.
bool icache_fill(uint8_t* out, const cpu_state*, bool) {
    uint32_t tags[kIcacheWords];
    icache_tags_read(tags);
    for (uint32_t i = 0; i < kIcacheWords; ++i) put_le32(out + 4 * i, tags[i]);
    return true;
}
bool icache_apply(const uint8_t* p, uint32_t, cpu_state*) {
    // The tags pass through a local array because the blob is little-endian whatever the host,
    // while the owner takes native words.
    uint32_t tags[kIcacheWords];
    for (uint32_t i = 0; i < kIcacheWords; ++i) tags[i] = get_le32(p + 4 * i);
    icache_tags_write(tags);
    return true;
}

// 14: the code-page dirty bitmap.
uint32_t dirty_size() { return mem_dirty_page_words() * 4; }
uint64_t dirty_max() { return uint64_t(mem_dirty_page_words()) * 4; }
bool dirty_fill(uint8_t* out, const cpu_state*, bool) {
    for (uint32_t i = 0; i < mem_dirty_page_words(); ++i) put_le32(out + 4 * i, mem_dirty_page_bits(i));
    return true;
}
// A bitmap shorter than the present one is accepted as long as it consists of whole words. Longer
// ones are refused.
bool dirty_accept(const uint8_t*, uint32_t size) { return size % 4 == 0 && size / 4 <= mem_dirty_page_words(); }
bool dirty_apply(const uint8_t* p, uint32_t size, cpu_state*) {
    // Room for the largest bitmap. The min below keeps the copy inside this array, and n tells the
    // owner how many words the blob really held: a 64-byte payload gives 16, if the array is that
    // long.
    uint32_t words[CODE_PAGE_WORDS] = {};
    const uint32_t n = std::min<uint32_t>(size / 4, CODE_PAGE_WORDS);
    for (uint32_t i = 0; i < n; ++i) words[i] = get_le32(p + 4 * i);
    mem_restore_dirty_pages(words, n);
    return true;
}

// 18: the game-entry latch.
bool latch_fill(uint8_t* out, const cpu_state*, bool) {
    std::memset(out, 0, 4);
    out[0] = dispatch_game_entry_reached() ? 1 : 0;
    return true;
}
// The only accepted payloads are 0 and 1 as a little-endian word, which are the two values
// latch_fill can write.
bool latch_accept(const uint8_t* p, uint32_t size) { return size == 4 && p[0] <= 1 && !p[1] && !p[2] && !p[3]; }
bool latch_apply(const uint8_t* p, uint32_t, cpu_state*) { return dispatch_set_game_entry_reached(p[0]), true; }

// 21: the CD audio input ring.
uint32_t ring_size() { return spu_cd_ring_state_size(); }
// The limit is 4 bytes plus 4 for each frame of a full ring, while ring_size gives the size for
// the present contents.
uint64_t ring_max() { return 4ull + 4ull * SPU_CD_RING_FRAMES; }
bool ring_fill(uint8_t* out, const cpu_state*, bool) { return spu_cd_ring_state_write(out), true; }
bool ring_accept(const uint8_t* p, uint32_t size) { return spu_cd_ring_state_check(p, size); }
bool ring_apply(const uint8_t* p, uint32_t size, cpu_state*) { return spu_cd_ring_state_load(p, size); }

// 20: the resume context. The latencies are kept as distances from the cycle counter.
uint32_t until(uint64_t cycle) { return cycle > sched_state.counter ? uint32_t(cycle - sched_state.counter) : 0; }
// Byte layout: 0 and 4 the two distances, 8 to 40 load_pending, 41 to 43 three register numbers,
// 44 the last access cycles, which makes the 48 bytes of kResumeBytes.
bool resume_fill(uint8_t* out, const cpu_state* cpu, bool) {
    put_le32(out, until(cpu->gte_busy_cycle));
    put_le32(out + 4, until(cpu->mult_ready_cycle));
    std::memcpy(out + 8, cpu->load_pending, 33);
    out[41] = cpu->load_consume_reg;
    out[42] = cpu->prev_load_reg;
    out[43] = cpu->pending_reg;
    put_le32(out + 44, cpu->last_access_cycles);
    return true;
}
// The distances are added to the counter restored by section 6, so that section must be applied
// first. With a counter of 1000, a stored 40 gives 1040. Applied earlier, the result would rest on
// the counter of the session being replaced.
bool resume_apply(const uint8_t* p, uint32_t, cpu_state* cpu) {
    cpu->gte_busy_cycle = sched_state.counter + get_le32(p);
    cpu->mult_ready_cycle = sched_state.counter + get_le32(p + 4);
    std::memcpy(cpu->load_pending, p + 8, 33);
    cpu->load_consume_reg = p[41];
    cpu->prev_load_reg = p[42];
    cpu->pending_reg = p[43];
    cpu->last_access_cycles = get_le32(p + 44);
    // Called when all the timing fields are set, as the scheduler didn't see them change.
    sched_note_timing_restored();
    return true;
}

// 19: the cycle-scale carry and gates.
bool scale_fill(uint8_t* out, const cpu_state*, bool) {
    cycle_scale_state s{};
    cycle_scale_state_save(&s);
    put_le32(out, s.fraction);
    put_le32(out + 4, s.release);
    put_le32(out + 8, s.predicates_met);
    return true;
}
bool scale_apply(const uint8_t* p, uint32_t, cpu_state*) {
    // The fraction is stored as a full word but narrowed to 16 bits here. The three values follow
    // the member order of cycle_scale_state, which the braces depend on.
    const cycle_scale_state s{uint16_t(get_le32(p)), get_le32(p + 4), get_le32(p + 8)};
    cycle_scale_state_load(&s);
    return true;
}

// The order of the rows is the order in the blob, and the loader applies records as it meets them.
// Rows with a dependency must keep their places: cycles before resume, because resume_apply reads
// the restored counter. The ids aren't in numeric order, so a row can't be found by using its id
// as an index.
const Section kSections[] = {
    {SEC_CPU, always, fixed<kCpuWords * 4>, cpu_fill, exactly<kCpuWords * 4>, fixed_max<kCpuWords * 4>, cpu_apply},
    {SEC_RAM, always, ram_size, ram_fill, ram_accept, ram_max, ram_apply},
    {SEC_SCRATCHPAD, always, fixed<MEM_SCRATCHPAD_SIZE>, scratch_fill, exactly<MEM_SCRATCHPAD_SIZE>,
     fixed_max<MEM_SCRATCHPAD_SIZE>, scratch_apply},
    {SEC_MOD_MEMORY, mod_memory_present, mod_size, mod_fill, mod_accept, mod_max, mod_apply},
    {SEC_IRQ, always, fixed<12>, irq_fill, irq_accept, fixed_max<12>, irq_apply},
    {SEC_TIMERS, always, fixed<48>, timers_fill, exactly<48>, fixed_max<48>, timers_apply},
    {SEC_CYCLES, always, fixed<8>, cycles_fill, exactly<8>, fixed_max<8>, cycles_apply},
    {SEC_GPU, always, gpu_size, gpu_fill, gpu_accept, gpu_max, gpu_apply},
    {SEC_VRAM, always, fixed<kVramBytes>, vram_section_fill, exactly<kVramBytes>, fixed_max<kVramBytes>,
     vram_section_apply},
    {SEC_SPU, always, spu_size, spu_fill, spu_accept, spu_max, spu_apply},
    {SEC_SPU_RAM, always, spu_ram_bytes, spu_ram_fill, spu_ram_accept, spu_ram_max, spu_ram_apply},
    {SEC_CDROM, always, cdrom_size, cdrom_fill, cdrom_accept, cdrom_max, cdrom_apply},
    {SEC_DMA, always, dma_size, dma_fill, dma_accept, dma_max, dma_apply},
    {SEC_SIO, always, sio_size, sio_fill, sio_accept, sio_max, sio_apply},
    {SEC_MDEC, always, mdec_size, mdec_fill, mdec_accept, mdec_max, mdec_apply},
    {SEC_ICACHE, always, fixed<kIcacheWords * 4>, icache_fill, exactly<kIcacheWords * 4>,
     fixed_max<kIcacheWords * 4>, icache_apply},
    {SEC_DIRTY_PAGES, always, dirty_size, dirty_fill, dirty_accept, dirty_max, dirty_apply},
    {SEC_ENTRY_LATCH, always, fixed<4>, latch_fill, latch_accept, fixed_max<4>, latch_apply},
    {SEC_CD_RING, always, ring_size, ring_fill, ring_accept, ring_max, ring_apply},
    {SEC_RESUME, always, fixed<kResumeBytes>, resume_fill, exactly<kResumeBytes>, fixed_max<kResumeBytes>,
     resume_apply},
    {SEC_CYCLE_SCALE, cycle_scale_present, fixed<12>, scale_fill, exactly<12>, fixed_max<12>, scale_apply},
};

}  // namespace

// Hands out the static table itself; the caller doesn't own it and must not free it.
const Section* sections(size_t* count) {
    *count = sizeof kSections / sizeof kSections[0];
    return kSections;
}

// Gives null for an id without a row. That includes SEC_PROVIDER, so a caller has to deal with
// section 22 before asking here.
const Section* section_of(uint32_t id) {
    for (const Section& s : kSections)
        if (s.id == id) return &s;
    return nullptr;
}

}  // namespace savestate_detail
