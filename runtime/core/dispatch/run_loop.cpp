// sched_run and its escape point: thread switches, restarts and exit requests unwind
// the native stack to here with a longjmp; the frames in between hold only plain data.
#include <cstdio>
#include <cstdlib>

#include "core/dispatch/backend.h"
#include "core/dispatch/bios_dispatch.h"
#include "core/dispatch/direct_call.h"
#include "core/dispatch/parity_trace.h"
#include "core/dispatch/run_loop_state.h"
#include "core/interp/interp.h"
#include "core/report/fault.h"
#include "core/time/sched.h"
#include "platform/fiber.h"

namespace run_loop_detail {

EscapeRecord R;

// No current fiber also counts as main: the code is then on the thread's own stack.
bool on_main_fiber() {
    psx_fiber* cur = psx_fiber_current();
    return !cur || cur == psx_fiber_convert_thread();
}

// A longjmp is valid only on the stack that called setjmp. From a thread fiber the request is
// therefore left in unwind_pending and the main fiber is resumed; it jumps in take_pending_unwind
// when its own switch returns. The crash after the switch is reached only if this fiber is resumed
// instead.
void escape_to_run() {
    if (!R.armed) fatal_crash("scheduler: escape requested while sched_run is not running");
    if (!on_main_fiber()) {
        R.unwind_pending = true;
        psx_fiber_switch(psx_fiber_convert_thread());
        fatal_crash("scheduler: main fiber did not take the escape");
    }
    std::longjmp(R.escape, 1);
}

void take_pending_unwind() {
    if (!R.unwind_pending || !on_main_fiber()) return;
    // Cleared before the jump, or the next fiber switch would unwind a second time.
    R.unwind_pending = false;
    std::longjmp(R.escape, 1);
}

}  // namespace run_loop_detail

using namespace run_loop_detail;

namespace {

// What the unwound frames left behind.
void reset_after_unwind() {
    slice_reset_after_unwind();
    interp_after_unwind();
    if (R.hooks.after_unwind) R.hooks.after_unwind();
    // The jumped-over frames never ran their own exits, so the depth and the direct-call frames
    // they held are put back to empty here.
    dispatch_depth = 0;
    game_direct_restore(game_direct_frames{});
    sched_state.catch_up = 0;
    sched_state.deferred = 0;
}

// Step 3: the pc this pass starts at; 0 in *restart when it is not a restart.
uint32_t pass_pc(cpu_state* cpu, bool* restart) {
    *restart = false;
    // A requested restart wins over the thread's saved context. sched_run sets the state back to
    // running after this, so restart_pc is used for one pass only.
    if (R.state == SCHED_RESTART && R.restart_pc) {
        *restart = true;
        return R.restart_pc;
    }
    const uint32_t tcb = hle_current_tcb(cpu);
    // Without a valid current TCB there is no saved context to load, and the registers are used as
    // they stand.
    if (!tcb_is_valid(cpu, tcb)) return cpu->pc;
    const uint32_t pc = restore_context_from_tcb(cpu, tcb);
    if (!sched_pc_dispatchable(pc))
        fatal_crashf("scheduler: TCB 0x%08X has non-dispatchable resume PC 0x%08X", tcb, pc);
    return pc;
}

// The deterministic mode's return to the thread that switched away.
bool return_to_caller_thread(cpu_state* cpu) {
    const uint32_t back = R.return_tcb;
    // Also false when the caller thread is already current. return_tcb is cleared on use, so each
    // recorded switch is returned from once.
    if (!hle_scheduler_enabled() || !back || !tcb_is_valid(cpu, back) || back == hle_current_tcb(cpu)) return false;
    R.return_tcb = 0;
    hle_set_current_tcb(cpu, back);
    // Makes the next pass load the context of the thread just made current.
    R.state = SCHED_THREAD_SWITCH;
    return true;
}

}  // namespace

extern "C" {

// Each pass picks a pc and enters the backend. An escape does not return from that call but comes
// back through setjmp, and the loop then acts on the state the requester left. cpu is never
// reassigned and the other locals are made anew each pass, so the longjmp loses no value.
__attribute__((noinline)) void sched_run(cpu_state* cpu) {
    R.cpu = cpu;
    R.armed = true;
    R.state = SCHED_RUNNING;
    if (setjmp(R.escape) != 0) reset_after_unwind();
    for (;;) {
        if (R.state == SCHED_COMPLETED || R.state == SCHED_EXIT) break;
        bool restart = false;
        const uint32_t pc = pass_pc(cpu, &restart);
        cpu->pc = pc;
        R.state = SCHED_RUNNING;
        if (restart) {
            sched_set_slice_pc(pc);
            if (R.slice_at_restart) {
                // Cleared first, so that an unwind out of the checkpoint does not leave it set for
                // a later restart.
                R.slice_at_restart = false;
                sched_checkpoint_dispatch(cpu, pc);
            }
        }
        bios_backend_enter(cpu, pc);
        // Reached only when the backend returns normally. The run is complete unless a thread that
        // switched away is still waiting to be resumed.
        if (return_to_caller_thread(cpu)) continue;
        R.state = SCHED_COMPLETED;
    }
    R.armed = false;
}

// The request flag stays set until sched_clear_exit_request. While sched_run is active this call
// does not return; otherwise it only leaves the flag.
void sched_request_exit(void) {
    R.exit_requested = true;
    if (!R.armed) return;
    R.state = SCHED_EXIT;
    R.switch_target = 0;
    R.restart_pc = 0;
    escape_to_run();
}

int32_t sched_exit_requested(void) { return R.exit_requested; }
void sched_clear_exit_request(void) { R.exit_requested = false; }

void sched_restart_at(uint32_t pc) {
    if (!sched_pc_dispatchable(pc)) fatal_crashf("savestate restore: non-dispatchable resume PC 0x%08X", pc);
    R.state = SCHED_RESTART;
    R.restart_pc = pc;
    R.restarted_by_load = true;
    R.slice_at_restart = true;
    sched_set_slice_pc(pc);
    // With sched_run active this does not return, so everything the next pass needs is recorded
    // above.
    if (R.armed) escape_to_run();
}

int32_t sched_restarted_by_load(void) { return R.restarted_by_load; }
void sched_clear_restart_flag(void) { R.restarted_by_load = false; }
uint32_t sched_run_state(void) { return R.state; }
uint32_t sched_switch_target(void) { return R.switch_target; }

void sched_escape_to_switch(uint32_t tcb) {
    // Traced before the unwind, while the registers are still those of the thread being left.
    // R.cpu is null until sched_run has been entered.
    if (parity_trace_armed_flag && R.cpu)
        debug_parity_trace_transition(PARITY_YIELD, R.cpu->pc, R.cpu->r[31], R.cpu->r[29], tcb, parity_guest_word,
                                      nullptr);
    R.switch_target = tcb;
    R.restart_pc = 0;
    R.state = SCHED_THREAD_SWITCH;
    escape_to_run();
}

void run_loop_set_hooks(const run_loop_hooks* hooks) { R.hooks = hooks ? *hooks : run_loop_hooks{}; }

// The fields set here overwrite those in extra, except the two execution markers, which are filled
// in only when extra leaves them null.
void run_loop_install_slice_hooks(const slice_hooks* extra) {
    slice_hooks h = extra ? *extra : slice_hooks{};
    h.backend_enter = bios_backend_enter;
    h.hle_scheduler_enabled = hle_scheduler_enabled;
    h.save_context_to_tcb = save_context_to_tcb;
    h.escape_to_switch = sched_escape_to_switch;
    h.current_fiber = [] { return static_cast<void*>(psx_fiber_current()); };
    h.switch_to_fiber = [](void* fiber) {
        // The saved frames live on the departing fiber's stack and are restored when that fiber
        // resumes. This comes before take_pending_unwind, which may not return.
        const game_direct_frames frames = game_direct_save();
        psx_fiber_switch(static_cast<psx_fiber*>(fiber));
        game_direct_restore(frames);
        take_pending_unwind();
    };
    h.clear_bios_call_return = bios_clear_return_pending;
    h.shadow_stop = [] { return R.hooks.shadow_run_stop ? R.hooks.shadow_run_stop() : 0; };
    h.shadow_escape_pending = [] { return R.hooks.shadow_run_escape_pending ? R.hooks.shadow_run_escape_pending() : 0; };
    h.shadow_flush = [](uint64_t entries) {
        if (R.hooks.shadow_run_flush) R.hooks.shadow_run_flush(entries);
    };
    if (!h.exec_kind) h.exec_kind = interp_exec_kind_word();
    if (!h.exec_subkind) h.exec_subkind = interp_exec_subkind_word();
    // The hook is a plain function pointer and its lambda cannot capture, so the caller's own test
    // is held in a static. Installing again replaces it.
    static int32_t (*other_blocked)(void);
    other_blocked = extra ? extra->yield_blocked : nullptr;
    h.yield_blocked = [] { return int32_t(bios_return_pending() || (other_blocked && other_blocked())); };
    slice_set_hooks(&h);
}

void run_loop_reset(void) {
    // The installed hooks survive the reset; the rest of the record returns to zero, including the
    // armed flag and the cpu pointer.
    const run_loop_hooks hooks = R.hooks;
    R = EscapeRecord{};
    R.hooks = hooks;
    fiber_table_reset();
    thread_state_reset();
}

}  // extern "C"
