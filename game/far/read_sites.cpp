// The far-distance and fog-start read sites: the game's object code sees the fade end and
// a fog that follows the fade curve, while its sector code keeps the farther distance.
#include <algorithm>

#include "game/far/far_internal.h"
#include "game/far/read_sites.h"
#include "game/far/vista.h"

namespace vantorque::far_rendering {
namespace {

constexpr uint32_t kShadedObjectsSite = 0x8003B2CCu, kWalkReachSite = 0x8003A914u;

const ReadSite kSites[] = {
    {0x8003A914u, false, 12, 0xA4, {0x800410E0u, 0x8003AE54u, 0x8003AF1Cu}, 0, 0, false, false},
    {0x8003B8C8u, false, 3, 0x3C, {0x800411ACu}, 0, 0, false, false},
    {0x8003BCE0u, false, 2, 0x3C, {0x800411B4u}, 0, 0, false, false},
    {0x8003C168u, false, 3, 0x54, {0x800411BCu}, 0, 0, false, false},
    {0x8003CD64u, false, 3, 0x3C, {0x800411C4u}, 0, 0, false, false},
    {0x8003B2CCu, true, 2, 0x9C, {0x8004106Cu, 0x8003A168u}, 1, 3, false, false},
    {0x8003BA30u, true, 2, 0x3C, {0x800411ACu}, 0, 18, true, false},
    {0x8003BE40u, true, 2, 0x3C, {0x800411B4u}, 0, 19, true, false},
    {0x8003C628u, true, 2, 0x54, {0x800411BCu}, 0, 23, true, false},
    {0x8003C878u, true, 2, 0x54, {0x800411BCu}, 0, 23, false, false},
    {0x8003D28Cu, true, 2, 0x3C, {0x800411C4u}, 0, 23, false, false},
    {0x8003FB0Cu, true, 4, 0xBC, {0x8004122Cu}, 2, 2, false, false},
    {0x80043184u, true, 2, 0x44, {0x80043FE0u}, 0, 20, true, true},
};

// The caller check: the saved return address at sp + offset is one of the row's.
bool called_from(cpu_state* ctx, const ReadSite& site) {
    const uint32_t sp = ctx->r[29];
    if (!in_ram(sp, site.ra_offset + 4)) return false;
    const uint32_t ra = ctx->read32(sp + site.ra_offset);
    return std::find(std::begin(site.callers), std::end(site.callers), ra) != std::end(site.callers) && ra != 0;
}

int depth_of(const cpu_state* ctx, const ReadSite& site) {
    const int32_t r = int32_t(ctx->r[site.depth_reg]);
    return site.depth_mode == 1 ? r >> 1 : site.depth_mode == 2 ? 1028 - 30 * r : r;
}

// In a shadow pass with the frame open: the frame ends and rt gets the game's value back.
bool shadow_step(cpu_state* ctx, const ReadSite& site) {
    const DistancePatch p = state().patch;
    if (!abort_in_shadow(screens::memory(ctx))) return false;
    const int32_t written = site.fog ? p.written_fog : p.written_far, game = site.fog ? p.game_fog : p.game_far;
    if (site.rt && ctx->r[site.rt] == uint32_t(written)) ctx->r[site.rt] = uint32_t(game);
    return true;
}

void far_read_site(cpu_state* ctx, const ReadSite& site) {
    std::lock_guard<std::mutex> hold(lock());
    const DistancePatch& p = state().patch;
    if (!p.patched || shadow_step(ctx, site)) return;
    if (p.written_far == p.game_far || !site.rt || !called_from(ctx, site)) return;
    if (ctx->r[site.rt] != uint32_t(p.written_far)) return;
    // The walk's own reach: along the level-13 vista's chain it is the vista's.
    ctx->r[site.rt] = uint32_t(site.pc == kWalkReachSite ? vista_far_distance(screens::memory(ctx), ctx->r[18]) : p.fade_end);
}

void fog_read_site(cpu_state* ctx, const ReadSite& site) {
    std::lock_guard<std::mutex> hold(lock());
    State& s = state();
    if (s.patch.patched) shadow_step(ctx, site);
    if (site.list_in_s5) s.room_objects = 0;
    if (!s.band.on || shadow_pass() || !called_from(ctx, site)) return;
    uint32_t& rt = ctx->r[site.rt];
    if (rt != ctx->read32(kFogWord)) return;
    if (site.pc == kShadedObjectsSite) {
        if (s.patch.patched) rt = uint32_t(s.patch.game_fog);
        return;
    }
    const int h = depth_of(ctx, site);
    const int l = fade_amount_locked(h - s.band.start);
    rt = uint32_t(h - l);
    uint32_t packet = ctx->read32(kPacketCursor);
    if (site.list_in_s5) packet = s.room_objects = ctx->r[21];
    if (!site.cached || !s.band.smooth) return;
    const uint32_t key = cache_key(packet);
    if (key == 0) return;
    store_entry(key, {s.generation, 4 * std::clamp(l, 0, kFadeLength), false, 0, 0});
}

}  // namespace

const ReadSite* read_site(uint32_t pc) {
    for (const ReadSite& s : kSites)
        if (s.pc == pc) return &s;
    return nullptr;
}

void run_read_site(cpu_state* ctx, const ReadSite& site) {
    if (site.fog)
        fog_read_site(ctx, site);
    else
        far_read_site(ctx, site);
}

}  // namespace vantorque::far_rendering
