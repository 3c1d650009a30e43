// Far rendering's hooks: the compiled-in hook at its 31 sites, and the PC hooks at the
// frame render routine, the sector edge pass and the room objects.
#include <cstdio>

#include "game/far/far_internal.h"
#include "game/far/far_rendering.h"
#include "game/far/edge_pass.h"
#include "game/far/read_sites.h"
#include "game/far/vista.h"
#include "game/far/sector_sites.h"

namespace vantorque::far_rendering {
namespace {

constexpr uint32_t kFrameFinish = 0x8004279Cu, kFinishWord = 0x8FBF016Cu;

// The sites that make only the shadow-pass check.
constexpr struct {
    uint32_t pc, word;
} kCheckSites[] = {
    {0x8003A390u, 0xA082001Fu}, {0x8003A964u, 0x00681021u},
    {0x8003AA74u, 0x00AC1021u}, {0x8003B8D8u, 0x0072182Au}, {0x8003BCECu, 0x0053102Au}, {0x8003C178u, 0x0077182Au},
    {0x8003CD70u, 0x0077182Au},
};

// The word each read site's load has: lw rt, 0x4A0(gp) or lw rt, 0x494(gp).
uint32_t read_word(const ReadSite& s) { return 0x8F800000u | s.rt << 16 | (s.fog ? 0x494u : 0x4A0u); }

void shadow_check(cpu_state* ctx) {
    std::lock_guard<std::mutex> hold(lock());
    abort_in_shadow(screens::memory(ctx));
}

}  // namespace

bool install_hooks(const screens::Registry& registry) {
    const struct {
        const char* group;
        uint32_t pc;
        MorvelantV4::PcHookFn fn;
    } hooks[] = {{"vantorque.far_rendering.renderer", 0x80040E68u, renderer_hook},
                 {"vantorque.far_rendering.sector_edges", 0x80046134u, sector_edges_hook},
                 {"vantorque.far_rendering.room_objects", 0x8003B78Cu, room_objects_hook}};
    for (const auto& h : hooks) {
        if (registry.pc_hook(h.group, h.pc, h.fn)) continue;
        std::fputs("vantorque: failed to register far-rendering hook\n", stderr);
        return false;
    }
    return true;
}

// The render arena's per-frame update comes with the render arena.
void renderer_hook(cpu_state* ctx, uint32_t) { begin_frame(ctx); }

void room_objects_hook(cpu_state* ctx, uint32_t) {
    const uint32_t cursor = ctx->read32(kPacketCursor);
    {
        std::lock_guard<std::mutex> hold(lock());
        if (state().vista_open) {  // opened by the level-13 vista only
            restore_vista_distance(screens::memory(ctx));
            drop_cache_from(cursor);
            register_object_packets(cursor);
        }
    }
    if (shadow_pass()) return;
    close_packet_band(cursor);
    clear_edge_pass();
}

}  // namespace vantorque::far_rendering

namespace fr = vantorque::far_rendering;

extern "C" void vantorque_far_rendering_hook(cpu_state* ctx, uint32_t pc, uint32_t word, int32_t phase) {
    if (phase != 1) return;
    if (pc == fr::kFrameFinish) {
        if (word != fr::kFinishWord) return;
        std::lock_guard<std::mutex> hold(fr::lock());
        const vantorque::screens::Memory m = vantorque::screens::memory(ctx);
        if (fr::shadow_pass())
            fr::end_frame_locked(m);
        else
            fr::finish_frame_locked(m);
        return;
    }
    if (const fr::ReadSite* site = fr::read_site(pc)) {
        if (word == fr::read_word(*site)) fr::run_read_site(ctx, *site);
        return;
    }
    if (fr::run_sector_site(ctx, pc, word) || fr::run_edge_site(ctx, pc, word)) return;
    for (const auto& s : fr::kCheckSites)
        if (s.pc == pc && s.word == word) return fr::shadow_check(ctx);
}
