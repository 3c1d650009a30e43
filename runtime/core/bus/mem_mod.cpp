// The mod memory areas: bump allocation inside each area and their save-state blob.
#include "core/bus/mem_mod.h"

#include "core/bus/mem_internal.h"

using namespace morvelant::mem;

namespace {

// Hands out zeroed guest memory from two fixed buffers in the shared state by moving a length
// forward, and copies the used bytes to and from one blob. The two lengths are the whole
// bookkeeping, so no call here frees a single block; a reset drops everything at once. Loading
// does not recreate allocations: the lengths must already equal those in the blob, so the same
// allocations have to be made before a load can succeed.
constexpr uint32_t kBlobVersion = 1;
constexpr uint32_t kBlobHeader = 16;
constexpr uint32_t kLayoutSeed = 0x4D4F4402u;

uint32_t alloc(uint8_t* buffer, uint32_t& used, uint32_t capacity, uint32_t length,
               uint32_t alignment) {
    // Refusal is UINT32_MAX because offset 0 is a valid result; the exported wrappers turn it into
    // guest address 0.
    if (length == 0) return UINT32_MAX;
    if (alignment == 0) alignment = 1;
    if ((alignment & (alignment - 1)) != 0 || alignment > 4096) return UINT32_MAX;
    // Rounds up to the next multiple of alignment: used 5 with alignment 16 gives 16, and a length
    // of 8 then leaves used at 24.
    const uint32_t pos = (used + alignment - 1) & ~(alignment - 1);
    // Comparing with the space left avoids a sum that could wrap; the first test keeps that
    // subtraction from going below zero.
    if (pos > capacity || length > capacity - pos) return UINT32_MAX;
    std::memset(buffer + pos, 0, length);
    used = pos + length;
    return pos;
}

uint32_t read_u32(const uint8_t* p) { return load_le(p, 4); }

}  // namespace

extern "C" {

uint32_t mod_memory_alloc_a(uint32_t length, uint32_t alignment) {
    const uint32_t pos = alloc(state.mod_a, state.mod_a_length, MEM_MOD_A_SIZE, length, alignment);
    return pos == UINT32_MAX ? 0 : 0x80000000u + MEM_MOD_A_PHYS + pos;
}

uint32_t mod_memory_alloc_b(uint32_t length, uint32_t alignment) {
    const uint32_t pos = alloc(state.mod_b, state.mod_b_length, MEM_MOD_B_SIZE, length, alignment);
    return pos == UINT32_MAX ? 0 : 0x80000000u + MEM_MOD_B_PHYS + pos;
}

int mod_memory_reset(int flag) {
    if (!flag) return 1;
    // Nothing outside the allocated lengths is ever written by the bus.
    std::memset(state.mod_a, 0, state.mod_a_length);
    std::memset(state.mod_b, 0, state.mod_b_length);
    state.mod_a_length = 0;
    state.mod_b_length = 0;
    return 1;
}

int mod_memory_contains(uint32_t address, uint32_t length) {
    // The mask makes the segment aliases of one physical address equal. An address below the area
    // wraps to a huge offset, so the single upper bound rejects it too.
    const uint32_t off = (address & 0x1FFFFFFFu) - MEM_MOD_A_PHYS;
    return length > 0 && off <= MEM_MOD_A_SIZE - 1 &&
           uint64_t(off) + length <= state.mod_a_length;
}

uint8_t* mem_mod_memory(mem_mod_area area) {
    return area == MEM_MOD_AREA_A ? state.mod_a : state.mod_b;
}

uint32_t mem_mod_memory_size(mem_mod_area area) {
    return area == MEM_MOD_AREA_A ? state.mod_a_length : state.mod_b_length;
}

uint32_t mem_mod_layout_tag(void) {
    if (state.mod_a_length == 0 && state.mod_b_length == 0) return 0;
    // Only the total lengths enter the tag, not how single allocations divided them.
    return (state.mod_b_length * 16777619u) ^ state.mod_a_length ^ kLayoutSeed;
}

uint32_t mem_mod_state_size(void) {
    if (state.mod_a_length == 0 && state.mod_b_length == 0) return 0;
    return state.mod_b_length + state.mod_a_length + kBlobHeader;
}

uint32_t mod_memory_save(uint8_t* buffer) {
    const uint32_t size = mem_mod_state_size();
    if (size == 0) return 0;
    store_le(buffer, 4, kBlobVersion);
    store_le(buffer + 4, 4, MEM_MOD_A_SIZE);
    store_le(buffer + 8, 4, state.mod_b_length);
    store_le(buffer + 12, 4, state.mod_a_length);
    std::memcpy(buffer + kBlobHeader, state.mod_b, state.mod_b_length);
    std::memcpy(buffer + kBlobHeader + state.mod_b_length, state.mod_a, state.mod_a_length);
    return size;
}

int mod_memory_state_valid(const uint8_t* buffer, size_t size) {
    const uint32_t expected = mem_mod_state_size();
    if (!buffer || size < kBlobHeader || expected == 0 || size != expected) return 0;
    return read_u32(buffer) == kBlobVersion && read_u32(buffer + 4) == MEM_MOD_A_SIZE &&
           read_u32(buffer + 8) == state.mod_b_length &&
           read_u32(buffer + 12) == state.mod_a_length;
}

int mod_memory_load(const uint8_t* buffer, size_t size) {
    if (!mod_memory_state_valid(buffer, size)) return 0;
    // The check above tied both lengths to the blob's size, so these copies stay inside it. Area B
    // comes first, as in the save.
    std::memcpy(state.mod_b, buffer + kBlobHeader, state.mod_b_length);
    std::memcpy(state.mod_a, buffer + kBlobHeader + state.mod_b_length, state.mod_a_length);
    return 1;
}

}  // extern "C"
