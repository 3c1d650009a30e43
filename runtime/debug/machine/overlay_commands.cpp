// The overlay loader and native execution commands. Their state, switches, probe and
// block list are the overlay loader's; until it is built in, each answers that it is
// missing. The static entry list is never linked into this program.
#include "debug/server/debug_commands.h"
#include "debug/server/missing_owner.h"

using namespace debug_detail;

void cmd_overlay_loader_status(int32_t id, const char*) { debug_reply_missing(id, kOverlayLoader); }
void cmd_overlay_candidates(int32_t id, const char*) { debug_reply_missing(id, kOverlayLoader); }

void cmd_overlay_static_entries(int32_t id, const char*) {
    debug_reply_error(id, "no static overlay dispatcher linked (GAME_OVERLAY_STATIC_C unset)");
}

void cmd_overlay_native_ring(int32_t id, const char*) { debug_reply_missing(id, kOverlayLoader); }
void cmd_overlay_native_on(int32_t id, const char*) { debug_reply_missing(id, kOverlayLoader); }
void cmd_overlay_native_off(int32_t id, const char*) { debug_reply_missing(id, kOverlayLoader); }
void cmd_overlay_native_block(int32_t id, const char*) { debug_reply_missing(id, kOverlayLoader); }
void cmd_overlay_cps_probe(int32_t id, const char*) { debug_reply_missing(id, kOverlayLoader); }
void cmd_overlay_diff_on(int32_t id, const char*) { debug_reply_missing(id, kOverlayLoader); }
void cmd_overlay_diff_off(int32_t id, const char*) { debug_reply_missing(id, kOverlayLoader); }
void cmd_overlay_shadow_dump(int32_t id, const char*) { debug_reply_missing(id, kOverlayLoader); }
void cmd_overlay_shadow_detail(int32_t id, const char*) { debug_reply_missing(id, kOverlayLoader); }
void cmd_overlay_fp_dump(int32_t id, const char*) { debug_reply_missing(id, kOverlayLoader); }
void cmd_overlay_irq_suppress_on(int32_t id, const char*) { debug_reply_missing(id, kOverlayLoader); }
void cmd_overlay_irq_suppress_off(int32_t id, const char*) { debug_reply_missing(id, kOverlayLoader); }
void cmd_overlay_irq_ratelimit(int32_t id, const char*) { debug_reply_missing(id, kOverlayLoader); }
void cmd_overlay_native_event_granularity(int32_t id, const char*) { debug_reply_missing(id, kOverlayLoader); }
