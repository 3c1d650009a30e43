// The sector-edge routine's pass: the routine's entry hook, its compiled-in sites, the
// packet band the room-objects hook and the third sector phase close, and the facing-flag
// blocks it mends.
#pragma once
#include <cstdint>

#include "core/cpu/cpu_state.h"
#include "game/screens/guest.h"

namespace vantorque::far_rendering {

// After the instruction at pc; false when pc is not one of the pass's sites.
bool run_edge_site(cpu_state* ctx, uint32_t pc, uint32_t word);
// The routine's entry: the band of the sector s1 names, taken from the portal walk.
void sector_edges_begin(cpu_state* ctx);
void close_packet_band(uint32_t cursor);
void clear_edge_pass();
bool is_sector_entry(const screens::Memory& m, uint32_t a);
void extend_span_depths(cpu_state* ctx, int kind);
// Set while this layer calls the routine itself: its entry hook then stands aside.
bool& in_extra_call();

struct FacingCheck {
    uint32_t offset, value;
};
struct FacingBlock {
    uint32_t size, second;
    uint32_t polygons[6][2];
    int polygon_count;
    FacingCheck checks[9];
    int check_count;
};
// The first known block whose polygons hold (a2, a3); null when none does.
const FacingBlock* facing_block(uint32_t a2, uint32_t a3);

}  // namespace vantorque::far_rendering
