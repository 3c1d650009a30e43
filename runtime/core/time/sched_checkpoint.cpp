// Branch checkpoints and the yield test that lets most of them skip the slice.
#include <cstdlib>

#include "core/bus/io.h"
#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/time/sched.h"
#include "core/time/slice_state.h"

using namespace slice_detail;

namespace {

// Answers true when the checkpoint needs a real slice. The tests cover pending interrupts,
// scheduler work in progress, the idle-skip switch, the target itself and the other subsystems'
// hook; one hit is enough.
bool yield_blocked(cpu_state* cpu, uint32_t target) {
    const uint32_t sr = cpu->cop0[COP0_SR], cause = cpu->cop0[COP0_CAUSE];
    if ((sr & cause & 0x300) || (irq_stat() & irq_mask())) return true;
    if (S.forced_pc || slice_quiet.nesting || save_pending() || slice_quiet.switch_deferred || slice_quiet.in_handler ||
        sched_state.catch_up)
        return true;
    // Without idle skipping switched on and armed, no checkpoint yields and each one that is not
    // quiet runs its slice.
    if (sched_idle_skip_enabled() <= 0 || !S.idle_armed) return true;
    // Returning to the site that yielded last forces a slice, where the idle_skip_tick hook can
    // run. The audited mask has one bit per word address modulo 64: a last yield at 0x80010048
    // tests bit 18, and sites 256 bytes apart share a bit.
    if (!target || target == S.last_yield_pc || ((S.audited_mask >> ((S.last_yield_pc >> 2) & 63)) & 1))
        return true;
    if (H.yield_blocked && H.yield_blocked()) return true;
    return ((slice_quiet.slice_counter + 1) & 0x3FFF) == 0;  // every 16384th checkpoint runs a real slice
}

inline bool quiet_slice(const cpu_state* cpu) { return sched_quiet_checkpoint(cpu) != 0; }

// The checkpoint at pc is the one that last yielded, at this very cycle.
inline bool last_yield_at(uint32_t pc) { return sched_last_yield_inline(pc); }

int32_t slice_at(cpu_state* cpu, uint32_t target) {
    const uint32_t saved = S.slice_pc;
    S.slice_pc = target;
    S.branch_slice = 1;
    sched_run_slice(cpu);
    S.slice_pc = saved;
    return 0;
}

}  // namespace

extern "C" {

// Returns 1 when the checkpoint is counted as a slice without running one. The cycle, store and
// I/O counts are stored together, so a later reader can tell whether anything happened since this
// yield.
int32_t sched_yield_test(cpu_state* cpu, uint32_t target) {
    if (yield_blocked(cpu, target)) return 0;
    ++slice_quiet.slices;
    ++S.skips;
    ++slice_quiet.slice_counter;
    slice_quiet.last_yield_cycle = sched_now();
    S.snap_cycle = slice_quiet.last_yield_cycle;
    S.snap_stores = mem_store_count();
    S.snap_io = io_access_count();
    slice_quiet.last_pc = target;
    S.last_yield_pc = target;
    return 1;
}

int32_t sched_checkpoint(cpu_state* cpu, uint32_t target) {
    if (quiet_slice(cpu)) return 0;
    // Gathered cycles are not in the counter yet and may make an event due, so the yield test is
    // left out and the slice flushes them first.
    if (!sched_state.deferred) {
        const int32_t r = sched_yield_test(cpu, target);
        if (r) return r;
    }
    return slice_at(cpu, target);
}

int32_t sched_checkpoint_game(cpu_state* cpu, uint32_t target) {
    // Flushing first lets events that fall due raise their interrupts before the quiet test looks,
    // and leaves the yield test open to this checkpoint.
    if (sched_state.deferred) sched_flush_deferred();
    if (quiet_slice(cpu)) return 0;
    if (!sched_state.deferred) {
        const int32_t r = sched_yield_test(cpu, target);
        if (r) return r;
    }
    return slice_at(cpu, target);
}

void sched_checkpoint_dispatch(cpu_state* cpu, uint32_t pc) {
    // A second checkpoint at the same pc and cycle would run a full slice, because yield_blocked
    // refuses the pc that yielded last.
    if (last_yield_at(pc)) return;
    sched_checkpoint(cpu, pc);
}

uint32_t sched_slice_pc(void) { return S.slice_pc; }

void sched_set_slice_pc(uint32_t pc) {
    // A zero or misaligned pc is ignored and the previous one stays, since a thread may later be
    // resumed at last_pc.
    if (!pc || !pc_aligned(pc)) return;
    S.slice_pc = pc;
    slice_quiet.last_pc = pc;
}

uint64_t sched_last_yield_cycle(void) { return slice_quiet.last_yield_cycle; }

int32_t sched_is_last_yield(uint32_t pc) { return last_yield_at(pc); }

void sched_slice_stats(uint64_t* slices, uint64_t* skips, uint32_t* slice_counter,
                       uint32_t* last_pc, uint32_t* last_yield_pc, uint64_t* last_yield_cycle) {
    if (slices) *slices = slice_quiet.slices;
    if (skips) *skips = S.skips;
    if (slice_counter) *slice_counter = slice_quiet.slice_counter;
    if (last_pc) *last_pc = slice_quiet.last_pc;
    if (last_yield_pc) *last_yield_pc = S.last_yield_pc;
    if (last_yield_cycle) *last_yield_cycle = slice_quiet.last_yield_cycle;
}

void sched_set_idle_skip(int32_t value) { sched_state.idle_skip = value < 0 ? -1 : value != 0; }

int32_t sched_idle_skip_enabled(void) {
    // The variable is read once and the answer kept until the switch is set to -1 again. Only the
    // first character counts; unset means off.
    if (sched_state.idle_skip < 0) {
        const char* v = std::getenv("PSX_IDLE_SKIP");
        sched_state.idle_skip = v && v[0] == '1';
    }
    return sched_state.idle_skip;
}

void sched_set_idle_skip_armed(int32_t armed) { S.idle_armed = armed != 0; }
void sched_set_audited_site_mask(uint64_t mask) { S.audited_mask = mask; }

void sched_yield_snapshot(uint64_t* cycle, uint64_t* stores, uint64_t* io) {
    if (cycle) *cycle = S.snap_cycle;
    if (stores) *stores = S.snap_stores;
    if (io) *io = S.snap_io;
}

}  // extern "C"
