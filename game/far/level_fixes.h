// The level data fixes and the level-13 vista: block word patches at the sector-edge
// routine's entry, the extra edge blocks it is called again with, the level-5 geometry fix
// and the vista's reach towards its landmark.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "core/cpu/cpu_state.h"
#include "game/screens/guest.h"

namespace vantorque::far_rendering {

// 0x801FFFFF minus a for a RAM address, else -1.
int64_t room(uint32_t a);
using Words = std::initializer_list<std::pair<uint32_t, uint32_t>>;
// Every (offset, word) pair holds at block.
bool holds(const screens::Memory& m, uint32_t block, Words words);
// The sector record at word `cell` names the block (+16) with signature a, b, c (+24..+32).
bool record_names(const screens::Memory& m, uint32_t cell, uint32_t block, uint32_t a, uint32_t b, uint32_t c);
void fix_signature_block(const screens::Memory& m, uint32_t a0);
void fix_level_edges(const screens::Memory& m, uint32_t a0);
void widen_fog_bands(const screens::Memory& m, uint32_t a0);
void fix_level5_geometry(const screens::Memory& m);

// The game's sector-edge routine called with an extra block of 56, 82 or 12 words; every
// register, the GTE's and the stack words come back as they were.
void draw_extra_edges(cpu_state* ctx, const uint32_t* words, uint32_t n);
void add_level_edges(cpu_state* ctx);
void add_gap_edge(cpu_state* ctx);
// The six 82-word blocks of level 3's extra edges (1..6); null while the data file holds
// only their layout.
const uint32_t* level3_block(int n);

}  // namespace vantorque::far_rendering
