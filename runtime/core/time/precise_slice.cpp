// The precise slice: a generated game block handed to the interpreter so that an
// interrupt due inside it is taken at the exact instruction.
#include <cstdlib>

#include "core/bus/code_pages.h"
#include "core/bus/irq.h"
#include "core/dispatch/bios_dispatch.h"
#include "core/dispatch/game_dispatch.h"
#include "core/interp/interp.h"
#include "core/interp/interp_state.h"
#include "core/time/irq_delivery.h"
#include "core/time/precise.h"
#include "core/time/sched.h"
#include "core/time/slice.h"

namespace {

// Runs a generated game block one instruction at a time when an interrupt could fall due inside
// it. precise_slice_check weighs the block's cycles against the next interrupt event and, when
// they could meet, hands the pc to interp_run_precise_slice. That loop steps the interpreter, lets
// take_slice run at most one scheduler slice, and leaves cpu->pc where execution continues. P
// holds the switches, the running flag that makes precise_slice_check refuse a nested run, and the
// diagnostics.
struct Precise {
    int32_t mode = -1;  // -1 unread
    int32_t settings_read;
    int32_t always;
    uint32_t margin;
    int32_t running;
    precise_check_fn check;
    precise_diag d;
} P;

bool first_is_one(const char* name) {
    const char* v = std::getenv(name);
    return v && v[0] == '1';
}

void read_settings() {
    if (P.settings_read) return;
    P.settings_read = 1;
    P.always = first_is_one("PSX_PRECISE_ALWAYS");
    const char* m = std::getenv("PSX_PRECISE_MARGIN");
    // Unset, empty or non-numeric text gives 0; -5 becomes 0 and 5000000000 saturates to
    // 0xFFFFFFFF.
    const long long v = m && *m ? std::strtoll(m, nullptr, 10) : 0;
    P.margin = v < 0 ? 0 : v > 0xFFFFFFFFll ? 0xFFFFFFFFu : uint32_t(v);
}

bool dispatchable(uint32_t pc) { return !game_code_in_range(pc) || mem_page_needs_interp(pc) || game_has_row(pc); }

// A slice at a with forced kind 7; true when it left pc elsewhere.
void take_slice(cpu_state* cpu, uint32_t a) {
    // Copied before the slice runs, because a handler may acknowledge the interrupt and change SR.
    P.d.istat = irq_stat();
    P.d.imask = irq_mask();
    P.d.slice_pc = a;
    P.d.sr = cpu->cop0[COP0_SR];
    cpu->pc = a;
    interp_detail::I.last_slice_mark = interp_detail::I.c.insns_run;
    const uint32_t prev_pc = sched_forced_slice_pc();
    const int32_t prev_kind = sched_forced_slice_kind();
    sched_set_forced_slice(a, 7);
    sched_run_slice(cpu);
    sched_set_forced_slice(prev_pc, prev_kind);
    // A pc of 0 after the slice names no place to continue, so the run resumes at a.
    if (!cpu->pc) cpu->pc = a;
    ++P.d.slice_irq_taken;
    sched_set_forced_slice(0, 0);
}

}  // namespace

extern "C" {

void precise_configure(void) { P.mode = first_is_one("PSX_PRECISE_SLICE"); }

int32_t precise_mode_enabled(void) {
    if (P.mode < 0) precise_configure();
    return P.mode;
}

int32_t precise_slice_running(void) { return P.running; }

int32_t irq_would_be_taken(const cpu_state* cpu) {
    const uint32_t sr = cpu->cop0[COP0_SR];
    const uint32_t soft = cpu->cop0[COP0_CAUSE] & sr & 0x300;
    const uint32_t pending = (irq_stat() & irq_mask()) | soft;
    // With I_STAT & I_MASK = 1, SR 0x401 takes the interrupt and SR 0x001 does not, as bit 10 is
    // off; an enabled software interrupt needs only bit 0.
    return pending && !irq_in_handler() && (sr & 1) && ((sr & 0x400) || soft);
}

int32_t precise_slice_check(cpu_state* cpu, uint32_t pc, uint32_t cycles, uint32_t force) {
    if (P.check) return precise_mode_enabled() ? P.check(cpu, pc, cycles, force) : 0;
    if (!precise_mode_enabled() || P.running || irq_in_handler()) return 0;
    read_settings();
    const int32_t want = irq_would_be_taken(cpu);
    const uint64_t cost = uint64_t(cycles) + P.margin;
    // Summed in 64 bits and saturated, so a large margin cannot wrap to a small cost. With cycles
    // 40 and margin 10, a next event of 51 leaves the block native, while 50 sends it to the
    // interpreter.
    const uint32_t sat = cost > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(cost);
    if (!P.always && !want && !force && sat < sched_next_irq_event()) return 0;
    ++P.d.slice_fired;
    P.d.want = want;
    cpu->pc = pc;
    interp_run_precise_slice(cpu, cycles);
    return 1;
}

int32_t precise_check_if_enabled(cpu_state* cpu, uint32_t pc, uint32_t cycles, uint32_t zero) {
    return precise_mode_enabled() ? precise_slice_check(cpu, pc, cycles, zero) : 0;
}

void interp_run_precise_slice(cpu_state* cpu, uint32_t) {
    using interp_detail::I;
    const int32_t kind = I.exec_kind, sub = I.exec_subkind, follow = interp_follow_calls();
    I.exec_kind = I.exec_subkind = 1;
    P.running = 1;
    interp_set_follow_calls(1);
    uint32_t a = cpu->pc;
    P.d.start_pc = a;
    P.d.start_word = interp_fetch(a & 0x1FFFFFFF);
    P.d.dirty = mem_page_needs_interp(a);
    P.d.in_text = game_code_in_range(a);
    bool taken = false;
    int32_t reason = PRECISE_EXIT_NONE;
    uint32_t i = 0;
    for (; i < PRECISE_ITER_CAP && !reason; ++i) {
        // Serves an interrupt already pending on entry; one raised by a step is caught by the
        // check after that step.
        if (!taken && irq_would_be_taken(cpu)) {
            take_slice(cpu, a);
            a = cpu->pc;
            taken = true;
            if (dispatchable(a)) {
                reason = PRECISE_EXIT_DISPATCHABLE;
                break;
            }
        }
        uint32_t next = a + 4;
        const int32_t redirected = interp_step(cpu, a, interp_fetch(a & 0x1FFFFFFF), &next);
        if (I.abort_flag) {
            I.abort_flag = false;
            a = redirected ? cpu->pc : next;
            reason = PRECISE_EXIT_ABORT;
            break;
        }
        a = redirected ? cpu->pc : next;
        bool fired = false;
        if (!taken && irq_would_be_taken(cpu)) {
            take_slice(cpu, a);
            a = cpu->pc;
            taken = fired = true;
        }
        cpu->pc = a;
        // Straight-line code runs on past dispatchable addresses: only a redirect, or a slice
        // taken earlier in the run, lets the loop stop at one. A pending BIOS return takes
        // precedence.
        if (bios_return_pending()) reason = PRECISE_EXIT_UNWIND;
        else if ((taken || redirected || fired) && dispatchable(a)) reason = PRECISE_EXIT_DISPATCHABLE;
    }
    if (!reason) reason = PRECISE_EXIT_CAP;
    P.d.reason = reason;
    // A break skips the increment, so an abort in the third step records 2, while a dispatchable
    // pc reached by that step records 3.
    P.d.iter = reason == PRECISE_EXIT_CAP ? uint32_t(PRECISE_ITER_CAP) : i;
    cpu->pc = a;
    P.d.exit_pc = a;
    P.d.dispatchable = dispatchable(a);
    P.d.dirty = mem_page_needs_interp(a);
    P.d.in_text = game_code_in_range(a);
    I.exec_kind = kind;
    I.exec_subkind = sub;
    interp_set_follow_calls(follow);
    P.running = 0;
}

precise_diag precise_get_diag(void) { return P.d; }

void precise_standin_force(int32_t on, precise_check_fn check) {
    P.mode = on != 0;
    P.check = check;
    P.settings_read = 0;
    P.running = 0;
    P.d = precise_diag{};
}

}  // extern "C"
