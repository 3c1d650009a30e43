// The accessors' own-view rule over the bus reads and host stores.
#include "mods/guest_memory.h"

#include "core/bus/mem.h"
#include "core/bus/mem_mod.h"
#include "gpu/wide/ws_model.h"
#include "mods/hook_dispatch.h"
#include "mods/mod_runtime.h"

using namespace MorvelantV4;

namespace {

// While this holds, the accessors below peek instead of reading over the bus, drop writes and
// answer allocations with 0.
bool own_view_pass() { return mod_own_view_active() != 0; }

// The aligned word's bits at the address, little-endian, for a read of `width` bytes.
uint32_t peeked(uint32_t address, uint32_t width) {
    uint32_t word = 0;
    // An address that cannot be peeked reads as 0.
    if (!mem_peek32(address & ~3u, &word)) return 0;
    if (width == 4) return word;
    // With the word 0x44332211, byte offset 2 shifts by 16 and gives 0x4433. Bit 0 of the address
    // is ignored.
    if (width == 2) return (word >> ((address & 2) * 8)) & 0xFFFF;
    // With the same word, byte offset 3 shifts by 24 and gives 0x44.
    return (word >> ((address & 3) * 8)) & 0xFF;
}

// Wider than own_view_pass: outside the pass, writes are also dropped while an own view is active
// and the running plugin is marked netplay_host_output. Reads do not follow this second rule.
bool writes_dropped() {
    if (own_view_pass()) return true;
    const ModRuntimeState& s = mod_runtime_state();
    return s.own_view_active && s.current_feature && s.current_feature->netplay_host_output;
}

}  // namespace

extern "C" {

uint32_t mod_read8(uint32_t address) { return own_view_pass() ? peeked(address, 1) : mem_read8(address) & 0xFF; }
uint32_t mod_read16(uint32_t address) { return own_view_pass() ? peeked(address, 2) : mem_read16(address) & 0xFFFF; }
uint32_t mod_read32(uint32_t address) { return own_view_pass() ? peeked(address, 4) : mem_read32(address); }

void mod_write8(uint32_t address, uint32_t value) {
    if (!writes_dropped()) mem_host_write8(address, value & 0xFF);
}
void mod_write16(uint32_t address, uint32_t value) {
    if (!writes_dropped()) mem_host_write16(address, value & 0xFFFF);
}
void mod_write32(uint32_t address, uint32_t value) {
    if (!writes_dropped()) mem_host_write32(address, value);
}

int mod_ws_margin(void) { return ws_margin(); }

uint32_t mod_alloc_guest_ram(uint32_t length, uint32_t alignment) {
    return own_view_pass() ? 0 : mod_memory_alloc_a(length, alignment);
}

uint32_t mod_alloc_guest_aux(uint32_t length, uint32_t alignment) {
    return own_view_pass() ? 0 : mod_memory_alloc_b(length, alignment);
}

}  // extern "C"
