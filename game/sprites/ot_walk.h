/* Walks of the game's ordering table: the links of its entries and packets read and
 * rewritten through a hook context, with hard limits so that a broken list only ends the
 * walk. Needs nothing of the game layer beyond the context and a vertex lookup. */
#ifndef VANTORQUE_GAME_SPRITES_OT_WALK_H
#define VANTORQUE_GAME_SPRITES_OT_WALK_H
#include <cstdint>
#include <vector>

#include "core/cpu/cpu_state.h"

namespace vantorque::sprites {

constexpr int kLinkLimit = 8192, kQuadLimit = 64;
constexpr uint32_t kListEnd = 0xFFFFFFu;

// A packet met on a walk and the word that linked to it.
struct OtLink {
    uint32_t link_address;  // the word that linked to the packet
    uint32_t link;          // that link's low 24 bits
    uint32_t packet;
    int64_t index;  // the entry the walk was in
};

struct ScreenRect {
    int64_t left, top, right, bottom;  // whole pixels, edges included
};

// The sprite as a flat card in view space.
struct SpritePlane {
    bool valid;
    double depth, half_width, half_height, x, y;  // x, y: centre in screen pixels
};

using VertexLookup = int (*)(uint32_t address, uint32_t value, int32_t* x, int32_t* y, uint16_t* w);

struct OtWalker {
    cpu_state* ctx;
    uint32_t base;  // entry 0
    double aspect = 1;   // the view's horizontal aspect factor
    double centre_y = 120;
    VertexLookup lookup = nullptr;

    uint32_t entry(int64_t n) const { return base + 4 * uint32_t(n); }
    // The table lies in main RAM, whatever the guest word gave as its base.
    bool entry_ok(int64_t n) const {
        return n >= 0 && (base & 3) == 0 && base >= 0x80000000u && base + 4 * uint64_t(n) + 4 <= 0x80200000u;
    }
    bool can_read() const { return ctx && ctx->read32; }
    bool can_write() const { return ctx && ctx->read32 && ctx->write32; }
};

// A link value (or guest address) as the guest address of its word.
uint32_t link_target(uint32_t link);
bool is_flat_quad(const OtWalker& w, uint32_t packet, uint32_t word);
// Smallest and largest x and y over the four vertex words of a textured quad.
ScreenRect packet_quad_bounds(cpu_state* ctx, uint32_t packet);

// 0 no effect, 1 a wall in front, 2 a wall over the upper half (the sprite goes behind
// it), 3 a floor in front or under.
int ot_polygon_blocks_sprite(const OtWalker& w, uint32_t packet, uint32_t word, const ScreenRect& rect,
                             const SpritePlane& plane);

struct ScreenVertex {
    double x, y, inverse_w;
};
// The nearest depth of the triangle inside the rectangle (x to right + 1, y to bottom + 1);
// 0 when nothing of it is inside.
double clip_nearest_depth(const ScreenVertex (&triangle)[3], double left, double top, double right,
                          double bottom);

// The entry a steep wall within four entries behind the stored depth a puts the sprite
// at, or -1.
int64_t ot_look_behind(const OtWalker& w, int32_t a, const ScreenRect& rect, const SpritePlane& plane);

struct Collected {
    bool ok;
    int64_t destination;
    std::vector<OtLink> links;
};
// The overlapping flat quads between entries from and to (from the farther): a blocking
// polygon ends the walk early in blocking mode and fails it otherwise.
Collected ot_collect_between(const OtWalker& w, int64_t from, int64_t to, const ScreenRect& rect,
                             const SpritePlane& plane, bool blocking, std::vector<uint32_t>* visited);
void ot_unlink_links(const OtWalker& w, const std::vector<OtLink>& links);
void ot_insert_links(const OtWalker& w, uint32_t entry, const std::vector<OtLink>& links);
// Moves the quads that overlap the sprite's packet to the new entry, where the quads the
// depth store moved already lead; false leaves the list as it was.
bool ot_relink_sprite_entry(const OtWalker& w, int32_t stored, int32_t remapped, const ScreenRect& rect,
                            const SpritePlane& plane, const std::vector<OtLink>& moved);

}  // namespace vantorque::sprites

#endif
