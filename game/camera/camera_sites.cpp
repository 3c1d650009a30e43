// The vertical camera's compiled-in hook: the frame render routine's return takes the
// change back, the horizon constants and culling tests follow the shifted horizon and the
// narrower view, and a launched shot climbs with the look pitch.
#include <cmath>
#include <cstdlib>

#include "game/camera/camera_internal.h"
#include "game/camera/vertical_camera.h"
#include "game/far/view_runtime.h"

namespace vantorque::vertical_camera {
namespace {

constexpr uint32_t kFrameReturn = 0x8004279Cu, kReturnWord = 0x8FBF016Cu;
constexpr uint32_t kTargetWord = 0x80071560u;

// ori rt, zero, 0x78: the game's screen centre line (into v1 at 0x8003D398, v0 elsewhere).
constexpr uint32_t kHorizonSites[] = {0x8003AD54u, 0x8003ADE4u, 0x8003B140u, 0x8003B1ECu, 0x8003B764u, 0x8003B990u,
                                      0x8003BDA4u, 0x8003C4B4u, 0x8003C99Cu, 0x8003D07Cu, 0x8003D398u, 0x8003F6B0u};
constexpr uint32_t horizon_word(uint32_t pc) { return pc == 0x8003D398u ? 0x34030078u : 0x34020078u; }

struct CullSite {
    uint32_t pc, word, bound, coordinate;
    bool negated;
};
constexpr CullSite kCullSites[] = {
    {0x8003B900u, 0x0205102Au, 5, 16, false}, {0x8003B90Cu, 0x0202102Au, 5, 16, true},
    {0x8003BD14u, 0x0206102Au, 6, 16, false}, {0x8003BD20u, 0x0202102Au, 6, 16, true},
    {0x8003CDB8u, 0x0065102Au, 5, 20, false}, {0x8003CDC4u, 0x0062102Au, 5, 20, true},
};

constexpr struct { uint32_t pc, word; } kShotSites[] = {{0x8002E4B8u, 0x92640022u}, {0x8002EAF0u, 0x92430020u}};

void frame_return(cpu_state* ctx) {
    restore_projection_distance(ctx);
    reset_projection(ctx, false);
}

void horizon_site(cpu_state* ctx, uint32_t word) {
    const uint32_t rt = (word >> 16) & 31;
    if (state().shift && rt != 0 && in_level(ctx)) ctx->r[rt] = uint32_t(state().horizon);
}

void cull_site(cpu_state* ctx, const CullSite& site) {
    const State& s = state();
    const double f = s.applied_h != 0 && s.applied_h < s.saved_h ? double(s.saved_h) / s.applied_h - 1.0 : 0.0;
    if ((!s.shift && f == 0.0) || (s.slope == 0.0 && f == 0.0) || !in_level(ctx)) return;
    const int64_t x = int32_t(ctx->r[site.coordinate]);
    const int64_t h = site.coordinate == 20 ? x + 64 : x;
    int64_t m = int32_t(ctx->r[site.bound]);
    if (site.negated) m = -m;
    const int64_t reach = std::llround(double(std::llabs(x)) * std::fabs(s.slope) + double(std::llabs(h)) * f);
    ctx->r[2] = h + reach < m ? 1 : 0;
}

void shot_site(cpu_state* ctx) {
    const State& s = state();
    const double slope = double(horizon_16(s.pitch) - kCentre) / kSlopeUnit;
    const screens::Memory m = screens::memory(ctx);
    const bool targeted = m.read32(kTargetWord) != 0;
    if ((slope == 0.0 && !s.free_aim) || !combat_active(m) || (targeted && !s.free_aim)) return;
    const uint32_t shot = ctx->r[screens::kS0];
    if (shot < 0x80000000u || shot > 0x80200000u - 21) return;
    const auto half = [&](uint32_t at) { return int16_t(ctx->read16(at)); };
    const int16_t x = half(shot + 16), z = half(shot + 18), y = half(shot + 20);
    int64_t v = std::llround(std::hypot(double(x), double(z)) * slope);
    if (!targeted) v += y;
    v = v < -0x8000 ? -0x8000 : v > 0x7FFF ? 0x7FFF : v;
    if (v != y) ctx->write16(shot + 20, uint32_t(v) & 0xFFFF);
}

}  // namespace
}  // namespace vantorque::vertical_camera

namespace vc = vantorque::vertical_camera;

extern "C" void vantorque_vertical_camera_hook(cpu_state* ctx, uint32_t pc, uint32_t word, int32_t phase) {
    if (phase != 1 || vc::shadow_pass()) return;
    if (pc == vc::kFrameReturn) {
        if (word == vc::kReturnWord) vc::frame_return(ctx);
        return;
    }
    for (uint32_t site : vc::kHorizonSites)
        if (site == pc) {
            if (word == vc::horizon_word(pc)) vc::horizon_site(ctx, word);
            return;
        }
    for (const vc::CullSite& site : vc::kCullSites)
        if (site.pc == pc) {
            if (site.word == word) vc::cull_site(ctx, site);
            return;
        }
    for (const auto& site : vc::kShotSites)
        if (site.pc == pc && site.word == word) return vc::shot_site(ctx);
}
