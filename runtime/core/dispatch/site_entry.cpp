// The function-entry hooks: the game's entry point, the dispatch and stack-page rings,
// and the function-entry trace (its large ring grows to its size as it is used).
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/bus/code_pages.h"
#include "core/bus/mem.h"
#include "core/bus/mem_hooks.h"
#include "core/dispatch/entry_plain.h"
#include "core/dispatch/game_dispatch.h"
#include "core/dispatch/parity_trace.h"
#include "core/dispatch/site_tables.h"
#include "core/report/freeze_watchdog.h"
#include "core/time/sched.h"
#include "core/time/vblank.h"

namespace site_tables_detail {
// Runs at guest function entries and keeps a history of them. function_entry_hook first tries the
// plain path, which only fills the dispatch ring; when that declines, entry_in_full takes every
// step and works out again whether the next entry may be plain. That decision is cached in
// entry_plain.plain and derived from the fields of E, so a setter that changes one of them has to
// refresh it. The rings are indexed by running totals modulo their size, and readers ask by
// sequence number, getting null for what is overwritten or not yet written.
void reset_tables();
}

namespace {

constexpr uint32_t kPhysMask = 0x1FFFFFFF;
constexpr uint32_t kSp = 29, kRa = 31;

struct EntryState {
    site_entry_hooks hooks;
    uint32_t target;
    bool reached;
    stack_ring_record stack_ring[STACK_RING_SIZE];
    uint64_t stack_total;
    bool outer_resumed;  // the BIOS dispatcher resumed a pending return in an outer loop
    uint64_t fn_total;
    bool frozen;
    int32_t trace_all = -1;  // PSX_FNTRACE_ALL, -1 unread
    bool trace_all_command;
    uint32_t targets[FNTRACE_TARGETS_MAX];
    uint32_t target_count;
    uint32_t freeze_target;
    fntrace_snapshot snapshot;
};
EntryState E;
std::vector<fntrace_record> fn_ring;

bool trace_all() {
    if (E.trace_all < 0) {
        // Read once and kept. Unset, empty or starting with '0' is off, so "1" traces every call
        // and "0" none.
        const char* v = std::getenv("PSX_FNTRACE_ALL");
        E.trace_all = v && v[0] && v[0] != '0';
    }
    return E.trace_all || E.trace_all_command;
}

bool traced(uint32_t pc) {
    if (trace_all()) return true;
    for (uint32_t i = 0; i < E.target_count; ++i)
        if (E.targets[i] == pc) return true;
    return false;
}

// The current thread's control block through the kernel's pointer at 0xA0000108.
uint32_t current_tcb() {
    uint32_t pcb = 0, tcb = 0;
    // The kernel word points to a block whose first word is the thread's control block. A failed
    // read or a null pointer on the way gives 0, which thread_word takes as no thread.
    if (!mem_peek32(0x80000108u, &pcb) || !pcb || !mem_peek32(pcb, &tcb)) return 0;
    return tcb;
}

void freeze_on_target(cpu_state* cpu, uint32_t pc) {
    fntrace_snapshot& s = E.snapshot;
    s.pc = pc;
    // Cleared first so that no instruction word of an earlier snapshot survives a failed read.
    s.insn = 0;
    mem_peek32(pc, &s.insn);
    s.tcb = current_tcb();
    for (int i = 0; i < 32; ++i) s.r[i] = cpu->r[i];
    s.valid = 1;
    E.frozen = true;
}

uint32_t thread_word(cpu_state* cpu) {
    uint32_t word = 0;
    const uint32_t tcb = current_tcb();
    if (!tcb) return 0;
    mem_peek32(tcb, &word);
    return word;
}

void note_stack(cpu_state* cpu, uint32_t pc) {
    const uint32_t sp = cpu->r[kSp];
    // Only a change of the upper 16 bits counts, that is, a move to another 64 KB page: 0x801FFF00
    // to 0x801FFE00 leaves no record, 0x801FFE00 to 0x800E1000 does. A last_sp of 0 means no
    // earlier stack, so the first entry just sets it.
    if ((sp >> 16) != (entry_plain.last_sp >> 16) && entry_plain.last_sp) {
        stack_ring_record& r = E.stack_ring[E.stack_total % STACK_RING_SIZE];
        r = stack_ring_record{E.stack_total, sched_now(), entry_plain.last_sp, sp, pc, cpu->r[kRa], thread_word(cpu),
                              uint32_t(vblank_count())};
        ++E.stack_total;
    }
    entry_plain.last_sp = sp;
}

// The dispatch ring's record of an entry.
inline void note_dispatch(cpu_state* cpu, uint32_t pc) {
    // The pass ends before the total rises: function_entry_pass_fill treats every sequence up to
    // the total as its own and would overwrite this record's pc, ra and sp.
    function_entry_pass_end();
    entry_plain.ring[entry_plain.total++ % DISPATCH_RING_SIZE] = {sched_now_inline(), pc, cpu->r[kRa], cpu->r[kSp]};
}

// Whether an entry does no more than fill the rings as far as this record says: worked
// out again by every change of a field it reads.
void refresh_plain() {
    const site_entry_hooks& h = E.hooks;
    game_entry_settled = E.reached || !E.target;
    // The last clause says the trace has no work: it is frozen, or nothing is selected. An unread
    // trace_all of -1 counts as selected here, which sends an entry down the full path, where
    // traced() reads the environment and the refresh that follows sees 0 or 1.
    entry_plain.plain = !parity_trace_armed_flag && !h.mod_plan_apply && !h.text_capture && !h.thread_transition &&
                        !E.outer_resumed && (E.reached || !E.target) && !E.freeze_target &&
                        (E.frozen || (!E.trace_all && !E.trace_all_command && !E.target_count));
}

// Every entry step, in order.
void entry_steps(cpu_state* cpu, uint32_t pc) {
    const site_entry_hooks& h = E.hooks;
    if (h.mod_plan_apply) h.mod_plan_apply(cpu, pc);
    note_dispatch(cpu, pc);
    note_stack(cpu, pc);
    if (h.text_capture) h.text_capture(cpu, pc);
    if (h.thread_transition) h.thread_transition(cpu, pc);
    if (parity_trace_armed_flag)
        debug_parity_trace_transition(PARITY_DISPATCH, cpu->pc, cpu->r[kRa], cpu->r[kSp], pc, parity_guest_word, nullptr);
    if (E.outer_resumed) {
        // Cleared at once, so one resume gives one bail record.
        E.outer_resumed = false;
        bail_record(current_func, cpu->r[kSp], pc, cpu->r[kRa]);
    }
    if (!E.reached) game_entry_check(cpu, pc);
    // Taken before the two freezes below, so the entry that sets the latch is still traced when
    // selected, and later ones are not.
    const bool was_frozen = E.frozen;
    // A jump into the first 64 bytes of physical memory, in whichever segment, stops the trace and
    // so keeps the calls that led there. The BIOS call vectors at 0xA0, 0xB0 and 0xC0 lie above
    // the limit.
    if ((pc & kPhysMask) < 64) E.frozen = true;
    // Compared as a full address, unlike the game entry. The valid flag limits this to the first
    // arrival until a target is stored again.
    if (E.freeze_target && pc == E.freeze_target && !E.snapshot.valid) freeze_on_target(cpu, pc);
    if (was_frozen || !traced(pc)) return;
    const uint32_t* r = cpu->r;
    const fntrace_record rec = {uint32_t(vblank_count()), pc, r[kRa], r[4], r[5], r[6], r[7], r[19], r[kSp]};
    // The ring (151 MB at full size) grows as it is used, never allocated at start.
    const size_t slot = E.fn_total % FNTRACE_RING_SIZE;
    // Slots are used in order, so this grows the ring by one record at a time; after fntrace_clear
    // the slots already there are reused from 0.
    if (slot >= fn_ring.size()) fn_ring.resize(slot + 1);
    fn_ring[slot] = rec;
    ++E.fn_total;
}

__attribute__((noinline)) void entry_in_full(cpu_state* cpu, uint32_t pc) {
    entry_steps(cpu, pc);
    // The steps may change what the plain test reads, such as the freeze latch, the resume flag or
    // the unread trace setting, without refreshing it themselves.
    refresh_plain();
}

template <typename R>
const R* ring_entry(const R* ring, uint64_t size, uint64_t total, uint64_t seq) {
    // With a size of 128 and a total of 200, sequences 72 to 199 can be read; 71 has been
    // overwritten and 200 is not written yet.
    return seq < total && total - seq <= size ? &ring[seq % size] : nullptr;
}

}  // namespace

extern "C" {

void site_tables_set_entry_hooks(const site_entry_hooks* hooks) {
    // The table is copied, so the caller's need not outlive the call; null clears every hook.
    E.hooks = hooks ? *hooks : site_entry_hooks{};
    refresh_plain();
}
const site_entry_hooks* site_tables_entry_hooks(void) { return &E.hooks; }

entry_plain_state entry_plain;
// Starts at 1 because no target is set yet, the same answer refresh_plain gives for a target of 0.
int32_t game_entry_settled = 1;

void function_entry_plain_refresh(void) { refresh_plain(); }

int32_t function_entry_plain(cpu_state* cpu, uint32_t pc) { return function_entry_plain_inline(cpu, pc); }

void function_entry_hook(cpu_state* cpu, uint32_t pc) {
    if (!function_entry_plain(cpu, pc)) entry_in_full(cpu, pc);
}

void function_entry_note_outer_resume(void) {
    E.outer_resumed = true;
    // One pending condition is enough to rule out the plain path, so no full refresh is needed;
    // entry_in_full works the flag out again once the bail is recorded.
    entry_plain.plain = 0;
}

void game_entry_check(cpu_state* cpu, uint32_t pc) {
    if (E.reached || !E.target) return;
    const bool at_target = (pc & kPhysMask) == E.target;
    // Away from the target, the entry also counts as reached when a memory reference is present
    // and pc lies in game code that is unchanged.
    if (!at_target && !(mem_reference_present() && game_code_in_range(pc) && game_code_unchanged(pc))) return;
    // The interpreter reaches the entry without a function entry: the plan is written here.
    if (at_target && E.hooks.mod_plan_apply) E.hooks.mod_plan_apply(cpu, pc);
    // Latched before the callbacks below, so a check made from within one of them returns at once
    // and they run once per target.
    E.reached = true;
    refresh_plain();
    mem_game_entry_reached();
    if (E.hooks.cdrom_latch_divisor) E.hooks.cdrom_latch_divisor();
    if (E.hooks.deferred_savestate) E.hooks.deferred_savestate();
}

int32_t dispatch_game_entry_reached(void) { return E.reached; }

void game_entry_set_target(uint32_t pc) {
    // Kept as a physical address, so 0x80010000 and 0xA0010000 both match 0x00010000. A target of
    // 0 turns the check off.
    E.target = pc & kPhysMask;
    E.reached = false;
    refresh_plain();
    mem_hook_table.game_entry_reached = dispatch_game_entry_reached;
}

void game_entry_restore(int32_t reached) {
    // Moves the latch only: the callbacks of a real arrival do not run.
    E.reached = reached != 0;
    refresh_plain();
}
void dispatch_set_game_entry_reached(int32_t reached) { game_entry_restore(reached); }

uint64_t trace_cycle_now(void) { return sched_now(); }
uint32_t guest_frame_number(void) { return uint32_t(vblank_count()); }

void function_entry_pass_open(const uint32_t* pcs, uint32_t n, uint32_t sp) {
    entry_pass_records& p = entry_plain.pass;
    function_entry_pass_end();
    std::copy(pcs, pcs + n, p.pcs);  // n fits (the generated code's W_ tables check it)
    // The pass starts at the next sequence number. p.from stays fixed to give each record its
    // place in pcs, while p.filled moves on as records are completed.
    p.from = p.filled = entry_plain.total;
    p.n = n;
    p.sp = sp;
}

void function_entry_pass_fill(int32_t end) {
    entry_pass_records& p = entry_plain.pass;
    const uint64_t total = entry_plain.total;
    // the ring holds the last DISPATCH_RING_SIZE of them
    for (uint64_t seq = std::max(p.filled, total > DISPATCH_RING_SIZE ? total - DISPATCH_RING_SIZE : 0); seq < total;
         ++seq) {
        dispatch_ring_record& r = entry_plain.ring[seq % DISPATCH_RING_SIZE];
        // Counted from the start of the pass, so a partial fill keeps its place: from 10 with n 4,
        // sequence 17 takes index 3. Needs an open pass, as p.n is the divisor.
        const uint32_t i = uint32_t((seq - p.from) % p.n);
        r.pc = p.pcs[i];
        // An even index takes the address after it as ra, an odd one its own: index 2 and index 3
        // both give pcs[3]. This needs an even n.
        r.ra = p.pcs[i | 1];
        r.sp = p.sp;
    }
    p.filled = total;
    if (end) p.n = 0;
}

uint64_t dispatch_ring_total(void) { return entry_plain.total; }
const dispatch_ring_record* dispatch_ring_entry(uint64_t seq) {
    // Completes the records of an open pass before one is handed out, without closing the pass.
    if (entry_plain.pass.n) function_entry_pass_fill(0);
    return ring_entry(entry_plain.ring, DISPATCH_RING_SIZE, entry_plain.total, seq);
}
uint64_t stack_ring_total(void) { return E.stack_total; }
const stack_ring_record* stack_ring_entry(uint64_t seq) {
    return ring_entry(E.stack_ring, STACK_RING_SIZE, E.stack_total, seq);
}
uint64_t fntrace_total(void) { return E.fn_total; }
const fntrace_record* fntrace_entry(uint64_t seq) {
    // The vector may be shorter than the full ring, so the slot is checked against what has been
    // grown.
    return seq % FNTRACE_RING_SIZE < fn_ring.size() ? ring_entry(fn_ring.data(), FNTRACE_RING_SIZE, E.fn_total, seq)
                                                     : nullptr;
}
int32_t fntrace_frozen(void) { return E.frozen; }

void fntrace_set_frozen(int32_t frozen) {
    E.frozen = frozen != 0;
    refresh_plain();
}

void fntrace_set_targets(const uint32_t* pcs, uint32_t count, int32_t all) {
    fntrace_arm(0);
    for (uint32_t i = 0; pcs && i < count; ++i) fntrace_arm(pcs[i]);
    // Set after the loop, so `all` alone decides, even if the list held 0xFFFFFFFF.
    E.trace_all_command = all != 0;
    refresh_plain();
}

uint32_t fntrace_arm(uint32_t target) {
    if (target == 0) {
        E.target_count = 0;
        E.trace_all_command = false;
    } else if (target == 0xFFFFFFFFu) {
        E.trace_all_command = true;
    } else {
        bool present = false;
        for (uint32_t i = 0; i < E.target_count; ++i) present = present || E.targets[i] == target;
        if (!present && E.target_count < FNTRACE_TARGETS_MAX) E.targets[E.target_count++] = target;
    }
    refresh_plain();
    return E.target_count;
}

uint32_t fntrace_target_count(void) { return E.target_count; }
uint32_t fntrace_target_at(uint32_t index) { return index < E.target_count ? E.targets[index] : 0; }
void fntrace_clear(void) { E.fn_total = 0; }

void fntrace_set_freeze_target(uint32_t target) {
    E.freeze_target = target;
    // Releases the latch whatever set it, including a low-address entry or fntrace_set_frozen.
    E.frozen = false;
    E.snapshot.valid = 0;
    refresh_plain();
}
uint32_t fntrace_freeze_target(void) { return E.freeze_target; }
const fntrace_snapshot* fntrace_freeze_snapshot(void) { return &E.snapshot; }

void site_tables_reset(void) {
    site_tables_detail::reset_tables();
    const site_entry_hooks hooks = E.hooks;
    E.target = 0;
    E.reached = false;
    entry_plain.total = E.stack_total = E.fn_total = 0;
    entry_plain.last_sp = 0;
    entry_plain.pass.n = 0;
    E.outer_resumed = false;
    E.frozen = false;
    // Back to unread, so the environment is consulted again after a reset.
    E.trace_all = -1;
    E.trace_all_command = false;
    E.target_count = 0;
    E.freeze_target = 0;
    E.snapshot = fntrace_snapshot{};
    fn_ring.clear();
    E.hooks = hooks;
    refresh_plain();
}

}  // extern "C"
