/*
 * Sorts the committed plan's disc writes and overlays by sector, so that a sector read looks up
 * only its own entries. The lists hold positions in the plan's vectors, not copies, so they must
 * be rebuilt whenever the plan changes.
 */
#include "mods/mod_disc_index.h"

namespace MorvelantV4 {

void mod_disc_index_clear(ModRuntimeState& s) {
    s.raw_patch_index.clear();
    s.user_patch_index.clear();
    s.raw_overlay_index.clear();
    s.user_overlay_index.clear();
}

void mod_disc_index_build(ModRuntimeState& s) {
    mod_disc_index_clear(s);
    const ModResolution& plan = s.committed_plan;
    for (size_t i = 0; i < plan.writes.size(); ++i) {
        const ModPlanWrite& w = plan.writes[i];
        if (w.target == ModPatchTarget::disc_raw) s.raw_patch_index[uint32_t(w.address / 2352)].push_back(i);
        if (w.target == ModPatchTarget::disc_user) s.user_patch_index[uint32_t(w.address / 2048)].push_back(i);
    }
    for (size_t j = 0; j < plan.overlays.size(); ++j) {
        const ModPlanOverlay& o = plan.overlays[j];
        if (o.payload.empty()) continue;
        const bool raw = o.target == ModPatchTarget::disc_raw;
        const uint64_t g = raw ? 2352 : 2048;
        ModSectorIndex& index = raw ? s.raw_overlay_index : s.user_overlay_index;
        // Runs to the sector of the last byte: 1000 raw bytes at offset 2000 end at 2999 and touch
        // LBAs 0 and 1. An empty payload would make the -1 wrong, hence the skip above.
        for (uint64_t lba = o.offset / g; lba <= (o.offset + o.payload.size() - 1) / g; ++lba)
            index[uint32_t(lba)].push_back(j);
    }
}

}  // namespace MorvelantV4
