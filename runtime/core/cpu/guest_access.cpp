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
    if (length == 0 || length > mem_fast_path.ram_mask + 1) return nullptr;
    if (!guest_fast_offset(addr, 1, &off) || off > mem_fast_path.ram_mask + 1 - length)
        return nullptr;
    return mem_fast_path.ram + off;
}

void guest_set_aligned_read(guest_aligned_read_fn fn) { aligned_read = fn; }

uint32_t guest_lwl(cpu_state* cpu, uint32_t addr, uint32_t old, uint32_t dest_reg,
                   uint32_t src_mask) {
    const uint32_t w = merge_read(cpu, addr, dest_reg, src_mask);
    switch (addr & 3) {
    case 0: return (old & 0x00FFFFFFu) | (w << 24);
    case 1: return (old & 0x0000FFFFu) | (w << 16);
    case 2: return (old & 0x000000FFu) | (w << 8);
    default: return w;
    }
}

uint32_t guest_lwr(cpu_state* cpu, uint32_t addr, uint32_t old, uint32_t dest_reg,
                   uint32_t src_mask) {
    const uint32_t w = merge_read(cpu, addr, dest_reg, src_mask);
    switch (addr & 3) {
    case 0: return w;
    case 1: return (old & 0xFF000000u) | (w >> 8);
    case 2: return (old & 0xFFFF0000u) | (w >> 16);
    default: return (old & 0xFFFFFF00u) | (w >> 24);
    }
}

void guest_swl(cpu_state* cpu, uint32_t addr, uint32_t v) {
    const uint32_t word = addr & ~3u;
    const uint32_t c = cpu->read32(word);
    uint32_t n;
    switch (addr & 3) {
    case 0: n = (c & 0xFFFFFF00u) | (v >> 24); break;
    case 1: n = (c & 0xFFFF0000u) | (v >> 16); break;
    case 2: n = (c & 0xFF000000u) | (v >> 8); break;
    default: n = v; break;
    }
    cpu->write32(word, n);
}

void guest_swr(cpu_state* cpu, uint32_t addr, uint32_t v) {
    const uint32_t word = addr & ~3u;
    const uint32_t c = cpu->read32(word);
    uint32_t n;
    switch (addr & 3) {
    case 0: n = v; break;
    case 1: n = (c & 0x000000FFu) | (v << 8); break;
    case 2: n = (c & 0x0000FFFFu) | (v << 16); break;
    default: n = (c & 0x00FFFFFFu) | (v << 24); break;
    }
    cpu->write32(word, n);
}

}  // extern "C"
