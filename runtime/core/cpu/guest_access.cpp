/*
 * Serves guest loads from host RAM when the fast-path test passes, and through the context's
 * callbacks otherwise. The unaligned loads and stores work on the aligned word around the address
 * and leave the merging to the header's helpers. Their word read can be replaced at run time,
 * which affects the two load merges but not the stores, whose read and write both use the
 * callbacks.
 */
#include "core/cpu/guest_access.h"

namespace {

guest_aligned_read_fn aligned_read;

uint32_t merge_read(cpu_state* cpu, uint32_t addr, uint32_t dest_reg, uint32_t src_mask) {
    const uint32_t word = addr & ~3u;
    return aligned_read ? aligned_read(cpu, word, dest_reg, src_mask) : cpu->read32(word);
}

}  // namespace

extern "C" {

uint32_t guest_read8(cpu_state* cpu, uint32_t addr, uint32_t, uint32_t) {
    uint32_t off;
    return guest_fast_offset(addr, 1, &off) ? mem_fast_path.ram[off] : cpu->read8(addr);
}

uint32_t guest_read16(cpu_state* cpu, uint32_t addr, uint32_t, uint32_t) {
    uint32_t off;
    return guest_fast_offset(addr, 2, &off) ? guest_fast_load(off, 2) : cpu->read16(addr);
}

uint32_t guest_read32(cpu_state* cpu, uint32_t addr, uint32_t, uint32_t) {
    uint32_t off;
    return guest_fast_offset(addr, 4, &off) ? guest_fast_load(off, 4) : cpu->read32(addr);
}

uint8_t* guest_ram_span(uint32_t addr, uint32_t length) {
    uint32_t off;
    // These bounds keep the subtraction below from wrapping: with a mask of 0x1FFFFF and a length
    // of 0x1000, the last accepted offset is 0x1FF000.
    if (length == 0 || length > mem_fast_path.ram_mask + 1) return nullptr;
    if (!guest_fast_offset(addr, 1, &off) || off > mem_fast_path.ram_mask + 1 - length)
        return nullptr;
    return mem_fast_path.ram + off;
}

void guest_set_aligned_read(guest_aligned_read_fn fn) { aligned_read = fn; }

uint32_t guest_lwl(cpu_state* cpu, uint32_t addr, uint32_t old, uint32_t dest_reg, uint32_t src_mask) {
    // With address bits 1, old 0x11223344 and word 0xAABBCCDD give 0xCCDD3344.
    return guest_merge_lwl(old, merge_read(cpu, addr, dest_reg, src_mask), addr);
}

uint32_t guest_lwr(cpu_state* cpu, uint32_t addr, uint32_t old, uint32_t dest_reg, uint32_t src_mask) {
    return guest_merge_lwr(old, merge_read(cpu, addr, dest_reg, src_mask), addr);
}

void guest_swl(cpu_state* cpu, uint32_t addr, uint32_t v) {
    const uint32_t word = addr & ~3u;
    cpu->write32(word, guest_merge_swl(cpu->read32(word), v, addr));
}

void guest_swr(cpu_state* cpu, uint32_t addr, uint32_t v) {
    const uint32_t word = addr & ~3u;
    cpu->write32(word, guest_merge_swr(cpu->read32(word), v, addr));
}

}  // extern "C"
