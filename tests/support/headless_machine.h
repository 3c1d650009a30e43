// A headless machine for tests that run guest code: every core module back to its
// start, and the dispatcher's and run loop's hooks as start-up installs them.
#pragma once
#include <cstring>

#include "core/bus/code_pages.h"
#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/bus/mem_hooks.h"
#include "core/cpu/cpu_state.h"
#include "core/dispatch/backend.h"
#include "core/dispatch/bios_dispatch.h"
#include "core/dispatch/dispatch_hooks.h"
#include "core/dispatch/game_dispatch.h"
#include "core/dispatch/run_loop.h"
#include "core/dispatch/site_tables.h"
#include "core/interp/interp.h"
#include "core/interp/interp_entry.h"
#include "core/report/fault.h"
#include "core/time/irq_delivery.h"
#include "core/time/slice.h"
#include "core/time/timers.h"
#include "core/time/vblank.h"
#include "guest_clock.h"

namespace vt_test {

// RAM cleared and every core module reset for a run on `cpu`; no backend registered.
inline void reset_core_modules(cpu_state& cpu) {
    std::memset(mem_ram(), 0, mem_ram_size());
    cpu_state_init(&cpu);
    cpu_state_attach(&cpu);
    slice_set_context(&cpu);
    reset_guest_clock();
    irq_reset_registers();
    irq_init_delivery_state();
    timers_reset();
    vblank_reset();
    interp_reset();
    code_pages_reset();
    code_pages_install();
    site_tables_reset();
    fault_reset();
    bios_dispatch_reset();
    bios_backend_reset();
}

// No compiled game code; code checks, function-entry hook, run loop and slice hooks.
inline void install_run_hooks() {
    game_dispatch_use(nullptr);
    dispatch_hooks h{};
    code_pages_fill_dispatch_hooks(&h);
    h.function_entry = function_entry_hook;
    dispatch_set_hooks(&h);
    run_loop_set_hooks(nullptr);
    run_loop_reset();
    run_loop_install_slice_hooks(nullptr);
    mem_hook_table.game_entry_reached = nullptr;
}

// Interprets from `pc` block by block, each ending where the next starts, until PC 0 (the
// end of a run) or `max_blocks`; the PC reached.
inline uint32_t interpret_blocks(cpu_state& cpu, uint32_t pc, int max_blocks) {
    for (int i = 0; i < max_blocks && pc; ++i) {
        cpu.pc = 0;
        if (interpret_at(&cpu, pc, 0) != 1) break;
        pc = cpu.pc;
    }
    return pc;
}

}  // namespace vt_test
