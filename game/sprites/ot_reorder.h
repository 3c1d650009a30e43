/* The sprite depth re-order: at the capture sites the sprite's projection is kept; at the
 * depth store the object's depth is compressed nearer and the sprites' order is kept in
 * line with their stored depths. */
#ifndef VANTORQUE_GAME_SPRITES_OT_REORDER_H
#define VANTORQUE_GAME_SPRITES_OT_REORDER_H
#include <cstdint>

#include "game/sprites/sprite_projection.h"

extern "C" {
/* The compiled-in hook after the instruction at the capture sites and the depth store. */
void vantorque_ot_reorder_hook(cpu_state* ctx, uint32_t pc, uint32_t word, int32_t phase);
}

namespace vantorque::sprites {

constexpr int kSlots = 256;

// 8 and below as is, 136 and above 64 nearer, halved between.
int32_t compressed_depth(int32_t stored);
int32_t remap_sprite_depth(int32_t stored, const SpriteProjection& p);
// Objects 0..n sorted by stored depth: each ordered depth at least the one before (plus
// one past a larger stored depth), written back into the object table at table.
void enforce_depth_order(cpu_state* ctx, int n, uint32_t table);

SpriteProjection& sprite_slot(int n);
// The current capture and the site it came from (0: none or consumed).
const SpriteProjection& current_capture(uint32_t* site_pc);
void reset_reorder();

}  // namespace vantorque::sprites

#endif
