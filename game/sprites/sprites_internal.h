// What the capture's files share.
#pragma once
#include <array>
#include <vector>

#include "game/sprites/ot_reorder.h"
#include "game/sprites/sprite_projection.h"

namespace vantorque::sprites {

enum : uint32_t { a0 = 4, a1 = 5, a2 = 6, a3 = 7, t0 = 8, v0 = 2, v1 = 3, s0 = 16, s1 = 17, s2 = 18, s3 = 19,
                  s4 = 20, s5 = 21, s6 = 22, s7 = 23, sp = 29, fp = 30 };

inline int32_t r(const cpu_state* c, uint32_t i) { return int32_t(c->r[i]); }

// The fourth site's band, glow, insets, key word and materials (all three reads present).
void kind3_extras(cpu_state* c, SpriteProjection& p);

// The re-order's state: the current capture, the objects' slots, the quads last moved.
struct ReorderState {
    SpriteProjection capture{};
    uint32_t capture_pc = 0;
    std::array<SpriteProjection, kSlots> slots{};
    std::vector<OtLink> moved;
};
ReorderState& reorder_state();

// The depth-use site's sprite placed again from its object: y, size and the re-derived
// flag when the packet is the object's quad; else the extent becomes invalid.
void kind3_projection_from_object(cpu_state* c, uint32_t packet, SpriteProjection& p);

}  // namespace vantorque::sprites
