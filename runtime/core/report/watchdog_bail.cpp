// The bail table: wild returns seen by the interpreter and the function-entry hooks,
// counted per (site return address, wild PC), for the heartbeat's "bail_top" fields.
#include "core/bus/irq.h"
#include "core/cpu/cpu_state.h"
#include "core/report/freeze_watchdog.h"
#include "core/report/report_sources.h"
#include "core/report/watchdog_internal.h"

namespace {

constexpr uint32_t kProbeLimit = 16;

uint32_t bail_home(uint32_t site_ra, uint32_t wild_pc) {
    return (site_ra * 433u ^ wild_pc * uint32_t(-457)) & (BAIL_TABLE_SIZE - 1);
}

}  // namespace

extern "C" {

void bail_record(uint32_t site_ra, uint32_t site_sp, uint32_t wild_pc, uint32_t guest_sp) {
    const uint32_t frame = uint32_t(report_frame_count());
    if (!watchdog.first_bail.latched)
        watchdog.first_bail = bail_first_latch{site_ra, wild_pc, site_sp, guest_sp, frame,
                                               irq_handler_active != 0, 1};
    const uint32_t home = bail_home(site_ra, wild_pc);
    for (uint32_t i = 0; i < kProbeLimit; ++i) {
        bail_entry& e = watchdog.bails[(home + i) & (BAIL_TABLE_SIZE - 1)];
        if (e.used && e.site_ra == site_ra && e.wild_pc == wild_pc) {
            ++e.count;
            return;
        }
        if (!e.used) {
            e = bail_entry{site_ra, wild_pc, site_sp, guest_sp, 1, frame, 1};
            ++watchdog.bail_unique;
            return;
        }
    }
    // Sixteen foreign keys in a row: the home entry absorbs the count.
    ++watchdog.bails[home].count;
}

bail_summary bail_top(void) {
    bail_summary top{};
    const bail_entry* best = nullptr;
    for (const bail_entry& e : watchdog.bails)
        if (e.used && (!best || e.count > best->count)) best = &e;
    if (best) top = bail_summary{best->site_ra, best->wild_pc, best->site_sp, best->guest_sp,
                                 best->count, 0};
    top.unique_keys = watchdog.bail_unique;
    return top;
}

bail_first_latch bail_first(void) { return watchdog.first_bail; }

}  // extern "C"
