// The combat hooks: with the look pitch the game's target band, aim gap, elevation choice
// and close hits follow where the player looks. They run before their instructions.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/camera/camera_internal.h"
#include "game/camera/vertical_camera.h"

namespace vantorque::vertical_camera {
namespace {

constexpr uint32_t kTargetWord = 0x80071560u, kClassTable = 0x80076E3Cu, kElevationTable = 0x80057E58u;
constexpr int kA0 = 4, kA1 = 5, kA2 = 6, kA3 = 7, kS0 = 16, kS1 = 17, kS2 = 18, kS3 = 19, kS4 = 20, kS6 = 22;

bool valid(uint32_t a, uint32_t room) { return a >= 0x80000000u && a <= 0x80200000u - room; }

struct Reader {
    cpu_state* ctx;
    int32_t word(uint32_t a) const { return int32_t(ctx->read32(a)); }
    int32_t half(uint32_t a) const { return int16_t(ctx->read16(a)); }
    int32_t uhalf(uint32_t a) const { return int32_t(ctx->read16(a) & 0xFFFF); }
    int32_t byte(uint32_t a) const { return int32_t(ctx->read8(a) & 0xFF); }
};

bool combat(cpu_state* ctx) { return combat_active(screens::memory(ctx)); }

// The octagonal distance the game measures with.
int64_t octagonal(int64_t dx, int64_t dz) {
    const int64_t a = std::llabs(dx), b = std::llabs(dz);
    return int64_t(double(std::min(a, b)) * 0.375) + std::max(a, b);
}

int64_t floor_div(int64_t n, int64_t d) { return n / d - ((n % d != 0) && ((n < 0) != (d < 0))); }

// The shot and its target as the elevation choice reads them.
struct Aim {
    Reader r;
    int64_t a, c, w, half, radius, limit, start_h, target_h;
    int64_t climb(int index, bool* fits) const {
        const int64_t raw = (a * w * r.uhalf(kElevationTable + 2u * uint32_t(index))) >> 8;
        *fits = raw >= -0x8000 && raw <= 0x7FFF;
        return std::clamp(raw, -limit, limit) >> 6;
    }
    // The shot's height above the target's at step k with a per-step climb.
    int64_t above(int64_t k, int64_t step_climb) const { return ((start_h + k * step_climb) >> 3) - target_h; }
};

}  // namespace

void target_band_hook(cpu_state* ctx, uint32_t) {
    const State& s = state();
    if (s.slope == 0.0 || s.free_aim || !combat(ctx)) return;
    const uint32_t s6 = ctx->r[kS6];
    if (!valid(s6, 44)) return;
    const int64_t w = int32_t(ctx->read32(s6 + 40));
    if (w < 2) return;
    const int64_t centre = std::llround(double(int32_t(ctx->r[kS4])) * s.slope) - int32_t(ctx->r[kA1]);
    ctx->r[kA3] = uint32_t(std::max<int64_t>(0, std::llabs(centre) - w / 2 + 1));
}

void aim_gap_hook(cpu_state* ctx, uint32_t) {
    if (combat(ctx)) ctx->r[3] = std::min(ctx->r[2], ctx->r[3]);
}

void elevation_hook(cpu_state* ctx, uint32_t pc) {
    if (state().free_aim || !combat(ctx)) return;
    const Reader r{ctx};
    const uint32_t shot = ctx->r[kS0], target = ctx->read32(kTargetWord), weapon = ctx->r[kS3];
    if (!valid(shot, 22) || !valid(target, 55) || !valid(weapon, 35)) return;
    const uint32_t kind = ctx->read32(kClassTable + 4u * uint32_t(r.byte(target + 54)));
    if (!valid(kind, 128)) return;
    const bool lobbed = pc == 0x8002DFE0u || pc == 0x8002E128u;
    // 1. The target's half height, the shot's direction, the weapon's kind.
    const int64_t half = r.word(kind + 40) / 2;
    const int32_t step_x = r.half(shot + 16) >> 6, step_z = r.half(shot + 18) >> 6;
    const double dx = step_x * 0.125, dz = step_z * 0.125, d2 = dx * dx + dz * dz;
    if (half <= 0 || d2 == 0.0 || r.byte(weapon + 32) > 8) return;
    // 2. How far along its path the target lies, and the game's index there.
    const int64_t w = lobbed ? 32 : r.byte(weapon + 34);
    const double along = ((r.uhalf(target + 22) - r.word(shot + 4) * 0.125) * dx +
                          (r.uhalf(target + 24) - r.word(shot + 8) * 0.125) * dz) /
                         d2;
    if (along < 0) return;
    const double steps = double(w) * along * 0.5;
    const uint32_t game_index = ctx->r[2];
    if (steps > 4095 || game_index > 4127) return;
    const int first = int(std::lround(std::max(steps, 1.0))) + 32;
    // 3. The climbs toward the target: the new one from A, the game's from C.
    Aim aim{r,
            0,
            0,
            w,
            half,
            r.word(kind + 36),
            int64_t(r.byte(weapon + 34)) * 160,
            r.word(shot + 12),
            r.uhalf(target + 26)};
    int64_t a = aim.target_h - (r.word(shot + 12) >> 3);
    const int64_t u = r.word(kind + 124), c = a + u;
    if (std::llabs(u) < half) a += u;
    aim.a = a, aim.c = c;
    const int64_t game_raw = int16_t((c * w * r.uhalf(kElevationTable + 2u * game_index)) >> 8);
    const int64_t game_clamped = std::clamp(game_raw, -aim.limit, aim.limit), game_climb = game_clamped >> 6;
    bool first_fits = false;
    const int64_t first_climb = aim.climb(first, &first_fits);
    if (a == 0 && game_clamped >= 0 && game_clamped <= 63) return;
    // 4. Walk the path to where the shot meets the target.
    const int n = r.byte(weapon + 33) ? r.byte(weapon + 33) : 256;
    if (n == 1) return;
    int64_t x = r.word(shot + 4), z = r.word(shot + 8);
    int chosen = -1;
    bool searched = false;
    for (int k = 1; k < n; ++k) {
        x += step_x, z += step_z;
        if (octagonal((x >> 3) - r.uhalf(target + 22), (z >> 3) - r.uhalf(target + 24)) >= aim.radius) continue;
        if (std::llabs(aim.above(k, game_climb)) < half) return;
        if (first_fits && std::llabs(aim.above(k, first_climb)) < half) {
            chosen = first;
            break;
        }
        if (searched) continue;
        searched = true;
        // The lowest index whose climb does not carry the shot half the target's height past it.
        const auto short_of = [&](int index) {
            bool fits = false;
            const int64_t h = aim.above(k, aim.climb(index, &fits));
            return fits && (a >= 0 ? h < half : h > -half);
        };
        int lo = 33, hi = 4128;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (short_of(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        bool fits = false;
        if (lo <= 4127 && std::llabs(aim.above(k, aim.climb(lo, &fits))) < half && fits) {
            chosen = lo;
            break;
        }
    }
    // 5. The chosen index, and the aim point moved by the target's offset.
    if (chosen < 0) return;
    ctx->r[2] = uint32_t(chosen);
    if (a == c) return;
    if (lobbed)
        ctx->r[kA0] += uint32_t(a - c);
    else
        ctx->lo = uint32_t(a * w);
}

void close_hit_hook(cpu_state* ctx, uint32_t pc) {
    const bool distance_site = pc == 0x80022918u;
    const int64_t a0 = int32_t(ctx->r[kA0]), v0 = int32_t(ctx->r[2]), a1 = int32_t(ctx->r[kA1]),
                  v1 = int32_t(ctx->r[3]);
    if (distance_site ? (a0 - v0 < 0 || a0 - v0 > 88) : std::llabs(a0 - a1) < v1) return;
    const Reader r{ctx};
    const uint32_t s1 = ctx->r[kS1], s2 = ctx->r[kS2], s0 = ctx->r[kS0], a2 = ctx->r[kA2];
    if (!valid(s1, 29) || r.byte(s1 + 26) != 14 || !valid(s2, 33) || r.byte(s2 + 32) != 11 || !valid(s0, 28) ||
        !valid(a2, 40) || !combat(ctx))
        return;
    const int64_t dir[3] = {r.half(s1 + 16) >> 6, r.half(s1 + 18) >> 6, r.half(s1 + 20) >> 6};
    const int64_t start[3] = {r.word(s1 + 4) - dir[0], r.word(s1 + 8) - dir[1], r.word(s1 + 12) - dir[2]};
    const int64_t w = r.uhalf(s0 + 26), l = distance_site ? v1 / 2 : v1;
    if (l <= 0) return;
    const int64_t tx = r.uhalf(s0 + 22), tz = r.uhalf(s0 + 24), radius = r.word(a2 + 36);
    const int64_t h0 = (start[2] >> 3) - w, h1 = ((start[2] + dir[2]) >> 3) - w;
    if (std::llabs(h0) > l && std::llabs(h1) > l && (h0 > 0) == (h1 > 0)) return;
    // A sample a/b of the way along the step, in the game's units (rounded down or up).
    const auto sample = [&](int64_t a, int64_t b, bool up) {
        int64_t p[3];
        for (int i = 0; i < 3; ++i) {
            const int64_t num = b * start[i] + a * dir[i];
            p[i] = up ? -floor_div(-num, 8 * b) : floor_div(num, 8 * b);
        }
        const int64_t distance = octagonal(p[0] - tx, p[1] - tz);
        if (std::llabs(p[2] - w) > l || distance >= radius) return false;
        ctx->r[kA0] = uint32_t(distance_site ? distance : p[2]);
        return true;
    };
    if (sample(0, 1, false)) return;
    for (int axis = 0; axis < 3; ++axis) {
        const int64_t span = std::llabs(dir[axis]);
        if (span == 0) continue;
        const int64_t rem = start[axis] & 7;
        for (int64_t o = dir[axis] > 0 ? (8 - rem) & 7 : rem; o <= span; o += 8)
            if (sample(o, span, false) || sample(o, span, true)) return;
    }
}

}  // namespace vantorque::vertical_camera
