/* The sprite depth re-order: at the capture sites the sprite's projection is kept; at the
 * depth store the object's depth is compressed nearer and the sprites' order is kept in
 * line with their stored depths. */
#ifndef VANTORQUE_GAME_SPRITES_OT_REORDER_H
#define VANTORQUE_GAME_SPRITES_OT_REORDER_H
#include <cstdint>

#include <vector>

#include "game/sprites/ot_walk.h"
#include "game/sprites/sprite_projection.h"

extern "C" {
/* The compiled-in hook after the instruction at the capture sites and the depth store. */
void vantorque_ot_reorder_hook(cpu_state* ctx, uint32_t pc, uint32_t word, int32_t phase);
/* The sky draw hook's call at its six sprite packet sites, with the packet register's
 * value, before its own work. */
void vantorque_sprite_packet_hook(cpu_state* ctx, uint32_t pc, uint32_t packet, int32_t phase);
}

namespace vantorque::sprites {

constexpr int kSlots = 256;

// 8 and below as is, 136 and above 64 nearer, halved between.
int32_t compressed_depth(int32_t stored);
// The stored depth's new value: behind a wall just behind it, or compressed nearer with
// the overlapping flat quads carried along (those land in moved).
int32_t remap_sprite_depth(const OtWalker& w, int32_t stored, const SpriteProjection& p, std::vector<OtLink>* moved);
SpritePlane sprite_plane_from_projection(const SpriteProjection& p);
ScreenRect sprite_rect(const SpriteProjection& p);
// The ordering table of the game's frame as the context sees it.
OtWalker ot_walker(cpu_state* ctx);
// Objects 0..n sorted by stored depth: each ordered depth at least the one before (plus
// one past a larger stored depth), written back into the object table at table.
void enforce_depth_order(cpu_state* ctx, int n, uint32_t table);

SpriteProjection& sprite_slot(int n);
// The current capture and the site it came from (0: none or consumed).
const SpriteProjection& current_capture(uint32_t* site_pc);
// The quads the last depth store moved.
const std::vector<OtLink>& moved_links();
void reset_reorder();

}  // namespace vantorque::sprites

#endif
