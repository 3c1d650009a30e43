// Interrupt delivery: the guest exception entry, the handler run nested under an
// escape point, and what is restored when it is left.
#include "core/time/irq_delivery.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/cpu/insn_decode.h"
#include "core/dispatch/run_loop.h"
#include "core/time/event_ring.h"
#include "core/time/sched.h"
#include "core/time/slice_state.h"
#include "core/time/vblank.h"

namespace slice_detail {
irq_ring_record ring[IRQ_RING_SIZE];
}

using namespace slice_detail;

namespace {

constexpr uint32_t kBevVector = 0xBFC00180;
constexpr uint32_t kRamVector = 0x80000080;

// Read once: unset, empty or out of range is -1.
int32_t restore_mode_switch() {
    static int32_t mode = -2;
    if (mode == -2) {
        const char* v = std::getenv("PSX_SAME_THREAD_RESTORE");
        // -2 means not read yet, so a bad value, kept as -1, is not parsed again. "2" gives 2;
        // "2x" leaves text after the number and "7" is out of range, so both stay -1.
        mode = -1;
        if (v && *v) {
            char* end = nullptr;
            const long n = std::strtol(v, &end, 10);
            if (*end == 0 && n >= 0 && n <= 3) mode = int32_t(n);
        }
    }
    return mode;
}

bool clear_resume_latch() {
    static int32_t on = -1;
    if (on < 0) {
        const char* v = std::getenv("PSX_EXC_CLEAR_RESUME_LATCH");
        // Unset or empty means on. Text that atoi reads as 0, such as "0" or "off", turns it off.
        on = (!v || !*v) ? 1 : std::atoi(v) != 0;
    }
    return on != 0;
}

bool defer_switch_on() {
    static int32_t on = -1;
    if (on < 0) {
        const char* v = std::getenv("PSX_DEFER_SWITCH");
        // Only a leading '0' turns this off, so "off" leaves it on, unlike the switch above.
        on = !(v && v[0] == '0');
    }
    return on != 0;
}

// irq_would_deliver's answers: the event ring's reasons, and a refusal inside a handler,
// which the ring gives as a hold but the counts keep apart.
enum { STEPPING, DEFERRED, NOTHING, HELD_OR_BLOCKED, YES, DISABLED, NESTED };

void* current_fiber() { return H.current_fiber ? H.current_fiber() : nullptr; }

// Leaves the handler with a status: through the handler fiber when another fiber
// runs, else to the innermost delivery's escape point.
void leave_with(int32_t status) {
    // Outside a handler this returns quietly, so callers must be ready for it to come back.
    if (!slice_quiet.in_handler || !S.escape) return;
    if (H.shadow_flush) H.shadow_flush(S.handler_entries);
    // A longjmp may only unwind the stack it runs on. From another fiber the status is parked
    // instead, and irq_take_handler_escape makes the jump once the handler's fiber runs again.
    if (S.handler_fiber && H.switch_to_fiber && current_fiber() != S.handler_fiber) {
        S.handler_status = status;
        H.switch_to_fiber(S.handler_fiber);
        return;
    }
    std::longjmp(*S.escape, status);
}

// Where the handler is entered. A vector that loads the handler's address into a
// register (LUI, then ADDIU or ORI) is entered at that address with the register set;
// any other stub is entered at the vector itself and runs as guest code.
uint32_t handler_address(cpu_state* cpu) {
    // SR bit 22 selects the boot vectors, so the handler is then entered in ROM and the RAM stub
    // is not looked at.
    if (cpu->cop0[COP0_SR] & (1u << 22)) return kBevVector;
    uint32_t handler = 0;
    const uint32_t reg = insn_vector_pair(cpu->read32(kRamVector), cpu->read32(kRamVector + 4), &handler);
    if (!reg) return kRamVector;
    cpu->r[reg] = handler;
    return handler;
}

uint32_t choose_epc(cpu_state* cpu) {
    // A forced pc wins over the slice's pc; the context's own pc is a last resort that needs the
    // hook's consent.
    uint32_t epc = S.forced_pc ? S.forced_pc : S.slice_pc;
    if (!epc && H.resume_at_pc_allowed && H.resume_at_pc_allowed()) {
        const uint32_t pc = cpu->pc;
        if (pc && pc_aligned(pc) && (in_ram(pc) || in_bios(pc))) epc = pc;
    }
    const bool ok = epc && pc_aligned(epc) && (in_ram(epc) || (in_bios(epc) && sched_pc_dispatchable(epc)));
    if (ok) return epc;
    // No usable pc was found. The sentinel stands in as the return address, and exit kind 3 makes
    // irq_deliver give the registers back whatever the restore mode.
    mem_host_write32(SLICE_EXC_SENTINEL, 0);
    S.exit_kind = 3;
    return SLICE_EXC_SENTINEL;
}

struct Saved {
    uint32_t r[32], hi, lo, sr;
};

void restore_registers(cpu_state* cpu, const Saved& saved, bool with_k0) {
    for (int i = 0; i < 32; ++i)
        if (i != 26 || with_k0) cpu->r[i] = saved.r[i];
    cpu->hi = saved.hi;
    cpu->lo = saved.lo;
}

// An exit with no enabled line pending at entry counts under the last source ("sw").
void add_handler_cycles(uint32_t pending_at_entry, uint64_t cycles) {
    // Each pending line is charged the full time: a 500 cycle run with two lines pending adds 500
    // to both but 500 once to the total. A nested delivery's cycles also lie inside the outer
    // one's span, so the total counts them twice.
    S.handler_cycles += cycles;
    const auto add = [cycles](int line) { S.line_cycles[line] += cycles, ++S.line_exits[line]; };
    if (!(pending_at_entry & ((1u << LINE_COUNT) - 1))) add(LINE_COUNT);
    for (int line = 0; line < LINE_COUNT; ++line)
        if (pending_at_entry & (1u << line)) add(line);
}

// Runs the handler under this delivery's escape point. An exit with status 2 continues
// the handler at the context's pc; status 1 or a normal return ends it.
__attribute__((noinline)) void run_handler(cpu_state* cpu, uint32_t handler, irq_ring_record* rec) {
    // The escape point lives in this frame, so it is valid only until this function returns;
    // irq_deliver then puts the outer one back.
    std::jmp_buf escape;
    S.escape = &escape;
    volatile uint32_t run_pc = handler;
    // The hook that was running when the interrupt came is the one running after it.
    alignas(8) unsigned char hook_context[SLICE_HOOK_CONTEXT_BYTES];
    if (H.hook_context_save) H.hook_context_save(hook_context);
    // Every longjmp to this delivery lands here again, so repeated status 2 exits loop through
    // this line without a loop statement. Status 0 enters at the handler, 2 at the context's pc,
    // and 1 enters nothing.
    const int status = setjmp(escape);
    if (status != 0 && H.hook_context_restore) H.hook_context_restore(hook_context);
    if (status == 2) {
        dispatch_depth = 0;
        ++rec->unwinds;
        ++S.unwinds;
        run_pc = cpu->pc;
    }
    if ((status == 0 || status == 2) && H.backend_enter) H.backend_enter(cpu, run_pc);
    dispatch_depth = 0;
}

}  // namespace

extern "C" {

// Takes one interrupt from entry to exit: saves the interrupted state, runs the handler to its
// end, then decides which registers come back, how long to hold the next delivery and whether a
// thread switch follows. It does not test whether interrupts are enabled; irq_would_deliver
// answers that.
void irq_deliver(cpu_state* cpu) {
    set_state(IRQ_DELIVERY_DELIVERING);
    const uint32_t pending = irq_stat() & irq_mask();
    ++S.deliveries;
    if (pending & (1u << IRQ_VBLANK)) ++S.vblank_deliveries;
    if (pending & (1u << IRQ_CDROM)) ++S.cdrom_deliveries;
    debug_event_ring_tap_value(EVENT_IRQ_DELIVER, 0, pending);
    // The entry half is filled now and the exit half after the handler. A delivery nested in
    // between takes a later slot.
    irq_ring_record* rec = &ring[S.ring_total % IRQ_RING_SIZE];
    *rec = irq_ring_record{};
    rec->seq = S.ring_total++;
    rec->cycle_entry = sched_now();
    rec->frame = uint32_t(vblank_count());
    rec->istat = irq_stat();
    rec->imask = irq_mask();
    rec->sr = cpu->cop0[COP0_SR];
    mem_peek32(0x80079D44, &rec->diag_word);
    rec->cdrom_dma_active = H.cdrom_dma_active && H.cdrom_dma_active() ? 1 : 0;
    rec->vblank_pending = pending & 1;
    rec->dma_nesting = uint32_t(dma_nesting);

    const int32_t was_in_handler = slice_quiet.in_handler;
    ++S.depth;
    const uint32_t istat_entry = irq_stat();
    Saved saved;
    saved.sr = cpu->cop0[COP0_SR];
    cpu->cop0[COP0_CAUSE] &= ~0x7Cu;  // exception code 0: interrupt
    slice_quiet.in_handler = 1;
    irq_handler_active = 1;
    irq_update_cause();
    uint32_t& sr = cpu->cop0[COP0_SR];
    // The MIPS exception push: the current and previous mode and enable pairs move up one place
    // and the current pair becomes zero. SR 0x401 turns into 0x404, so the handler starts with
    // interrupts off.
    sr = (sr & ~0x3Fu) | ((sr & 0xF) << 2);
    slice_quiet.exit_mark = 0;

    // Must run before the forced pc is cleared below, since that is its first choice.
    const uint32_t epc = choose_epc(cpu);
    cpu->cop0[COP0_EPC] = epc;
    S.epc_copy = epc;
    rec->slice_target = S.slice_pc;
    rec->epc = epc;
    rec->sp = cpu->r[29];
    rec->forced_kind = uint32_t(S.forced_kind);

    // Copied before handler_address, which may load the handler's address into a register; the
    // copy must hold the interrupted code's value.
    std::memcpy(saved.r, cpu->r, sizeof saved.r);
    saved.hi = cpu->hi;
    saved.lo = cpu->lo;
    const uint32_t tcb_entry = hle_current_tcb(cpu);
    const uint32_t handler = handler_address(cpu);

    // From here on the shared state belongs to this delivery. The outer values are kept in locals
    // so that a nested delivery can hand them back to the handler it interrupted.
    void* const outer_fiber = S.handler_fiber;
    const int32_t outer_status = S.handler_status;
    S.handler_fiber = current_fiber();
    S.handler_status = 0;
    if (H.clear_bios_call_return) H.clear_bios_call_return();
    const int32_t exec_kind = H.exec_kind ? *H.exec_kind : 0;
    if (H.exec_kind) *H.exec_kind = 0;
    const bool latch_cleared = clear_resume_latch();
    const uint32_t forced_pc = S.forced_pc;
    const int32_t forced_kind = S.forced_kind;
    // A nested delivery would otherwise take the interrupted code's forced pc as its own return
    // address.
    if (latch_cleared) S.forced_pc = 0, S.forced_kind = 0;
    const int32_t exec_subkind = H.exec_subkind ? *H.exec_subkind : 0;
    if (H.exec_subkind) *H.exec_subkind = 3;
    const int32_t depth_entry = dispatch_depth;
    // The handler starts at depth zero. An escape drops frames without their returns, so the depth
    // is set again afterwards instead of being counted back down.
    dispatch_depth = 0;
    std::jmp_buf* const outer_escape = S.escape;
    ++S.handler_entries;

    run_handler(cpu, handler, rec);
    dispatch_depth = 0;

    S.handler_fiber = outer_fiber;
    S.handler_status = outer_status;
    if (H.exec_kind) *H.exec_kind = exec_kind;
    // run_handler's escape buffer is gone with its frame; a jump through the old pointer would be
    // undefined.
    S.escape = outer_escape;
    if (latch_cleared) S.forced_pc = forced_pc, S.forced_kind = forced_kind;
    if (H.exec_subkind) *H.exec_subkind = exec_subkind;
    dispatch_depth = depth_entry;

    // Restore policy: which registers the interrupted code gets back.
    int32_t mode = restore_mode_switch();
    // Without an override, a running self-check uses mode 3 and everything else mode 1.
    if (mode < 0) mode = (H.selfcheck_running && H.selfcheck_running()) ? 3 : 1;
    const uint32_t tcb_now = hle_current_tcb(cpu);
    const bool same_thread = tcb_entry && tcb_now == tcb_entry;
    const bool returned = low29(cpu->pc) == low29(epc);
    const int32_t kind = S.exit_kind;
    const bool left = kind == 1 || kind == 2;
    // Mode 1 restores when the handler came back to epc, mode 2 also wants the same thread, and
    // mode 3 wants exit kind 1 or 2 on the same thread wherever pc points. Mode 0 leaves m false
    // here.
    bool m = false;
    if (mode == 1) m = kind != 3 && epc && returned;
    else if (mode == 2) m = kind != 3 && epc && returned && same_thread;
    else if (mode == 3) m = left && same_thread;
    // The sentinel is no place to resume, so a real pc is chosen: the slice's, else the last one
    // seen, or 0 when the hook does not allow resuming at a pc.
    if (epc == SLICE_EXC_SENTINEL && same_thread && left) {
        m = true;
        const bool resume = H.resume_at_pc_allowed && H.resume_at_pc_allowed();
        cpu->pc = resume ? (S.slice_pc ? S.slice_pc : slice_quiet.last_pc) : 0;
    }
    const bool restore = kind == 3 || m;
    rec->exit_pc = cpu->pc;
    rec->exit_kind = uint32_t(kind);
    // Records the final decision m, which the sentinel case may have changed, not the pc
    // comparison above.
    rec->returned = m;
    rec->restored = restore;
    rec->r2_exit = cpu->r[2], rec->r2_saved = saved.r[2];
    rec->r3_exit = cpu->r[3], rec->r3_saved = saved.r[3];
    rec->r31_exit = cpu->r[31], rec->r31_saved = saved.r[31];
    rec->cycle_exit = sched_now();
    ++S.exits;
    add_handler_cycles(pending, rec->cycle_exit - rec->cycle_entry);

    if (restore) {
        const bool epc_valid = epc && epc != SLICE_EXC_SENTINEL;
        // k0 is register 26, which MIPS convention leaves to exception code. It keeps the
        // handler's value only after a marked exit of an outermost delivery that came back to an
        // unchanged EPC on the same thread.
        const bool keep_k0 = mode == 1 && m && kind == 1 && !was_in_handler && same_thread && epc_valid &&
                             cpu->cop0[COP0_EPC] == S.epc_copy && low29(cpu->pc) == low29(epc);
        restore_registers(cpu, saved, !keep_k0);
    }

    // While either the mark or the kind is set, irq_would_deliver refuses deliveries inside a
    // handler, so leftovers would block the outer one.
    slice_quiet.exit_mark = 0;
    S.exit_kind = 0;
    // Undoes the push: 0x404 becomes 0x401. A handler that ran its own return instruction has bit
    // 0 set again and must not be popped twice.
    if (!(sr & 1)) sr = (sr & ~0x3Fu) | ((sr >> 2) & 0xF);  // the handler did not return itself
    slice_quiet.in_handler = was_in_handler;
    irq_handler_active = was_in_handler;
    --S.depth;

    // Hold further delivery a while: long when the same interrupt is still pending,
    // short unless the serial port is involved.
    const uint32_t now_pending = irq_stat() & irq_mask();
    const bool serial = (now_pending & (1u << IRQ_SIO)) ||
                        ((istat_entry & (1u << IRQ_SIO)) && !(irq_stat() & (1u << IRQ_SIO)));
    // Status unchanged since entry and still enabled gets the long hold. A serial interrupt the
    // handler acknowledged gets 0, meaning no hold, so the next one is not delayed.
    if (now_pending && irq_stat() == istat_entry) S.hold_until = sched_now() + IRQ_HOLD_SAME_PENDING;
    else if (!serial) S.hold_until = sched_now() + IRQ_HOLD_SHORT;
    else S.hold_until = 0;

    // A thread switch the handler made.
    if (was_in_handler || !hle_on() || !tcb_entry || !tcb_now || tcb_entry == tcb_now) return;
    // Any other first word in the new TCB ends the work here, with that TCB left current.
    if (cpu->read32(tcb_now) != 0x4000) return;
    if (H.shadow_stop && H.shadow_stop()) return;
    const bool nested_dispatch = dispatch_depth || (H.overlay_unit_depth && H.overlay_unit_depth());
    if (defer_switch_on() && low29(epc) >= 0x10000 && nested_dispatch && pc_aligned(epc) &&
        sched_pc_dispatchable(epc)) {
        // Puts the old thread back as if nothing had happened: all registers with k0, the SR from
        // before the push, pc and current TCB. The switch itself is only noted for later.
        restore_registers(cpu, saved, true);
        cpu->cop0[COP0_SR] = saved.sr;
        cpu->pc = epc;
        hle_set_current_tcb(cpu, tcb_entry);
        sched_defer_switch(tcb_entry, tcb_now);
        return;
    }
    // The old thread's pc must not become the return address of a delivery in the new thread.
    S.slice_pc = 0;
    if (H.exec_kind) *H.exec_kind = 0;
    if (H.escape_to_switch) H.escape_to_switch(tcb_now);
}

// Only marks the exit; the handler is left when irq_check_marked_exit finds the mark. Kind 3 is
// kept, since it records that entry had no usable pc.
void irq_mark_forced_exit(void) {
    if (!slice_quiet.in_handler) return;
    slice_quiet.exit_mark = 1;
    if (S.exit_kind != 3) S.exit_kind = 1;
}

void irq_unwind_forced_exit(void) { leave_with(2); }
void irq_leave_handler(void) { leave_with(1); }

void irq_check_marked_exit(cpu_state* cpu) {
    if (!slice_quiet.exit_mark || !slice_quiet.in_handler || cpu->pc == SLICE_EXC_SENTINEL) return;
    // On another fiber the mark stays set, so the handler's own fiber acts on it at its next
    // check.
    if (S.handler_fiber && current_fiber() != S.handler_fiber) return;
    slice_quiet.exit_mark = 0;
    // With kind 1 a sentinel entry is restored only if the thread is unchanged; kind 3 would
    // restore regardless.
    if (S.exit_kind == 3) S.exit_kind = 1;
    leave_with(1);
}

void irq_take_handler_escape(void) {
    if (!S.handler_status || !S.escape || current_fiber() != S.handler_fiber) return;
    const int32_t status = S.handler_status;
    // Cleared before the jump, which does not return, so a later call cannot jump a second time.
    S.handler_status = 0;
    std::longjmp(*S.escape, status);
}

int32_t irq_would_deliver(void) {
    auto answer = [](int outcome, int32_t value) -> int32_t {
        ++S.would_deliver[outcome];
        return value;
    };
    if (sched_state.catch_up) return answer(STEPPING, 0);
    // A deferred switch answers yes before SR or any pending line is looked at.
    if (slice_quiet.switch_deferred) return answer(DEFERRED, 1);
    const uint32_t sr = context ? context->cop0[COP0_SR] : mem_sr_value();
    // Bits 8 and 9 are the software interrupts; they can be seen only through a context's CAUSE
    // register.
    const uint32_t soft = context ? sr & context->cop0[COP0_CAUSE] & 0x300 : 0;
    if (!(irq_stat() & irq_mask()) && !soft) return answer(NOTHING, 0);
    // A pending interrupt held back is an event with its reason.
    if ((sr & 0x401) != 0x401) {
        // Both SR bit 0, the global enable, and bit 10, the mask of the shared hardware line, must
        // be set: 0x400 or 0x001 alone is refused. Software requests pass the same test.
        debug_event_ring_tap_value(EVENT_IRQ_GATE, DISABLED, sr);
        return answer(DISABLED, 0);
    }
    // The hold ends on the exact cycle: with hold_until 100, cycle 99 is held and cycle 100 is
    // not.
    const bool held = S.hold_until && sched_now() < S.hold_until;
    // One nested level is allowed: at depth 1 a handler may be interrupted, at depth 2 no more,
    // nor once an exit is marked or has a kind.
    if (held || (slice_quiet.in_handler && (S.depth >= 2 || slice_quiet.exit_mark || S.exit_kind))) {
        debug_event_ring_tap_value(EVENT_IRQ_GATE, HELD_OR_BLOCKED, uint32_t(S.depth));
        return answer(held ? HELD_OR_BLOCKED : NESTED, 0);
    }
    return answer(YES, 1);
}

void irq_check_counters(irq_check_counts* out) {
    const uint64_t* n = S.would_deliver;
    *out = irq_check_counts{n[DEFERRED], n[YES], n[NOTHING], n[DISABLED], n[HELD_OR_BLOCKED], n[NESTED]};
}

void irq_set_exit_kind(int32_t kind) { S.exit_kind = kind; }
void irq_clear_exit_mark(void) { slice_quiet.exit_mark = 0; }

// Drops the delivery in progress but keeps the ring and the running totals, unlike
// irq_init_delivery_state.
void irq_reset_delivery_state(void) {
    slice_quiet.in_handler = 0;
    irq_handler_active = 0;
    S.depth = 0;
    S.state = IRQ_DELIVERY_IDLE;
    S.hold_until = 0;
    slice_quiet.exit_mark = 0;
    S.exit_kind = 0;
    // With no escape point, leave_with and irq_take_handler_escape do nothing, so neither can jump
    // into a dropped frame.
    S.escape = nullptr;
    S.handler_fiber = nullptr;
    S.handler_status = 0;
    slice_quiet.switch_deferred = false;
    S.switch_old = S.switch_new = 0;
    S.forced_pc = 0;
    S.forced_kind = 0;
    slice_quiet.nesting = 0;
    slice_quiet.slice_counter = 0;
    S.pending_counter = 0;
    S.frame_slices = 0;
    S.branch_slice = 0;
    S.slice_pc = 0;
    S.last_yield_pc = 0;
    if (H.gpu_pending_vblank_reset) H.gpu_pending_vblank_reset();
    vblank_stamp_serial_activity();
}

void irq_init_delivery_state(void) {
    // The totals start over too, but the save_pending and passes_one_by_one settings are carried
    // across. The ring's old bytes stay in place, out of reach once ring_total restarts.
    S = SliceState{};
    slice_quiet = slice_quiet_state{0, false, 0, 0, 0, 0, UINT64_MAX, slice_quiet.save_pending, 0,
                                     slice_quiet.passes_one_by_one, 0};
    irq_handler_active = 0;
    irq_reset_registers();
    vblank_reset();
}

void irq_delivery_trace_print(const char* tag) {
    const uint64_t total = S.ring_total;
    const uint64_t span = total < uint64_t(IRQ_RING_SIZE) ? total : uint64_t(IRQ_RING_SIZE);
    // Walks back from the newest record and prints only the first one that had vblank pending.
    for (uint64_t k = 1; k <= span; ++k) {
        const irq_ring_record& r = ring[(total - k) % IRQ_RING_SIZE];
        if (!r.vblank_pending) continue;
        std::fprintf(stderr,
                     "morvelant: rb irqctx %s vb seq=%llu cyc=%llu restored=%u same_thr=%u reason=%u "
                     "exit_pc=%08x epc=%08x v0_exit=%08x v0_saved=%08x v1_exit=%08x v1_saved=%08x\n",
                     tag ? tag : "?", (unsigned long long)r.seq, (unsigned long long)r.cycle_entry,
                     r.restored, r.returned, r.exit_kind, r.exit_pc, r.epc, r.r2_exit, r.r2_saved,
                     r.r3_exit, r.r3_saved);
        break;
    }
    std::fflush(stderr);
}

int32_t irq_in_handler(void) { return slice_quiet.in_handler; }
int32_t irq_delivery_depth(void) { return S.depth; }
uint32_t irq_delivery_state(void) { return S.state; }
uint32_t irq_epc_copy(void) { return S.epc_copy; }
int32_t irq_exit_kind(void) { return S.exit_kind; }
int32_t irq_exit_mark(void) { return slice_quiet.exit_mark; }
uint64_t irq_hold_until(void) { return S.hold_until; }
uint64_t irq_handler_entries(void) { return S.handler_entries; }
uint64_t irq_reentry_blocks(void) { return S.refused_depth + S.refused_mark + S.refused_kind + S.refused_disabled; }

const irq_ring_record* irq_ring_newest(void) {
    return S.ring_total ? &ring[(S.ring_total - 1) % IRQ_RING_SIZE] : nullptr;
}

uint64_t irq_ring_total(void) { return S.ring_total; }
const irq_ring_record* irq_ring_entry(uint64_t seq) {
    return seq < S.ring_total && S.ring_total - seq <= IRQ_RING_SIZE ? &ring[seq % IRQ_RING_SIZE] : nullptr;
}

void irq_exit_stats(irq_exit_totals* out) {
    // Counted at entry, while exits are counted after the handler, so this is ahead while a
    // delivery is running.
    out->deliveries = S.ring_total;
    out->exits = S.exits;
    out->cycles = S.handler_cycles;
    // Runs one past the last line to include the slot for exits with no line pending.
    for (int i = 0; i <= LINE_COUNT; ++i) out->count[i] = S.line_exits[i], out->line_cycles[i] = S.line_cycles[i];
}

void irq_delivery_stats(uint64_t* slices, uint64_t* deliveries, uint64_t* vblank_deliveries,
                        uint64_t* cdrom_deliveries, uint64_t* exits, uint64_t* handler_entries) {
    if (slices) *slices = slice_quiet.slices;
    if (deliveries) *deliveries = S.deliveries;
    if (vblank_deliveries) *vblank_deliveries = S.vblank_deliveries;
    if (cdrom_deliveries) *cdrom_deliveries = S.cdrom_deliveries;
    if (exits) *exits = S.exits;
    if (handler_entries) *handler_entries = S.handler_entries;
}

}  // extern "C"

// Changing the record's fields breaks the build here until these numbers are changed too.
static_assert(sizeof(irq_ring_record) == 120, "delivery ring records are 120 bytes");
static_assert(offsetof(irq_ring_record, cycle_exit) == 112, "exit cycle sits at 112");
static_assert(offsetof(irq_ring_record, forced_kind) == 104, "forced kind sits at 104");
