// The capture at the four sprite sites and the distance correction after it.
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "devices/gte/gte_project.h"
#include "game/camera/vertical_camera.h"
#include "game/sprites/sprites_internal.h"
#include "gpu/wide/ws_hooks.h"

namespace vantorque::sprites {
namespace {

constexpr std::array<SpriteCaptureSite, 4> kSites = {{
    {0x8003B98Cu, s0, 0x8003BB88u, 0, reg(a3), reg(a1), 0, s2, false},
    {0x8003BDA0u, s0, 0x8003BFB0u, 0, reg(a3), reg(a2), 1, s3, false},
    {0x8003C4B0u, s5, 0x8003C848u, 0x8003CAD4u, stack(0x18), stack(0x20), 2, s7, false},
    {0x8003D078u, s4, 0x8003D488u, 0, reg(t0), reg(a1), 3, s7, true},
}};

constexpr uint32_t kReciprocals = 0x80057E98u;  // the game's 16-bit reciprocal table

// The low byte is a register number; when it is 0, the bits above it are a byte offset from the
// stack pointer, which needs a reader.
std::optional<int64_t> operand(const cpu_state* c, Operand o) {
    if (o & 0xFF) return r(c, o & 0xFF);
    if (!c->read32) return std::nullopt;
    return int32_t(c->read32(c->r[sp] + (o >> 8)));
}

bool in_range(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

struct Extent {
    int32_t pixels, fixed;
    bool valid;
};
Extent project_sprite_extent(int64_t v, int64_t size, int64_t divisor, int64_t z) {
    if (divisor == 0) return {0, 0, false};
    const int64_t pixels = size * (v * 160 / z) / divisor;
    if (!in_range(pixels, 1, 511)) return {0, 0, false};
    const int64_t exact = v * size * 0xA00000 / (divisor * z);
    // The fixed size may exceed the whole pixels by at most 1.5. With v 1, size 200, divisor 10
    // and z 90 the pixels are 20 and the exact value about 35.6, so 21.5 is used.
    return {int32_t(pixels), int32_t(std::min<int64_t>(pixels * 65536 + 0x18000, exact)), true};
}

void set_scaled(SpriteProjection& p, int64_t w, int64_t h) {
    if (!in_range(w, 1, 65535) || !in_range(h, 1, 65535)) return;
    // 0xA00000 is 160 in 16.16 fixed point: a width of 32 at depth 320 gives 16 pixels.
    p.width = int32_t(w * 0xA00000 / p.z);
    p.height = int32_t(h * 0xA00000 / p.z);
    p.extent_valid = 1;
}

void kind2_extent(cpu_state* c, SpriteProjection& p) {
    const uint32_t S = c->read32(c->r[sp] + 0x28), u = c->read8(c->r[s3] + 29);
    const int64_t v = int32_t(c->read32(S + (u ? 24 : 20)));
    const uint32_t w = c->read8(S + u + 48), h = c->read8(S + u + 52);
    if (!in_range(v, 1, 65535) || !w || !h) return;
    Extent a = project_sprite_extent(v, c->read8(c->r[s4] + 8), w, p.z);
    const Extent b = project_sprite_extent(v, c->read8(c->r[s4] + 9), h, p.z);
    if (!a.valid || !b.valid) return;
    if (c->r[fp] & 0xFF) {  // mirrored
        // A mirrored sprite is made two pixels wider in fixed point, and its whole-pixel width
        // carries the mirroring as a negative sign.
        a.fixed += 0x20000;
        a.pixels = -a.pixels;
    }
    p.width = a.fixed, p.height = b.fixed;
    p.first_pixels = a.pixels, p.second_pixels = b.pixels;
    p.pixels_valid = p.extent_valid = 1;
}

void kind3_extent(cpu_state* c, SpriteProjection& p) {
    const uint32_t obj = c->r[s6], mode = c->read8(c->r[s5] + 0x3A);
    const uint32_t k = mode == 7 || mode == 8 ? 0 : (c->r[s0] & 0xFF);
    const uint32_t R = c->read32(obj) + 20 * (c->read8(c->r[s5] + 0x3B) + k);
    const int64_t q = c->read16(kReciprocals + 2 * c->read32(obj + 12));
    const int64_t d = int64_t(c->read16(kReciprocals + 2 * uint32_t(p.z))) * 160;
    const int64_t w = int64_t(c->read8(R + 8)) * int32_t(c->read32(obj + 0x1C)) * q >> 16;
    const int64_t h = int64_t(c->read8(R + 9)) * q * int32_t(c->read32(obj + 0x18)) >> 16;
    const int64_t pw = w * d >> 16, ph = h * d >> 16;
    // The sizes worked out through the reciprocal table must equal those the game holds in s2 and
    // s3; otherwise the extent stays invalid.
    if (in_range(pw, 1, 511) && in_range(ph, 1, 511) && pw == r(c, s2) && ph == r(c, s3)) set_scaled(p, w, h);
}

void extent(cpu_state* c, const SpriteCaptureSite& site, SpriteProjection& p) {
    if (!c->read32 || !c->read16 || !c->read8) return;
    switch (site.kind) {
        case 0: set_scaled(p, int32_t(c->read32(c->r[s5] + 4)), int32_t(c->read32(c->r[s5] + 8))); break;
        case 1: {
            const int64_t w = c->read8(c->r[s2] + 8), h = c->read8(c->r[s2] + 9);
            set_scaled(p, w, h);
            // At least one and a half times as wide as high: 48 by 32 just qualifies.
            if (p.extent_valid && 2 * w >= 3 * h && c->read8(c->r[s4] + 10) < 10) p.kind_code = 3;
            break;
        }
        case 2: kind2_extent(c, p); break;
        default: kind3_extent(c, p); break;
    }
}

}  // namespace

const std::array<SpriteCaptureSite, 4>& capture_sites() { return kSites; }

const SpriteCaptureSite* capture_site(uint32_t pc) {
    for (const auto& s : kSites)
        if (s.pc == pc) return &s;
    return nullptr;
}

// Repeats the game's projection from its operands and accepts it when the result equals the screen
// position in v0 and v1. Until then the returned record is all zero, with position_valid unset; a
// later failure in the extent leaves the position valid.
SpriteProjection capture_sprite_projection(cpu_state* ctx, const SpriteCaptureSite& site) {
    SpriteProjection p{};
    const int64_t z = r(ctx, site.depth_reg);
    const auto x0 = operand(ctx, site.x), y0 = operand(ctx, site.y);
    if (z <= 0 || !x0 || !y0 || ctx->r[a0] == 1) return p;
    const int64_t sx = *x0 * 160 / z, sy = *y0 * 160 / z;
    // With the centre at 160 added, this is the range -4096 to 4096.
    if (!in_range(sx, -4256, 3936)) return p;
    if (sy != r(ctx, v1) || ws_scale_screen_x(int32_t(sx + 160)) != r(ctx, v0)) return p;
    p.z = int32_t(z);
    p.x = int32_t(ws_scale_screen_x_fixed(int32_t(sx + 160), int32_t((*x0 * 160 % z) * 65536 / z)));
    // The remainder of the division, negated because p.y counts the other way: a y of 10 at depth
    // 300 gives 5 pixels and a remainder of 100, so the fraction is -21845 and the offset from the
    // centre about -5.33 pixels.
    p.y_fraction = int32_t(-((*y0 * 160 % z) * 65536) / z);
    p.y = int32_t(vertical_camera::screen_offset_y() + int64_t(p.y_fraction) - sy * 65536);
    p.position_valid = 1;
    extent(ctx, site, p);
    if (site.kind == 3 && ctx->read32 && ctx->read16 && ctx->read8) kind3_extras(ctx, p);
    return p;
}

void correct_distance_register(cpu_state* ctx, const SpriteCaptureSite& site) {
    int32_t p = 1, q = 1;
    gte_get_aspect(&p, &q);
    const auto x = operand(ctx, site.x);
    const int64_t zd = r(ctx, site.depth_reg);
    if (p < 1 || q < 1 || !x || zd < 1) return;
    const int64_t rx = std::llabs(*x);
    const auto finish = [&](int64_t v) { return site.slim ? std::max<int64_t>(v - 24, 8) : v; };
    // The register is rewritten only if it holds exactly the expected distance, three eighths of
    // |x| plus the depth, less 24 but at least 8 at a slim site.
    if (r(ctx, site.distance_reg) != finish((3 * rx >> 3) + zd)) return;
    // The same formula with |x| scaled by p / q: for x 800, depth 1000 and 4 / 3, the distance
    // goes from 1300 to 1399 when the site is not slim.
    ctx->r[site.distance_reg] = uint32_t(finish(((p * rx / q) * 3 >> 3) + zd));
}

}  // namespace vantorque::sprites
