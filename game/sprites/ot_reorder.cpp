// The ordering-table hook: captures at the four sprite sites, the depth store's new depth
// and the order kept between sprites.
#include "game/sprites/ot_reorder.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "devices/gte/gte_project.h"
#include "devices/gte/pgxp/pgxp_vertex.h"
#include "game/camera/vertical_camera.h"
#include "game/screens/guest.h"
#include "game/sprites/sprites_internal.h"

namespace vantorque::sprites {
namespace {

// Connects the running game to the depth code through one shared ReorderState. At a capture site
// the hook keeps the sprite's projection and the site's address; at the depth store, depth_store
// copies that capture into the object's slot, remaps the depth and then has enforce_depth_order
// restore the order among slots 0 to n. Slots above n are ignored, so what they still hold from
// earlier has no effect.
constexpr uint32_t kCaptureWord = 0xAFA20010u, kDepthStore = 0x8003D1B4u, kDepthStoreWord = 0xA4379EA0u,
                   kKindThreeSite = 0x8003D078u;
constexpr uint32_t at = 1;

using State = ReorderState;
State& state() { return reorder_state(); }

bool all_callbacks(const cpu_state* c) { return c->read8 && c->read16 && c->read32 && c->write16 && c->write32; }

void depth_store(cpu_state* ctx) {
    State& s = state();
    const uint32_t offset = ctx->r[v1];
    // v1 is a byte offset into 20-byte records: 60 is slot 3, while 50 lies inside a record and is
    // ignored.
    if (offset % 20 || offset / 20 >= kSlots) return;
    const int n = int(offset / 20);
    const uint32_t A = ctx->r[at] - 0x6160u;
    SpriteProjection& slot = s.slots[size_t(n)];
    // A capture from another site doesn't belong to this object, so the slot is cleared instead.
    // This happens during the shadow pass too, which leaves the depths and the moved links alone.
    slot = s.capture_pc == kKindThreeSite ? s.capture : SpriteProjection{};
    if (!screens::shadow_pass_active() && all_callbacks(ctx)) {
        s.moved.clear();
        const int32_t t = int16_t(ctx->read16(A));
        slot.stored_depth = t;
        const int32_t u = remap_sprite_depth(ot_walker(ctx), t, slot, &s.moved);
        slot.remapped_depth = slot.ordered_depth = u;
        if (u != t) ctx->write16(A, uint32_t(u));
        // Needs this slot's depths set first, and may raise earlier slots as well. A - offset is
        // the depth field of slot 0.
        enforce_depth_order(ctx, n, A - offset);
    }
    s.capture.stored_depth = slot.stored_depth;
    s.capture.remapped_depth = slot.remapped_depth;
}

}  // namespace

OtWalker ot_walker(cpu_state* ctx) {
    int32_t p = 1, q = 1;
    gte_get_aspect(&p, &q);
    // Without a read callback the table base is 0.
    OtWalker w{ctx, ctx->read32 ? ctx->read32(ctx->r[28] + 0x344) : 0};
    w.aspect = p >= 1 && q >= 1 ? double(q) / p : 1.0;
    w.centre_y = vertical_camera::screen_offset_y() / 65536.0;
    w.lookup = pgxp_vertex_lookup_game;
    return w;
}

void enforce_depth_order(cpu_state* ctx, int n, uint32_t table) {
    auto& slots = state().slots;
    std::array<int, kSlots> order{};
    std::iota(order.begin(), order.begin() + n + 1, 0);
    // The sort is stable, so sprites with equal stored depths keep their slot order.
    std::stable_sort(order.begin(), order.begin() + n + 1,
                     [&](int a, int b) { return slots[size_t(a)].stored_depth < slots[size_t(b)].stored_depth; });
    bool have_floor = false, have_previous = false;
    int32_t floor = 0, previous = 0;
    for (int i = 0; i <= n; ++i) {
        SpriteProjection& p = slots[size_t(order[size_t(i)])];
        // Equal stored depths may share a value, a larger one must lie one further back. Stored 40
        // and 48 with ordered 30 and 28: the floor is 30, so the second becomes 31.
        const int32_t required = have_floor && have_previous && p.stored_depth > previous ? floor + 1 : floor;
        if (have_floor && p.ordered_depth < required) {
            p.ordered_depth = required;
            if (ctx->write16) ctx->write16(table + 20 * uint32_t(order[size_t(i)]), uint32_t(required));
        }
        previous = p.stored_depth;
        have_previous = true;
        // The smaller of the two depths counts, so a sprite set back behind a wall doesn't push
        // the others back: stored 40 and ordered 61 leave a floor of 40.
        floor = have_floor ? std::max(floor, std::min(p.stored_depth, p.ordered_depth))
                           : std::min(p.stored_depth, p.ordered_depth);
        have_floor = true;
    }
}

SpriteProjection& sprite_slot(int n) { return state().slots[size_t(n)]; }

const SpriteProjection& current_capture(uint32_t* site_pc) {
    if (site_pc) *site_pc = state().capture_pc;
    return state().capture;
}

const std::vector<OtLink>& moved_links() { return state().moved; }

void reset_reorder() { state() = State{}; }

ReorderState& reorder_state() {
    static ReorderState s;
    return s;
}

}  // namespace vantorque::sprites

extern "C" void vantorque_ot_reorder_hook(cpu_state* ctx, uint32_t pc, uint32_t word, int32_t phase) {
    namespace sp = vantorque::sprites;
    if (!ctx || phase != 1) return;
    if (word == sp::kCaptureWord) {
        if (const sp::SpriteCaptureSite* site = sp::capture_site(pc)) {
            sp::state().capture = sp::capture_sprite_projection(ctx, *site);
            sp::state().capture_pc = pc;
            sp::correct_distance_register(ctx, *site);
        }
        return;
    }
    // The instruction word is compared as well as the address, so different code loaded there
    // doesn't trigger the store handling.
    if (pc == sp::kDepthStore && word == sp::kDepthStoreWord) sp::depth_store(ctx);
}
