// Why the game seems frozen, in one line: the watchdog's counters and the precise
// slice's record; and the chain trace, which nothing fills in this build.
#include <algorithm>

#include "core/report/report_sources.h"
#include "core/time/precise.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_text.h"

using namespace debug_detail;

// Reads the watchdog's counters and the precise slice's record once each, then prints both as one
// JSON object built from five pieces of text and sent at the end. Keys with no source behind them
// are filled with literal zeros. The second command gives the chain trace a fixed, empty listing.
void cmd_freeze_check(int32_t id, const char* request) {
    // Clamped and echoed back in the reply; no value below is computed from it.
    const int32_t window = debug_arg_range(request, "window", 256, 1, 65536);
    watchdog_counters c{};
    watchdog_gather(&c);
    // Held by value, so the slice fields printed below all come from one reading.
    const precise_diag p = precise_get_diag();
    using ull = unsigned long long;
    ReplyText t(8192);
    if (!t.ok()) return debug_reply_error(id, "oom");
    // The resume bookkeeping, interpreter aborts, serial history, address-0 and nested
    // gate records have no producer here: they read 0, as do the entry counters.
    t.add("{\"id\":%d,\"ok\":true,\"current_func\":\"0x%08X\",\"last_store_pc\":\"0x%08X\",\"total_checks\":%llu,"
          "\"dispatch_count\":%u,\"in_exception\":%d,\"post_exception_cooldown\":%d,\"exception_entries\":%llu,"
          "\"exception_reentry_blocks\":%llu,\"sio_irq_pending\":%d,\"sio_irq_countdown\":%d,\"sio_stat\":\"0x%04X\","
          "\"sio_ctrl\":\"0x%04X\",\"sio_card_active\":%d,\"i_stat\":\"0x%08X\",\"i_mask\":\"0x%08X\",",
          id, c.cur_fn, c.store_pc, ull(c.total_checks), c.dispatch_count, c.in_exception, c.post_exception_cooldown,
          ull(c.exception_entries), ull(c.exception_reentry_blocks), c.sio_irq_pending, c.sio_irq_countdown,
          unsigned(c.sio_stat), unsigned(c.sio_ctrl), c.sio_card_active, c.i_stat, c.i_mask);
    // Of these values just the dirty_ram block and instruction counts are live. The zeros are
    // typed to match their conversions, 0u for %08X and 0ull for %llu; a plain 0 passed for %llu
    // would have the wrong type.
    t.add("\"async_rfe_resume_pc\":\"0x%08X\",\"dirty_safe_resume_pc\":\"0x%08X\",\"async_rfe_set\":%llu,"
          "\"async_rfe_fire\":%llu,\"reach_dirty\":%llu,\"reach_traps\":%llu,\"reach_async\":\"0x%08X\","
          "\"dirty_ram_blocks\":%llu,\"dirty_ram_insns\":%llu,\"dirty_ram_aborts\":%llu,\"dirty_ram_guard_yields\":%llu,",
          0u, 0u, 0ull, 0ull, 0ull, 0ull, 0u, ull(c.dirty_ram_blocks), ull(c.dirty_ram_insns), 0ull, 0ull);
    // The key names differ from the record's: slice_block is start_pc, slice_first_pc is slice_pc,
    // slice_first_insn is start_word and slice_committed is exit_pc.
    t.add("\"slice_fired\":%llu,\"slice_irq_taken\":%llu,\"slice_block\":\"0x%08X\",\"slice_first_pc\":\"0x%08X\","
          "\"slice_first_insn\":\"0x%08X\",\"slice_committed\":\"0x%08X\",\"slice_istat\":\"0x%08X\","
          "\"slice_imask\":\"0x%08X\",\"slice_sr\":\"0x%08X\",\"slice_entry_deliverable\":%u,",
          ull(p.slice_fired), ull(p.slice_irq_taken), p.start_pc, p.slice_pc, p.start_word, p.exit_pc, p.istat,
          p.imask, p.sr, unsigned(p.dispatchable));
    // The live values here are mc_max_state, tx_writes, the cycle and frame counts and the window.
    // The rest are fixed, so a 0 for paused, step_count or client_connected says nothing about the
    // current state.
    t.add("\"fn_entry_total\":%llu,\"sio_irq_total\":%u,\"sio_byte_seq\":%u,\"mc_max_state\":%d,\"mc_aborts\":%d,"
          "\"mc_read_done\":%d,\"tx_writes\":%d,\"psx_cycle_count\":%llu,\"frame_count\":%llu,\"paused\":%d,"
          "\"step_count\":%d,\"run_to\":%u,\"client_connected\":%d,\"window\":%d,\"recent_func_min\":\"0x%08X\","
          "\"recent_func_max\":\"0x%08X\",\"recent_total\":%u,",
          0ull, 0u, 0u, c.mc_max_state, 0, 0, c.tx_writes, ull(c.cycles), ull(c.frame), 0, 0, 0u, 0, window, 0u, 0u,
          0u);
    // The earlier pieces end in a comma and this one closes the object, so a new piece belongs
    // before it.
    t.add("\"pczero_count\":%llu,\"pczero_addr\":\"0x%08X\",\"pczero_ra\":\"0x%08X\",\"pczero_in_exc\":%u,"
          "\"pczero_async_rfe\":\"0x%08X\",\"pczero_dirty_safe\":\"0x%08X\",\"nestgate_depth\":%llu,"
          "\"nestgate_rfepend\":%llu,\"nestgate_escreason\":%llu,\"nestgate_iec\":%llu,\"hist\":[]}",
          0ull, 0u, 0u, 0u, 0u, 0u, 0ull, 0ull, 0ull, 0ull);
    t.send();
}

void cmd_chain_trace(int32_t id, const char* request) {
    (void)debug_arg_int(request, "count", 200);  // read against a ring nothing fills
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%d,\"entries\":[]}", id, 0ull, 0);
}
