// The function-entry hooks: the game's entry point, the dispatch and stack-page rings,
// and the function-entry trace (its large ring grows to its size as it is used).
#include <cstdlib>
#include <vector>

#include "core/bus/code_pages.h"
#include "core/bus/mem.h"
#include "core/bus/mem_hooks.h"
#include "core/dispatch/game_dispatch.h"
#include "core/dispatch/site_tables.h"
#include "core/time/sched.h"
#include "core/time/vblank.h"

namespace site_tables_detail {
void reset_tables();
}

namespace {

constexpr uint32_t kPhysMask = 0x1FFFFFFF;
constexpr uint32_t kSp = 29, kRa = 31;

struct EntryState {
    site_entry_hooks hooks;
    uint32_t target;
    bool reached;
    dispatch_ring_record dispatch_ring[DISPATCH_RING_SIZE];
    uint64_t dispatch_total;
    stack_ring_record stack_ring[STACK_RING_SIZE];
    uint64_t stack_total;
    uint32_t last_sp;
    uint64_t last_outer_resumes;
    uint64_t fn_total;
    bool frozen;
    int32_t trace_all = -1;  // PSX_FNTRACE_ALL, -1 unread
    bool trace_all_command;
    std::vector<uint32_t> targets;
};
EntryState E;
std::vector<fntrace_record> fn_ring;

bool trace_all() {
    if (E.trace_all < 0) {
        const char* v = std::getenv("PSX_FNTRACE_ALL");
        E.trace_all = v && v[0] && v[0] != '0';
    }
    return E.trace_all || E.trace_all_command;
}

bool traced(uint32_t pc) {
    if (trace_all()) return true;
    for (uint32_t t : E.targets)
        if (t == (pc & kPhysMask)) return true;
    return false;
}

uint32_t thread_word(cpu_state* cpu) {
    uint32_t pcb = 0, tcb = 0, word = 0;
    if (!mem_peek32(0x80000108u, &pcb) || !pcb || !mem_peek32(pcb, &tcb) || !tcb) return 0;
    mem_peek32(tcb, &word);
    return word;
}

void note_stack(cpu_state* cpu, uint32_t pc) {
    const uint32_t sp = cpu->r[kSp];
    if ((sp >> 16) != (E.last_sp >> 16) && E.last_sp) {
        stack_ring_record& r = E.stack_ring[E.stack_total % STACK_RING_SIZE];
        r = stack_ring_record{E.stack_total, sched_now(), E.last_sp, sp, pc, cpu->r[kRa], thread_word(cpu),
                              uint32_t(vblank_count())};
        ++E.stack_total;
    }
    E.last_sp = sp;
}

template <typename R>
const R* ring_entry(const R* ring, uint64_t size, uint64_t total, uint64_t seq) {
    return seq < total && total - seq <= size ? &ring[seq % size] : nullptr;
}

}  // namespace

extern "C" {

void site_tables_set_entry_hooks(const site_entry_hooks* hooks) { E.hooks = hooks ? *hooks : site_entry_hooks{}; }
const site_entry_hooks* site_tables_entry_hooks(void) { return &E.hooks; }

void function_entry_hook(cpu_state* cpu, uint32_t pc) {
    const site_entry_hooks& h = E.hooks;
    if (h.mod_plan_apply) h.mod_plan_apply(cpu, pc);
    E.dispatch_ring[E.dispatch_total++ % DISPATCH_RING_SIZE] = {sched_now(), pc, cpu->r[kRa], cpu->r[kSp]};
    note_stack(cpu, pc);
    if (h.text_capture) h.text_capture(cpu, pc);
    if (h.thread_transition) h.thread_transition(cpu, pc);
    if (h.outer_resumes) {
        const uint64_t n = h.outer_resumes();
        if (n != E.last_outer_resumes && h.bail_record) h.bail_record(current_func, cpu->r[kSp], pc, cpu->r[kRa]);
        E.last_outer_resumes = n;
    }
    game_entry_check(cpu, pc);
    const bool was_frozen = E.frozen;
    if ((pc & kPhysMask) < 64) E.frozen = true;
    if (!traced(pc) || was_frozen) return;
    const uint32_t* r = cpu->r;
    const fntrace_record rec = {uint32_t(vblank_count()), pc, r[kRa], r[4], r[5], r[6], r[7], r[19], r[kSp]};
    if (fn_ring.size() < FNTRACE_RING_SIZE) fn_ring.push_back(rec);  // the ring grows to its size as used
    else fn_ring[E.fn_total % FNTRACE_RING_SIZE] = rec;
    ++E.fn_total;
}

void game_entry_check(cpu_state*, uint32_t pc) {
    if (E.reached || !E.target) return;
    const bool at_target = (pc & kPhysMask) == E.target;
    if (!at_target && !(mem_reference_present() && game_code_in_range(pc) && game_code_unchanged(pc))) return;
    E.reached = true;
    mem_game_entry_reached();
    if (E.hooks.cdrom_latch_divisor) E.hooks.cdrom_latch_divisor();
    if (E.hooks.deferred_savestate) E.hooks.deferred_savestate();
}

int32_t dispatch_game_entry_reached(void) { return E.reached; }

void game_entry_set_target(uint32_t pc) {
    E.target = pc & kPhysMask;
    E.reached = false;
    mem_hook_table.game_entry_reached = dispatch_game_entry_reached;
}

void game_entry_restore(int32_t reached) { E.reached = reached != 0; }
void dispatch_set_game_entry_reached(int32_t reached) { game_entry_restore(reached); }

uint64_t trace_cycle_now(void) { return sched_now(); }
uint32_t guest_frame_number(void) { return uint32_t(vblank_count()); }

uint64_t dispatch_ring_total(void) { return E.dispatch_total; }
const dispatch_ring_record* dispatch_ring_entry(uint64_t seq) {
    return ring_entry(E.dispatch_ring, DISPATCH_RING_SIZE, E.dispatch_total, seq);
}
uint64_t stack_ring_total(void) { return E.stack_total; }
const stack_ring_record* stack_ring_entry(uint64_t seq) {
    return ring_entry(E.stack_ring, STACK_RING_SIZE, E.stack_total, seq);
}
uint64_t fntrace_total(void) { return E.fn_total; }
const fntrace_record* fntrace_entry(uint64_t seq) {
    return seq < fn_ring.size() || fn_ring.size() == FNTRACE_RING_SIZE
               ? ring_entry(fn_ring.data(), FNTRACE_RING_SIZE, E.fn_total, seq)
               : nullptr;
}
int32_t fntrace_frozen(void) { return E.frozen; }

void fntrace_set_targets(const uint32_t* pcs, uint32_t count, int32_t all) {
    E.targets.clear();
    for (uint32_t i = 0; pcs && i < count; ++i) E.targets.push_back(pcs[i] & kPhysMask);
    E.trace_all_command = all != 0;
}

void site_tables_reset(void) {
    site_tables_detail::reset_tables();
    const site_entry_hooks hooks = E.hooks;
    E.target = 0;
    E.reached = false;
    E.dispatch_total = E.stack_total = E.fn_total = 0;
    E.last_sp = 0;
    E.last_outer_resumes = 0;
    E.frozen = false;
    E.trace_all = -1;
    E.trace_all_command = false;
    E.targets.clear();
    fn_ring.clear();
    E.hooks = hooks;
}

}  // extern "C"
