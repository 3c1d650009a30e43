// The service table in its fixed slot order. Slots whose runtime service this build
// does not have stay null, like slot 7: a shard built for them must not call them.
#include "overlays/overlay_services.h"

#include <initializer_list>

#include "core/cpu/cpu_timing.h"
#include "core/cpu/timed_run.h"
#include "core/dispatch/backend.h"
#include "core/dispatch/game_dispatch.h"
#include "core/dispatch/run_loop.h"
#include "core/dispatch/site_tables.h"
#include "core/interp/interp.h"
#include "core/report/fault.h"
#include "core/time/irq_delivery.h"
#include "core/time/load_timing.h"
#include "core/time/precise.h"
#include "core/time/sched.h"
#include "core/time/xprobe.h"
#include "devices/gte/gte.h"
#include "devices/gte/gte_project.h"
#include "devices/gte/pgxp/pgxp_sites_lists.h"
#include "gpu/meta/gpu_prims.h"
#include "gpu/wide/ws_hooks.h"
#include "gpu/wide/ws_model.h"
#include "mods/mod_entry.h"
#include "overlays/overlay_loader.h"

extern "C" {
uint32_t dispatch_unwind_pending;
uint64_t dispatch_unwind_requests, dispatch_unwind_done;
overlay_decline_state overlay_declined;
}

namespace {

OverlayServices table;

// Shard code calls this directly and nothing else in the program does: kept linked (and
// so exported) for it.
__attribute__((used)) void* const shard_only_entries[] = {reinterpret_cast<void*>(timed_run_leave)};

template <typename T>
void* at(T* p) {
    return reinterpret_cast<void*>(p);
}

}  // namespace

extern "C" {

void overlay_fill_service_table(void) {
    void** s = table.slot;
    s[0] = at(overlay_call_guest);
    s[1] = at(overlay_irq_check);
    s[2] = at(overlay_irq_check_at);
    s[3] = at(add_scaled_cycles);
    s[4] = at(gte_command);
    s[5] = at(hle_syscall);
    s[6] = at(report_dispatch_failure);
    s[7] = nullptr;
    s[8] = at(irq_unwind_forced_exit);
    s[9] = &dispatch_unwind_pending;
    s[10] = &dispatch_unwind_requests;
    s[11] = &dispatch_unwind_done;
    s[12] = at(ws_widen_store_x16);
    s[13] = at(ws_margin);
    s[14] = at(gpu_record_tagged_sprite);  // the sprite-tag site hook of widescreen code
    s[15] = at(ws_push_add_site);
    s[16] = at(overlay_decline);
    s[17] = at(mem_read32_delayed);
    s[18] = at(mem_read16_delayed);
    s[19] = at(mem_read8_delayed);
    s[20] = nullptr;  // timed word load with its RAM fast path: generated code inlines it
    s[21] = at(icache_fetch);
    s[22] = at(mult_set_ready);
    s[23] = at(mult_wait_ready);
    s[24] = at(mult_latency_signed);
    s[25] = at(mult_latency_unsigned);
    s[26] = at(gte_wait_idle);
    s[27] = at(gte_wait_interlock);
    s[28] = at(precise_slice_check);
    s[29] = at(gte_mfc2);
    s[30] = at(gte_read_register);
    s[31] = at(gte_mtc2);
    s[32] = at(gte_ctc2);
    s[33] = at(irq_mark_forced_exit);
    s[34] = at(ws_scale_x_by_margin);
    s[35] = at(pgxp_note_swc2);
    s[36] = at(ws_scale_by_aspect);
    s[37] = at(ws_scale_loaded_value);
    s[38] = at(ws_unbounded_if_wide);
    s[39] = at(ws_branch_if_narrow);
    for (int i : {40, 41}) s[i] = nullptr;  // widescreen listed-site and limit hooks: none in this build
    s[42] = at(game_code_unchanged);
    s[43] = nullptr;  // precision hook table: the precision sites are compiled in as calls
    s[44] = at(ws_push_out_by_margin);
    s[45] = at(mod_pc_hooks_at_entry);
    s[46] = &last_store_pc;
    s[47] = at(ws_and_if_wide);
    s[48] = at(ws_branch_site_decision);
    s[49] = at(ws_stretch);
    s[50] = at(gte_nclip_sign);  // the compare-sign service: NCLIP's sign, the precise one where known
    s[51] = at(mod_instruction_hook);
    s[52] = at(mod_memory_hook);
    s[53] = at(immediate_selector_value);
    s[54] = at(mod_pc_hook_dispatch);
}

void* const* overlay_service_table(void) {
    overlay_fill_service_table();
    return table.slot;
}

void overlay_call_guest(cpu_state* ctx, uint32_t target, uint32_t return_address) {
    xprobe_tap_native_entry(ctx->r, target, return_address, 0);
    int32_t* kind = interp_exec_kind_word();
    const int32_t saved = *kind;
    *kind = 3;
    bios_backend_call(ctx, target, return_address);
    *kind = saved;
    xprobe_tap_native_entry(ctx->r, target, return_address, 1);
}

void overlay_decline(cpu_state*, uint32_t value, uint32_t value2) {
    ++overlay_declined.calls;
    overlay_declined.flag = 1;
    overlay_declined.value = value;
    overlay_declined.value2 = value2;
}

}  // extern "C"
