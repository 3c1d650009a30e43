// The level-13 vista (the lock held): its reach and fade at the frame start, the far
// distance of the portals along its chain, and the raise of the far distance while the
// sector that holds the landmark is drawn.
#pragma once
#include <cstdint>

#include "core/cpu/cpu_state.h"
#include "game/screens/guest.h"

namespace vantorque::far_rendering {

// The vista's reach past the far distance t; the fade factor in factor (0 with no reach).
int vista_fade(const screens::Memory& m, int t, double* factor);
int32_t vista_far_distance(const screens::Memory& m, uint32_t edge);
void vista_raise(const cpu_state* ctx, const screens::Memory& m);
void restore_vista_distance(const screens::Memory& m);

}  // namespace vantorque::far_rendering
