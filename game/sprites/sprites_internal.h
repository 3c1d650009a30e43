// What the capture's files share.
#pragma once
#include "game/sprites/sprite_projection.h"

namespace vantorque::sprites {

enum : uint32_t { a0 = 4, a1 = 5, a2 = 6, a3 = 7, t0 = 8, v0 = 2, v1 = 3, s0 = 16, s2 = 18, s3 = 19,
                  s4 = 20, s5 = 21, s6 = 22, s7 = 23, sp = 29, fp = 30 };

inline int32_t r(const cpu_state* c, uint32_t i) { return int32_t(c->r[i]); }

// The fourth site's band, glow, insets, key word and materials (all three reads present).
void kind3_extras(cpu_state* c, SpriteProjection& p);

}  // namespace vantorque::sprites
