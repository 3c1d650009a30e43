// The bus's state record, shared by the files of the memory module only.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/bus/mem.h"
#include "core/bus/mem_mod.h"
#include "core/bus/mem_store_fast.h"

namespace morvelant::mem {

struct MemState {
    alignas(64) uint8_t ram[MEM_RAM_BUFFER_SIZE];
    alignas(64) uint8_t scratch[MEM_SCRATCHPAD_SIZE];
    alignas(64) uint8_t bios[MEM_BIOS_SIZE];
    alignas(64) uint8_t mod_a[MEM_MOD_A_SIZE];
    alignas(64) uint8_t mod_b[MEM_MOD_B_SIZE];
    uint32_t mod_a_length;
    uint32_t mod_b_length;
    uint32_t ram_size;
    bool request_8mb;
    uint32_t bios_checksum;
    uint32_t cache_control;
    uint64_t kseg2_reads;
    uint64_t kseg2_stores;
};
extern MemState state;

inline uint32_t load_le(const uint8_t* p, uint32_t width) {
    uint32_t v = 0;
    std::memcpy(&v, p, width);  // the host is little-endian, as the guest
    return v;
}
inline void store_le(uint8_t* p, uint32_t width, uint32_t v) { std::memcpy(p, &v, width); }

inline uint32_t width_mask(uint32_t width) {
    return width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
}

// Zeroes RAM and scratchpad and resets the marker and counters (BIOS load).
void reset_memory();

}  // namespace morvelant::mem
