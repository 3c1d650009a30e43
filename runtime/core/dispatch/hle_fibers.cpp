// The host-fiber thread mode: each guest thread runs on a fiber of the main thread,
// and ChangeThread switches fibers instead of unwinding.
#include <cstdlib>

#include "core/bus/datashard.h"
#include "core/dispatch/backend.h"
#include "core/dispatch/direct_call.h"
#include "core/dispatch/run_loop_state.h"
#include "core/report/fault.h"
#include "core/time/irq_delivery.h"
#include "platform/fiber.h"

using namespace run_loop_detail;

namespace {

// Keeps a host fiber for each guest thread, so a thread switched away from keeps its native stack
// and later goes on in the middle of it. hle_change_thread_fiber records the calling fiber in the
// current TCB's slot, saves that thread's registers, finds or creates the target's fiber and
// switches; the call comes back when some fiber switches to this one again. The fibers work on a
// shared cpu_state, so a thread's registers are carried across in its TCB.
constexpr uint32_t kSlots = 32;

struct FiberSlot {
    uint32_t tcb;
    psx_fiber* fiber;
    psx_fiber* return_fiber;
    // With return_fiber, where control goes when the thread's code returns; set again at each
    // switch to the thread.
    uint32_t return_tcb;
    cpu_state* ctx;
    // owns_fiber is false for the converted main fiber, which must not be deleted here; finished
    // marks a fiber that must be replaced, not resumed.
    bool in_use, owns_fiber, finished;
};

struct FiberTable {
    FiberSlot slots[kSlots];
    psx_fiber* main_fiber;
    size_t stack_size;
};

FiberTable F;

size_t stack_size() {
    if (!F.stack_size) {
        const char* v = std::getenv("PSX_FIBER_STACK_KB");
        long kb = 1024;
        if (v && *v) {
            // Text that is no number reads as 0 and so ends at the 256 KiB floor, as "64" does;
            // unset or empty gives 1024 KiB.
            kb = std::strtol(v, nullptr, 10);
            if (kb < 256) kb = 256;
        }
        F.stack_size = size_t(kb) * 1024;
    }
    return F.stack_size;
}

FiberSlot* find_slot(uint32_t tcb) {
    for (FiberSlot& s : F.slots)
        if (s.in_use && s.tcb == tcb) return &s;
    return nullptr;
}

FiberSlot* alloc_slot() {
    for (FiberSlot& s : F.slots)
        if (!s.in_use) {
            s = FiberSlot{};
            s.in_use = true;
            return &s;
        }
    fatal_crash("BIOS thread fiber table full");
}

// Each fiber's native frames keep their own direct-call state.
void switch_to(psx_fiber* fiber) {
    // The copy lives on this fiber's own stack, so it is still there when the switch returns,
    // however many other fibers ran in between.
    const game_direct_frames frames = game_direct_save();
    psx_fiber_switch(fiber);
    game_direct_restore(frames);
    take_pending_unwind();
}

void thread_fiber_entry(void* param) {
    FiberSlot* slot = static_cast<FiberSlot*>(param);
    cpu_state* cpu = slot->ctx;
    hle_set_current_tcb(cpu, slot->tcb);
    const uint32_t pc = restore_context_from_tcb(cpu, slot->tcb);
    if (pc == SLICE_EXC_SENTINEL)
        fatal_crashf("fatal: exception sentinel 0x%08X persisted in TCB 0x%08X resume PC (%s)", pc, slot->tcb,
                     "thread_fiber_entry dispatch");
    if (pc) bios_backend_enter(cpu, pc);
    // Must be set before switching away: the next switch to this TCB then deletes this fiber and
    // makes a new one, where resuming it would run into the fatal_crash below.
    slot->finished = true;
    if (slot->return_fiber) {
        if (tcb_is_valid(cpu, slot->return_tcb)) {
            hle_set_current_tcb(cpu, slot->return_tcb);
            restore_context_from_tcb(cpu, slot->return_tcb);
        }
        switch_to(slot->return_fiber);
    }
    fatal_crash("BIOS thread fiber returned with no scheduler target");
}

// A BIOS thread's code starts on a fiber of its own: a data-shard recording no longer
// knows what the stretch read.
void hle_create_thread(FiberSlot* slot) {
    datashard_poison_thread();
    // The fiber keeps the slot's address as its parameter, which holds because the slots are a
    // fixed array.
    slot->fiber = psx_fiber_create(stack_size(), thread_fiber_entry, slot);
    if (!slot->fiber) fatal_crash("psx_fiber_create failed for BIOS thread");
}

}  // namespace

namespace run_loop_detail {
void fiber_table_reset() {
    // The running fiber is left alone, since its stack is in use by this very call.
    for (FiberSlot& s : F.slots)
        if (s.in_use && s.owns_fiber && s.fiber != psx_fiber_current()) psx_fiber_delete(s.fiber);
    F = FiberTable{};
}
}  // namespace run_loop_detail

// Returns 1 when the thread goes on (at once if it is the target, else after being switched back
// to), 0 when the switch is refused, and -1 when the shadow run stops it.
extern "C" int32_t hle_change_thread_fiber(cpu_state* cpu, uint32_t target) {
    const uint32_t cur = hle_current_tcb(cpu);
    if (R.hooks.fiber_switch_notice) R.hooks.fiber_switch_notice();
    if (!tcb_is_valid(cpu, cur) || !tcb_is_valid(cpu, target)) return 0;
    if (cur == target) {
        cpu->pc = 0;
        return 1;
    }
    if (R.hooks.shadow_run_stop && R.hooks.shadow_run_stop()) return -1;
    if (!F.main_fiber) {
        F.main_fiber = psx_fiber_convert_thread();
        if (!F.main_fiber) fatal_crash("psx_fiber_convert_thread failed");
    }
    psx_fiber* const calling = psx_fiber_current();
    FiberSlot* cur_slot = find_slot(cur);
    if (!cur_slot) cur_slot = alloc_slot();
    cur_slot->tcb = cur;
    cur_slot->fiber = calling;
    cur_slot->ctx = cpu;
    cur_slot->owns_fiber = calling != F.main_fiber;
    cur_slot->finished = false;

    bool restore_later = false;
    const uint32_t status = tcb_status(cpu, cur);
    if (status == TCB_IN_USE || status == TCB_FREE) {
        // The saved resume pc is the caller's return address. On a refusal below,
        // resume_current_thread reloads the thread from what is saved here.
        save_context_to_tcb(cpu, cur, cpu->r[31]);
        restore_later = status == TCB_IN_USE;
        if (status == TCB_FREE) cur_slot->finished = true;
    }
    if (tcb_status(cpu, target) != TCB_IN_USE) return 0;

    FiberSlot* slot = find_slot(target);
    if (slot && slot->fiber && slot->finished) {
        if (slot->owns_fiber && slot->fiber != psx_fiber_current()) psx_fiber_delete(slot->fiber);
        slot->fiber = nullptr;
    }
    if (!slot || !slot->fiber) {
        if (!slot) slot = alloc_slot();
        slot->tcb = target;
        slot->ctx = cpu;
        slot->return_fiber = nullptr;
        slot->owns_fiber = true;
        slot->finished = false;
        hle_create_thread(slot);
    }
    slot->return_fiber = calling;
    slot->return_tcb = cur;
    hle_set_current_tcb(cpu, target);
    // The returned pc is not needed: an old fiber goes on from its native stack, and a new one
    // reads the TCB again in thread_fiber_entry.
    restore_context_from_tcb(cpu, target);
    switch_to(slot->fiber);

    // Other threads have used cpu since the switch, so this thread's registers are loaded again
    // before its native frames go on.
    if (restore_later && tcb_is_valid(cpu, cur)) {
        hle_set_current_tcb(cpu, cur);
        restore_context_from_tcb(cpu, cur);
    }
    irq_take_handler_escape();
    cpu->pc = 0;
    return 1;
}
