// The guest kernel's threads as the runtime sees them: TCB words, their transfer to and
// from the context, the critical-section and ChangeThread system calls, and the
// deterministic mode's switch by escape.
#include <cstdio>
#include <cstdlib>

#include "core/bus/irq.h"
#include "core/dispatch/backend.h"
#include "core/dispatch/run_loop_state.h"
#include "core/report/fault.h"
#include "core/time/irq_delivery.h"
#include "core/time/vblank.h"

using namespace run_loop_detail;

namespace {

// Does the guest kernel's thread work on its own structures in guest RAM, where the word at 0x108
// leads to the PCB and the PCB's first word names the current TCB. hle_syscall answers the
// critical-section calls directly and sends a thread change either to the escape here or to the
// host fibers, as hle_scheduler_enabled says. Both ways move registers with save_context_to_tcb
// and restore_context_from_tcb, which log each transfer in T's ring. Other system calls are raised
// as exceptions for the guest's handler.
constexpr uint32_t kPcbPointer = 0x108;
constexpr uint32_t kTcbTable = 0x110;
constexpr uint32_t kTcbTableSize = 0x114;
// Byte offsets in a TCB. Register i sits at 8 + 4 * i, so r31 is at 132 and the resume pc follows
// at 136.
constexpr uint32_t kRegs = 8, kResumePc = 136, kHi = 140, kLo = 144, kSr = 148, kCause = 152;
constexpr uint32_t kK0 = 26;
constexpr uint32_t kRamVector = 0x80000080, kBevVector = 0xBFC00180;

struct ThreadState {
    int32_t scheduler = -1;  // cached thread mode, -1 unread
    int32_t scheduler_default = 1;
    tcb_transfer_record ring[TCB_RING_SIZE];
    uint64_t ring_total;
};

ThreadState T;

// The sentinel stands for the way out of an exception handler, not for code, so a thread resumed
// there would be taken for a returning handler. Stopping here names the TCB that holds it.
void check_resume_sentinel(const char* name, uint32_t tcb, uint32_t pc) {
    if (pc == SLICE_EXC_SENTINEL)
        fatal_crashf("fatal: exception sentinel 0x%08X persisted in TCB 0x%08X resume PC (%s)", pc, tcb, name);
}

// Reads sp, ra, SR and EPC from cpu as they stand, so a restore must log after loading to show the
// thread it switched to. op is 0 for a save and 1 for a restore.
void ring_append(cpu_state* cpu, uint8_t op, uint32_t tcb, uint32_t resume_pc) {
    tcb_transfer_record& r = T.ring[T.ring_total % TCB_RING_SIZE];
    r.seq = uint32_t(T.ring_total);
    r.frame = uint32_t(vblank_count());
    r.op = op;
    r.tcb = tcb;
    r.resume_pc = resume_pc;
    r.sp = cpu->r[29];
    r.ra = cpu->r[31];
    r.sr = cpu->cop0[COP0_SR];
    r.epc = cpu->cop0[COP0_EPC];
    ++T.ring_total;
}

// ChangeThread's refusal and the critical-section exit path: the current thread goes on.
int32_t resume_current_thread(cpu_state* cpu) {
    uint32_t& sr = cpu->cop0[COP0_SR];
    const uint32_t pcb = cpu->read32(kPcbPointer);
    const uint32_t tcb = pcb ? cpu->read32(pcb) : 0;
    // Without a current thread there is no context to load, so this ends like a plain return from
    // exception: SR popped, pc from EPC.
    if (!pcb || !tcb) {
        sr = sr_pop(sr);
        cpu->pc = cpu->cop0[COP0_EPC];
        return 1;
    }
    // Unlike restore_context_from_tcb, this takes k0 from the TCB too and sets cpu->pc itself.
    for (uint32_t i = 1; i < 32; ++i) cpu->r[i] = cpu->read32(tcb + kRegs + 4 * i);
    cpu->hi = cpu->read32(tcb + kHi);
    cpu->lo = cpu->read32(tcb + kLo);
    cpu->pc = cpu->read32(tcb + kResumePc);
    sr = sr_pop(cpu->read32(tcb + kSr));
    if (irq_in_handler()) {
        irq_set_exit_kind(2);
        irq_clear_exit_mark();
        irq_leave_handler();
    }
    return 1;
}

// A system call the runtime does not do itself goes to the guest's exception handler.
int32_t guest_syscall_exception(cpu_state* cpu) {
    if (!cpu->read32(kRamVector))
        fatal_crashf("SYSCALL %u with no handler @ PC=0x%08X", cpu->r[4], cpu->pc);
    uint32_t* c = cpu->cop0;
    // Sets the exception code in bits 2 to 6 to 8, a system call: the mask clears bits 2, 3, 4 and
    // 6, and 0x20 sets bit 5, since 8 << 2 is 0x20.
    c[COP0_CAUSE] = (c[COP0_CAUSE] & ~0x5Cu) | 0x20;
    c[COP0_EPC] = cpu->pc;
    c[COP0_SR] = sr_push(c[COP0_SR]);
    // SR bit 22 (BEV) chooses the ROM vector over the one in RAM.
    bios_backend_enter(cpu, (c[COP0_SR] & (1u << 22)) ? kBevVector : kRamVector);
    return 1;
}

}  // namespace

extern "C" {

uint32_t hle_current_tcb(cpu_state* cpu) {
    const uint32_t pcb = cpu->read32(kPcbPointer);
    return pcb ? cpu->read32(pcb) : 0;
}

void hle_set_current_tcb(cpu_state* cpu, uint32_t tcb) {
    const uint32_t pcb = cpu->read32(kPcbPointer);
    if (pcb) cpu->write32(pcb, tcb);
}

int32_t tcb_is_valid(cpu_state* cpu, uint32_t tcb) {
    const uint32_t table = cpu->read32(kTcbTable), size = cpu->read32(kTcbTableSize);
    // Unsigned, so a TCB below the table wraps to a huge offset and fails the size test:
    // 0x8000DF00 against a table at 0x8000E000 gives 0xFFFFFF00.
    const uint32_t off = tcb - table;
    return table && size && off < size && off % TCB_SIZE == 0;
}

uint32_t tcb_status(cpu_state* cpu, uint32_t tcb) { return tcb_is_valid(cpu, tcb) ? cpu->read32(tcb) : 0; }

int32_t sched_pc_dispatchable(uint32_t pc) { return pc != 0 && pc != SLICE_EXC_SENTINEL; }

void save_context_to_tcb(cpu_state* cpu, uint32_t tcb, uint32_t resume_pc) {
    // Checked before the first write, so a bad pc stops the run with the TCB still as it was.
    check_resume_sentinel("save_context_to_tcb", tcb, resume_pc);
    for (uint32_t i = 1; i < 32; ++i)
        if (i != kK0) cpu->write32(tcb + kRegs + 4 * i, cpu->r[i]);
    cpu->write32(tcb + kResumePc, resume_pc);
    cpu->write32(tcb + kHi, cpu->hi);
    cpu->write32(tcb + kLo, cpu->lo);
    // Stored pushed, as an exception would leave it, because the loads in this file pop it: 0x401
    // is kept as 0x404 and comes back as 0x401.
    cpu->write32(tcb + kSr, sr_push(cpu->cop0[COP0_SR]));
    cpu->write32(tcb + kCause, cpu->cop0[COP0_CAUSE]);
    ring_append(cpu, 0, tcb, resume_pc);
}

uint32_t restore_context_from_tcb(cpu_state* cpu, uint32_t tcb) {
    for (uint32_t i = 1; i < 32; ++i)
        if (i != kK0) cpu->r[i] = cpu->read32(tcb + kRegs + 4 * i);
    cpu->hi = cpu->read32(tcb + kHi);
    cpu->lo = cpu->read32(tcb + kLo);
    cpu->cop0[COP0_SR] = sr_pop(cpu->read32(tcb + kSr));
    cpu->cop0[COP0_CAUSE] = cpu->read32(tcb + kCause);
    // The Cause just loaded dates from the save, so it is brought up to date after the load, not
    // before.
    irq_update_cause();
    const uint32_t pc = cpu->read32(tcb + kResumePc);
    // k0 carries the resume pc in place of a saved value, which is why both copy loops skip it.
    // cpu->pc is left to the caller.
    cpu->r[kK0] = pc;
    check_resume_sentinel("restore_context_from_tcb", tcb, pc);
    ring_append(cpu, 1, tcb, pc);
    return pc;
}

// The call number is in a0. 0 is returned with pc cleared when the call is finished here; 1 when
// the thread was reloaded from its TCB, the guest's handler was entered or a shadow run stopped
// the switch.
int32_t hle_syscall(cpu_state* cpu) {
    uint32_t& sr = cpu->cop0[COP0_SR];
    switch (cpu->r[4]) {
    case 1:  // enter critical section
        // The old enable bit must be read before it is cleared: SR 0x401 gives v0 = 1 and leaves
        // 0x400.
        cpu->r[2] = sr & 1;
        sr &= ~1u;
        cpu->pc = 0;
        return 0;
    case 2:  // exit critical section
        // Sets the interrupt enable, bit 0, and mask bit 10, the line the console's hardware
        // interrupts arrive on.
        sr |= 0x401;
        cpu->pc = 0;
        return 0;
    case 3: {  // change thread
        if (irq_in_handler()) return resume_current_thread(cpu);
        const int32_t r = hle_scheduler_enabled() ? hle_change_thread_escape(cpu, cpu->r[5])
                                                  : hle_change_thread_fiber(cpu, cpu->r[5]);
        if (r < 0) return 1;
        if (r > 0) {
            cpu->pc = 0;
            return 0;
        }
        return resume_current_thread(cpu);
    }
    default:
        return guest_syscall_exception(cpu);
    }
}

int32_t hle_change_thread_escape(cpu_state* cpu, uint32_t target) {
    const uint32_t cur = hle_current_tcb(cpu);
    if (!tcb_is_valid(cpu, cur) || !tcb_is_valid(cpu, target)) return 0;
    if (cur == target) return 1;
    if (tcb_status(cpu, target) != TCB_IN_USE) return 0;
    if (R.hooks.shadow_run_stop && R.hooks.shadow_run_stop()) return -1;
    const uint32_t status = tcb_status(cpu, cur);
    // The escape gives up the native stack, so the TCB is all that is left of this thread; it will
    // resume at its caller's return address.
    if (status == TCB_IN_USE || status == TCB_FREE) save_context_to_tcb(cpu, cur, cpu->r[31]);
    hle_set_current_tcb(cpu, target);
    R.return_tcb = cur;
    if (R.hooks.thread_trace) R.hooks.thread_trace(cur, target);
    // Does not come back, so return_tcb and the trace must be done before it. A result of 1 from
    // this function therefore means the target was already current.
    sched_escape_to_switch(target);
}

int32_t hle_scheduler_enabled(void) {
    if (T.scheduler < 0) {
        const char* v = std::getenv("PSX_HLE_SCHEDULER");
        // An empty value counts as unset, and only the first character is looked at: "0" picks the
        // fibers, "1" the escape mode.
        T.scheduler = (v && *v) ? v[0] != '0' : T.scheduler_default != 0;
    }
    return T.scheduler;
}

// Has an effect only until hle_scheduler_enabled first caches its answer, and never over a value
// set in the environment.
void hle_scheduler_set_default(int32_t flag) { T.scheduler_default = flag != 0; }

const char* hle_scheduler_name(void) {
    return hle_scheduler_enabled() ? "HLE (deterministic TCB)" : "LLE (host fibers)";
}

void hle_scheduler_announce(void) {
    std::printf("morvelant: thread scheduler = %s (PSX_HLE_SCHEDULER)\n", hle_scheduler_name());
    std::fflush(stdout);
}

uint64_t tcb_ring_total(void) { return T.ring_total; }

const tcb_transfer_record* tcb_ring_entry(uint64_t seq) {
    // Only the last TCB_RING_SIZE records still exist: with TCB_RING_SIZE + 3 logged, 3 is the
    // oldest that can be read and 2 gives null. The pointer leads into the ring, so later
    // transfers overwrite what it shows.
    if (seq >= T.ring_total || T.ring_total - seq > TCB_RING_SIZE) return nullptr;
    return &T.ring[seq % TCB_RING_SIZE];
}

}  // extern "C"

namespace run_loop_detail {
// Also puts the default mode back to 1, so hle_scheduler_set_default has to be called after this
// to count.
void thread_state_reset() { T = ThreadState{}; }
}  // namespace run_loop_detail
