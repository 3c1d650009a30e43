// What hook code reads and writes of guest memory, and the two arenas it allocates from.
// Reads and writes take the guest's own road (device effects, store hooks, logging),
// except while an own-view pass runs: then reads are side-effect-free peeks and writes
// are dropped; a host-output plugin's writes are dropped whenever own_view_active is set.
#pragma once
#include <cstdint>

extern "C" {
uint32_t mod_read8(uint32_t address);
uint32_t mod_read16(uint32_t address);
uint32_t mod_read32(uint32_t address);
void mod_write8(uint32_t address, uint32_t value);
void mod_write16(uint32_t address, uint32_t value);
void mod_write32(uint32_t address, uint32_t value);
int mod_ws_margin(void);

// 0 while an own-view pass runs, else the 8 MiB extension arena's (or the 1 MiB
// auxiliary arena's) allocation: zero-filled, never freed.
uint32_t mod_alloc_guest_ram(uint32_t length, uint32_t alignment);
uint32_t mod_alloc_guest_aux(uint32_t length, uint32_t alignment);
}
