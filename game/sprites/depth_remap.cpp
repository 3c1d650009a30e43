// The depth store's new depth: the compression, the sprite's rectangle and card, and the
// look-behind and forward move over the ordering table.
#include "game/sprites/ot_reorder.h"

namespace vantorque::sprites {

// Moves a sprite's stored depth nearer while the ordering table stays in step with it.
// remap_sprite_depth first looks for a wall just behind the sprite and takes its entry, then tries
// the compressed depth and carries along the overlapping quads on the way. When that walk fails,
// depth and table stay as they were.
int32_t compressed_depth(int32_t a) { return a <= 8 ? a : (a >= 136 ? a - 64 : (a - 8) / 2 + 8); }

SpritePlane sprite_plane_from_projection(const SpriteProjection& p) {
    if (p.z <= 0 || !p.position_valid || !p.extent_valid) return {};
    const double z = p.z;
    return {true, 8 * z, p.width / 65536.0 * z / 160 * 8 * 0.5, p.height / 65536.0 * z / 160 * 8 * 0.5,
            p.x / 65536.0, p.y / 65536.0};
}

ScreenRect sprite_rect(const SpriteProjection& p) {
    const int64_t x = p.x, y = p.y, hw = int64_t(p.width) / 2, hh = int64_t(p.height) / 2;
    return {(x - hw) >> 16, (y - hh) >> 16, (x + hw) >> 16, (y + hh) >> 16};
}

int32_t remap_sprite_depth(const OtWalker& w, int32_t a, const SpriteProjection& p, std::vector<OtLink>* moved) {
    const int32_t c = compressed_depth(a);
    const bool placed = p.position_valid && p.extent_valid;
    const ScreenRect rect = placed ? sprite_rect(p) : ScreenRect{};
    const SpritePlane plane = sprite_plane_from_projection(p);
    // An entry spans eight depths and the old low three bits are kept: depth 45 with a wall in
    // entry 7 becomes 61.
    if (const int64_t e = ot_look_behind(w, a, rect, plane); e >= 0) return int32_t(e * 8 + (a & 7));
    if (c >> 3 == a >> 3) return c;
    if (!placed || !plane.valid || !w.can_write()) return a;
    Collected found = ot_collect_between(w, a >> 3, c >> 3, rect, plane, true, nullptr);
    if (!found.ok) return a;
    // Unlinking reads the links held in the packets, which insertion overwrites, so it has to come
    // first.
    ot_unlink_links(w, found.links);
    ot_insert_links(w, w.entry(found.destination), found.links);
    if (moved) *moved = std::move(found.links);
    return found.destination == c >> 3 ? c : int32_t(found.destination * 8 + (a & 7));
}


}  // namespace vantorque::sprites
