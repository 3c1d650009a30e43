// The sprite packet sites: the packet takes its sprite's record, the depth-use site hands
// the game the new depth (re-linking the quads against the packet's real bounds), the
// slot-use site mends the fog step, and the record goes to the GPU's packet notes.
#include <algorithm>
#include <climits>

#include "game/camera/vertical_camera.h"
#include "game/far/far_rendering.h"
#include "game/screens/guest.h"
#include "game/sprites/sprites_internal.h"
#include "gpu/meta/gpu_packet_notes.h"

namespace vantorque::sprites {
namespace {

constexpr uint32_t kSlotUse = 0x800433A0u, kDepthUse = 0x8003D488u, kMarkA = 0x8003C848u, kMarkB = 0x8003CAD4u;
constexpr uint32_t kPacketSites[] = {0x8003BB88u, 0x8003BFB0u, kMarkA, kMarkB, kDepthUse, kSlotUse};
constexpr uint32_t kFogStart = 0x494, kBandBase = 0x800775D0u, kFrames = 0x80076DE8u;
constexpr uint32_t gp = 28;

// One frame's contents, known by hash: factor applies when the object's flag byte is zero, flagged
// for other values.
struct ScaleRow {
    uint32_t hash;
    float factor, flagged;
};
constexpr ScaleRow kScales[] = {{0x746B8DC4u, 10.0f, 4.0f}, {0x2CCAD423u, 8.0f, 1.0f}, {0x3A4EBF69u, 4.0f, 1.0f}};

// True when room bytes starting at a end by 0x80200000. Taking room off the limit, not adding it
// to a, keeps the test from wrapping: with room 56 the last address accepted is 0x801FFFC8.
bool in_ram(uint32_t a, uint32_t room) { return a >= 0x80000000u && a <= 0x801FFFFFu && a <= 0x80200000u - room; }

// Hands a record out once: the slot-use site empties the slot that s6 names, the others take the
// current capture only if its site lists this pc as a use. Without a match the record stays
// zeroed, and note drops it for its z of 0.
SpriteProjection take_record(cpu_state* c, uint32_t pc) {
    ReorderState& s = reorder_state();
    SpriteProjection p{};
    if (pc == kSlotUse) {
        if (c->r[s6] < uint32_t(kSlots)) {
            p = s.slots[c->r[s6]];
            s.slots[c->r[s6]] = SpriteProjection{};
        }
    } else if (const SpriteCaptureSite* site = capture_site(s.capture_pc);
               site && (site->use_pc == pc || site->second_use_pc == pc)) {
        p = s.capture;
    }
    // Cleared whether or not the capture matched, so it cannot attach itself to a later packet.
    s.capture_pc = 0;
    return p;
}

// The fog start is a guest word: any value.
int fog_steps(int32_t depth, int32_t start) {
    // The 64-bit difference cannot overflow, and the clamp leaves steps 0 to 11: depth 1000 with
    // start 500 gives 500 >> 6 = 7.
    return int(std::clamp<int64_t>(int64_t(depth) - start, 0, 767) >> 6);
}

// The game kept the fog value of the stored depth; the sprite now sorts at another.
void mend_fog_step(cpu_state* c, uint32_t packet, const SpriteProjection& p) {
    int t = 0;
    if (!far_rendering::relink_fade(packet, p.ordered_depth, p.stored_depth, &t)) {
        const int32_t start = int32_t(c->read32(c->r[gp] + kFogStart));
        // With start 500, stored 1000 and ordered 800 the steps are 7 and 4, so t is 3 and the
        // halfword grows by 192.
        t = fog_steps(p.stored_depth, start) - fog_steps(p.ordered_depth, start);
    }
    if (t == 0) return;
    const uint32_t fog = c->r[s1] + 8;
    // A negative t wraps as unsigned, and the mask turns that back into a 16-bit subtraction.
    c->write16(fog, (c->read16(fog) + uint32_t(t) * 64) & 0xFFFFu);
}

bool fits(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

void depth_use(cpu_state* c, uint32_t packet, SpriteProjection& p) {
    const SpritePlane plane = sprite_plane_from_projection(p);
    const bool all = c->read8 && c->read16 && c->read32 && c->write16 && c->write32;
    if (plane.valid && all && p.remapped_depth != p.stored_depth && r(c, s7) == p.stored_depth) {
        // Only a move nearer that changes depth >> 3 needs quads moved: 805 to 798 goes from 100
        // to 99, while 805 to 801 stays at 100. If the re-link fails, s7 keeps the stored depth.
        const bool crosses = p.remapped_depth < p.stored_depth && p.remapped_depth >> 3 != p.stored_depth >> 3;
        if (!crosses || ot_relink_sprite_entry(ot_walker(c), p.stored_depth, p.remapped_depth,
                                               packet_quad_bounds(c, packet), plane, reorder_state().moved))
            c->r[s7] = uint32_t(p.remapped_depth);
    }
    if (!p.position_valid) return;
    p.y_fraction = 0;
    kind3_projection_from_object(c, packet, p);
}

float note_scale(cpu_state* c) {
    const uint32_t obj = c->r[s3];
    if (!c->read8 || !c->read32 || !in_ram(obj, 30)) return 1;
    const uint32_t i = c->read8(obj + 26), flag = c->read8(obj + 29);
    if (i == 255) return 1;
    // A scale of 0 is still noted, since the caller leaves out only 1.
    if (i < 12 && flag == 1) return 0;
    const uint32_t frame = c->read32(kFrames + 4 * i);
    if (!in_ram(frame, 56)) return 1;
    uint32_t h = 0x811C9DC5u;
    for (uint32_t b = 8; b < 56; ++b) {
        // The hash is FNV-1a over bytes 8 to 39 and 44 to 55; the four between may differ without
        // losing the match.
        if (b >= 40 && b < 44) continue;
        h = (h ^ c->read8(frame + b)) * 16777619u;
    }
    for (const ScaleRow& row : kScales)
        if (row.hash == h) return flag ? row.flagged : row.factor;
    return 1;
}

void note(cpu_state* c, uint32_t pc, uint32_t packet, const SpriteProjection& p) {
    // The upper bound keeps 8 * z within a signed 32-bit value, at most 0x7FFFFFF8; the lower one
    // drops empty records.
    if (p.z < 1 || p.z > 0x0FFFFFFF) return;
    gpu_packet_note_begin(c, packet, 8 * p.z);
    if (pc == kMarkA || pc == kMarkB) {
        gpu_packet_note_mark(packet);
        if (const float scale = note_scale(c); scale != 1) gpu_packet_note_scale(packet, scale);
    }
    if (pc == kSlotUse) {
        if (p.key || std::any_of(p.uv_inset, p.uv_inset + 4, [](float v) { return v != 0; }))
            gpu_packet_note_uv_inset(packet, p.uv_inset, p.key);
        if (p.glow_radius > 0) gpu_packet_note_glow(packet, 0.1f, 0.5f, p.glow_radius);
    }
    if (p.kind_code && pc != kDepthUse) gpu_packet_note_kind(packet, p.kind_code, p.material);
    if (!p.position_valid) return;
    gpu_packet_note_position(packet, p.x, p.y_fraction);
    if (!p.extent_valid) return;
    gpu_packet_note_extent(packet, p.y, p.width, p.height, p.rederived, pc == kSlotUse);
    // Undoes the projection: a 32-pixel width at z 320 is 64 units, noted as 64 * 8 * 0.5 = 256.
    if (p.band_valid)
        gpu_packet_note_ground(packet, float(p.band), float(p.width / 65536.0 * p.z / 160 * 8 * 0.5));
}

}  // namespace

void kind3_projection_from_object(cpu_state* c, uint32_t packet, SpriteProjection& p) {
    // Cleared first, so the early returns below leave the extent invalid.
    p.extent_valid = 0;
    if (!c->read32 || !c->read16 || !c->read8 || p.z <= 0) return;
    const int64_t z = p.z;
    const int64_t e = int32_t(c->read32(c->r[s6] + 248)), f = int32_t(c->read32(c->r[s6] + 252));
    const int64_t o = int64_t(c->read16(c->r[s5] + 40)) - int32_t(c->read32(kBandBase)) -
                      int32_t(c->read32(c->r[s6] + 244));
    const int64_t W = e * 160 / z, H = f * 160 / z;
    if (W <= 0 || H <= 0) return;
    const auto low = [&](uint32_t offset) { return int64_t(int16_t(c->read32(packet + offset) & 0xFFFF)); };
    const auto high = [&](uint32_t offset) { return int64_t(int16_t(c->read32(packet + offset) >> 16)); };
    // Corners are inclusive, hence the + 1: a 25-pixel quad runs from x 100 to 124.
    if (low(16) - low(8) + 1 != W || high(24) - high(8) + 1 != H) return;
    // Each quotient truncates on its own; joined into one division they could miss the packet's
    // top by a pixel.
    if (high(8) != vertical_camera::horizon_y() - o * 160 / z - H / 2) return;
    // 0xA00000 is 160 in 16.16, so the fraction dropped from W and H is kept here: e 51 at z 320
    // gives W 25 but a width of 25.5.
    const int64_t y = vertical_camera::screen_offset_y() - o * 0xA00000 / z, width = e * 0xA00000 / z,
                  height = f * 0xA00000 / z;
    if (!fits(y) || !fits(width) || !fits(height)) return;
    p.y = int32_t(y);
    p.width = int32_t(width);
    p.height = int32_t(height);
    p.rederived = 1;
    p.extent_valid = 1;
}

}  // namespace vantorque::sprites

extern "C" void vantorque_sprite_packet_hook(cpu_state* ctx, uint32_t pc, uint32_t packet, int32_t) {
    namespace sp = vantorque::sprites;
    if (!ctx || std::find(std::begin(sp::kPacketSites), std::end(sp::kPacketSites), pc) == std::end(sp::kPacketSites))
        return;
    // Taken before the shadow test, so a shadow pass uses the record up as well.
    sp::SpriteProjection p = sp::take_record(ctx, pc);
    const bool shadow = vantorque::screens::shadow_pass_active();
    if (pc == sp::kSlotUse && !shadow && p.ordered_depth != p.stored_depth && sp::r(ctx, sp::s4) == p.ordered_depth &&
        ctx->read32 && ctx->read16 && ctx->write16)
        sp::mend_fog_step(ctx, packet, p);
    // Captured pixel sizes can be confirmed only at kMarkA; at the other sites a record that
    // carries them loses its extent.
    if (p.pixels_valid && !(pc == sp::kMarkA && sp::r(ctx, sp::s6) == p.first_pixels && sp::r(ctx, sp::s2) == p.second_pixels))
        p.extent_valid = 0;
    if (shadow) return;
    // Must run before note, because it may fill in the extent that note passes on.
    if (pc == sp::kDepthUse) sp::depth_use(ctx, packet, p);
    sp::note(ctx, pc, packet, p);
}
