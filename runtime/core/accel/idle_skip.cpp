// The idle-loop skip. The candidate PC and its snapshots live in the slice record,
// because the yield test moves the candidate too.
#include "core/accel/idle_skip.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bus/io.h"
#include "core/bus/mem.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"
#include "core/time/slice_state.h"

using namespace slice_detail;

namespace {

// Detects a guest loop whose visits cost the same cycles and change nothing but a down-counter,
// then moves guest time over many iterations at once. A tick runs the scan, which either adopts
// the yielding pc as the candidate or has a repeat visit measured against the last snapshot. Four
// equal measurements in a row let the skip go ahead, and the tick then tells the scheduler whether
// the detector is back in its empty state. State is split between M here and the candidate pc and
// counter snapshots in S, so both must change together.
constexpr uint32_t kMaxQuantum = 0x8000;
constexpr uint32_t kMaxRepetitions = 1000000;
constexpr uint64_t kMaxSkip = 1200000;
constexpr uint32_t kMaxForeign = 8;
constexpr uint32_t kNone = 0xFFFFFFFFu;

struct Candidate {
    // True once regs holds a snapshot that the next visit may be compared with.
    uint32_t foreign;
    bool in_pattern;
    uint32_t regs[33];  // r1..r31, hi, lo at index 0..32
    uint32_t quantum;
    uint32_t repetitions;
    // A register index 1..31 that drops by one per iteration, -1 when no register changes, -2 when
    // no valid pattern is known.
    int32_t counting_reg = -2;
    int32_t delta;
    bool store_counter;
    uint32_t store_addr = kNone, store_value;
    // Yields at other pcs seen between two visits of the candidate; it must repeat exactly, like
    // the quantum.
    uint32_t visits;
};

struct Module {
    Candidate c;
    int32_t store_switch = -1;
    idle_skip_writer_fn writer;
    uint32_t sites[IDLE_SKIP_MAX_SITES];
    uint32_t site_count;
    uint64_t mask;
    int32_t dummy_flag;
    uint32_t dummy_addr, dummy_value;
    // The three pointers start at M's own dummies so they can be dereferenced without a null test.
    // Assigning a fresh Module to M would leave them pointing into the temporary.
    int32_t* tracking = &dummy_flag;
    uint32_t* last_addr = &dummy_addr;
    uint32_t* last_value = &dummy_value;
    int32_t (*precise_running)(void);
    int32_t (*log_active)(void);
    idle_skip_stats stats;
} M;

bool real_words() { return M.tracking != &M.dummy_flag && M.last_addr != &M.dummy_addr; }

// The environment is read only while the switch is negative; the answer is then kept until a
// setter changes it.
int32_t store_switch() {
    if (M.store_switch < 0) {
        const char* v = std::getenv("PSX_IDLE_SKIP_EXT");
        M.store_switch = v && v[0] == '1';
    }
    return M.store_switch;
}

bool asked(int32_t (*f)(void)) { return f && f(); }
bool replay_or_unit_call() {
    return sched_state.replay_pass || sched_native_unit_marker || (H.overlay_unit_depth && H.overlay_unit_depth());
}

void reset_counting(Candidate& c) {
    c.repetitions = 0;
    c.quantum = 0;
    c.delta = 0;
    c.store_counter = false;
    c.visits = 0;
    c.counting_reg = -2;
}

void snapshot_regs(Candidate& c, const cpu_state* cpu) {
    // r0 is left out, so register i sits at index i - 1; compare_regs relies on the same shift.
    std::memcpy(c.regs, &cpu->r[1], 31 * sizeof(uint32_t));
    c.regs[31] = cpu->hi;
    c.regs[32] = cpu->lo;
}

void snapshot_counters() {
    S.snap_cycle = sched_now();
    S.snap_stores = mem_store_count();
    S.snap_io = io_access_count();
}

void new_candidate(uint32_t pc) {
    snapshot_counters();
    S.last_yield_pc = pc;
    reset_counting(M.c);
    M.c.in_pattern = false;
    M.c.foreign = 0;
    M.c.store_addr = kNone;
}

// Accepts aligned words in the first 8 MB or the 1 KB scratchpad, whatever the segment bits:
// 0x80012340 becomes 0x12340 and passes. The unsigned subtraction wraps for addresses below the
// scratchpad, so one comparison checks both ends.
bool storable(uint32_t addr) {
    const uint32_t phys = addr & 0x1FFFFFFF;
    return (addr & 3) == 0 && (phys < 0x800000 || phys - 0x1F800000u < 0x400);
}

// Step 8: the counting register (-1 none changed, -2 no valid pattern).
int32_t compare_regs(const Candidate& c, const cpu_state* cpu) {
    if (c.regs[31] != cpu->hi || c.regs[32] != cpu->lo) return -2;
    int32_t found = -1;
    for (int i = 1; i < 32; ++i) {
        if (c.regs[i - 1] == cpu->r[i]) continue;
        if (found >= 0) return -2;
        found = i;
    }
    // Only a drop of exactly one counts: 9 to 8 yields the register, while 9 to 7 or 8 to 9 is no
    // pattern.
    if (found >= 0 && cpu->r[found] != c.regs[found - 1] - 1) return -2;
    return found;
}

// Step 11.
void try_skip(cpu_state* cpu, uint32_t pc) {
    Candidate& c = M.c;
    if (c.repetitions < 4) return;
    const bool foreign = c.visits > 0;
    // With other yields in between, a loop is skipped only if it has a counter: a stored one, or a
    // register at a listed site.
    if (foreign && !c.store_counter && (c.counting_reg < 0 || !idle_skip_is_site(pc))) return;
    // The devices count their terms from where they stand: catch them up to now first,
    // or a skip ends past the first iteration after the event by however far they lag.
    sched_flush_before_io();
    uint64_t horizon = next_irq_horizon();
    if (foreign || c.store_counter) {
        // The horizon is shortened by the time already run since the last catch-up. The test for a
        // later now and the early return keep both unsigned subtractions from wrapping.
        const uint64_t now = sched_now();
        const uint64_t since = now > sched_state.last_catch_up ? now - sched_state.last_catch_up : 0;
        if (since >= horizon) return;
        horizon -= since;
    }
    const uint64_t q = c.quantum;
    if (horizon <= q) return;
    // With foreign yields the skip stops short of the event; otherwise it rounds up to the first
    // iteration boundary at or past it. For q = 100 and horizon = 250 that is 249 / 100 = 2
    // iterations, against 349 / 100 = 3.
    uint64_t n = foreign ? (horizon - 1) / q : (horizon + q - 1) / q;
    if (c.counting_reg >= 0) {
        const uint32_t r = cpu->r[c.counting_reg];
        // The counter must stay at 1 or more so that the guest runs the final iteration and leaves
        // the loop itself: r = 3 allows at most 2 iterations.
        n = r <= 1 ? 0 : (n < r - 1 ? n : r - 1);
    }
    if (c.store_counter) {
        // When a register counts along, measure has required it to equal the stored value, so both
        // limits agree and both copies drop by the same n.
        const uint32_t v = c.store_value;
        n = v <= 1 ? 0 : (n < v - 1 ? n : v - 1);
    }
    // A skip over the limit is dropped whole, not shortened.
    if (n == 0 || n * q > kMaxSkip) return;
    if (c.counting_reg >= 0) cpu->r[c.counting_reg] -= uint32_t(n);
    if (c.store_counter) M.writer(c.store_addr, c.store_value - uint32_t(n));
    ++M.stats.skips;
    M.stats.skipped_cycles += n * q;
    M.stats.last_pc = pc;
    M.stats.last_quantum = c.quantum;
    sched_add_cycles_slow(uint32_t(n * q));
    // Four new measurements are needed before the next skip. The snapshots below are taken after
    // the counter was lowered, so the next visit again sees a drop of one.
    c.repetitions = 0;
    snapshot_regs(c, cpu);
    if (c.store_counter) c.store_value -= uint32_t(n);
    else c.store_addr = kNone;
    // Taken again after the time jump; otherwise the skipped cycles would count towards the next
    // visit's quantum.
    snapshot_counters();
    c.in_pattern = true;
}

// Steps 6-9 at a visit of the candidate; false when the pattern restarted.
bool measure(cpu_state* cpu, uint32_t pc, bool store_mode) {
    Candidate& c = M.c;
    const uint64_t stores = mem_store_count() - S.snap_stores;
    bool has_store = false;
    uint32_t st_addr = kNone, st_value = 0;
    bool progress = stores == 0;
    // A single store is tolerated only at a listed site and only to plain memory, since it may be
    // the loop's counter being written back.
    if (!progress && store_mode && stores == 1 && idle_skip_is_site(pc) && *M.last_addr != kNone &&
        storable(*M.last_addr)) {
        progress = has_store = true;
        st_addr = *M.last_addr;
        st_value = *M.last_value;
    }
    if (!progress || io_access_count() != S.snap_io) {
        S.last_yield_pc = pc;
        c.in_pattern = false;
        c.store_addr = kNone;
        reset_counting(c);
        return false;
    }
    const uint32_t visits = c.foreign;
    // The first quiet visit only records a baseline. A new loop therefore skips at its sixth visit
    // at the earliest: adoption, baseline, then four measurements.
    if (!c.in_pattern) {
        snapshot_regs(c, cpu);
        c.in_pattern = true;
        c.store_addr = st_addr;
        c.store_value = st_value;
        reset_counting(c);
        // Must follow reset_counting, which clears visits.
        c.visits = visits;
        return true;
    }
    int32_t reg = compare_regs(c, cpu);
    bool counter = false;
    if (reg != -2 && has_store) {
        // The store must hit the same address with a value one lower, and a counting register must
        // match it: after a stored 9, a stored 8 with the register at 8 passes.
        const bool ok = st_addr == c.store_addr && st_value == c.store_value - 1 && st_value > 1 &&
                        (reg < 0 || cpu->r[reg] == st_value);
        if (ok) counter = true;
        else reg = -2;
    } else if (reg != -2 && c.store_addr != kNone) {
        // The previous visit stored and this one did not, so the two iterations differ.
        reg = -2;
    }
    const uint32_t cycles = uint32_t(sched_now() - S.snap_cycle);
    const int32_t delta = reg >= 0 ? -1 : 0;
    // A zero-cycle iteration is refused here, which also keeps the divisions by the quantum in
    // try_skip valid.
    if (reg == -2 || cycles == 0 || cycles > kMaxQuantum) {
        reset_counting(c);
    } else if (c.repetitions && c.quantum == cycles && c.counting_reg == reg && c.delta == delta &&
               c.store_counter == counter && c.visits == visits) {
        if (c.repetitions < kMaxRepetitions) ++c.repetitions;
    } else {
        c.quantum = cycles;
        c.repetitions = 1;
        c.counting_reg = reg;
        c.delta = delta;
        c.store_counter = counter;
        c.visits = visits;
    }
    // Updated even when the pattern was refused, so a comparison is made with the latest visit and
    // not with an older one.
    c.store_addr = st_addr;
    c.store_value = st_value;
    snapshot_regs(c, cpu);
    return true;
}

// True only with the features on and no measurement under way. An unread store switch (-1) also
// keeps it false.
bool armed_now() {
    const Candidate& c = M.c;
    const bool store_mode = M.store_switch > 0 && M.writer && real_words();
    return M.store_switch >= 0 && idle_skip_enabled() && !replay_or_unit_call() && !c.repetitions &&
           !c.quantum && !c.delta && !c.store_counter && !c.foreign && c.counting_reg == -2 &&
           c.store_addr == kNone && !c.in_pattern && *M.tracking == (store_mode ? 1 : 0);
}

// A last_yield_pc of 0 means no candidate. The remaining counting fields are cleared when
// new_candidate adopts the next pc.
void drop_candidate() {
    S.last_yield_pc = 0;
    M.c.repetitions = 0;
    M.c.in_pattern = false;
    M.c.foreign = 0;
}

void force_off(const char* who) {
    sched_set_idle_skip(0);
    std::printf("morvelant: %s \xE2\x80\x94 idle_skip forced off\n", who);
    std::fflush(stdout);
}

}  // namespace

extern "C" {

void idle_skip_scan(cpu_state* cpu, uint32_t pc) {
    // Replays and unit calls leave the candidate untouched, whereas the guards below discard it.
    if (replay_or_unit_call() || !idle_skip_enabled()) return;
    if (!pc || irq_in_handler() || asked(H.shadow_escape_pending) || asked(M.precise_running) || asked(M.log_active))
        return drop_candidate();
    Candidate& c = M.c;
    const uint32_t cand = S.last_yield_pc;
    const uint32_t key = cand && cand != pc ? cand : pc;
    const bool store_mode = store_switch() > 0 && M.writer && real_words();
    *M.tracking = store_mode ? 1 : 0;
    // Up to eight yields elsewhere are counted without losing a listed candidate, provided no I/O
    // happened since its snapshot. The ninth makes its own pc the new candidate.
    if (store_mode && idle_skip_is_site(key) && cand && pc != cand) {
        if (c.foreign < kMaxForeign && io_access_count() == S.snap_io) {
            ++c.foreign;
            return;
        }
    }
    if (pc != cand) return new_candidate(pc);
    if (measure(cpu, pc, store_mode)) {
        // Restarts the interval before the skip is tried, so that each quantum covers one visit to
        // the next even when no skip follows.
        snapshot_counters();
        c.foreign = 0;
        try_skip(cpu, pc);
        return;
    }
    snapshot_counters();
    c.foreign = 0;
}

void idle_skip_tick(cpu_state* cpu, uint32_t pc) {
    idle_skip_scan(cpu, pc);
    sched_set_idle_skip_armed(armed_now());
}

int32_t idle_skip_enabled(void) {
    if (H.selfcheck_running && H.selfcheck_running()) return 0;
    return sched_idle_skip_enabled() > 0;
}

void idle_skip_set_writer(idle_skip_writer_fn writer) {
    M.writer = writer;
    sched_set_idle_skip_armed(0);
}

void idle_skip_set_sites(const uint32_t* pcs, uint32_t count) {
    M.site_count = 0;
    M.mask = 0;
    for (uint32_t i = 0; pcs && i < count && M.site_count < IDLE_SKIP_MAX_SITES; ++i) {
        M.sites[M.site_count++] = pcs[i];
        // One bit per site, from the word address modulo 64: 0x80012344 sets bit 17. Sites 256
        // bytes apart share a bit, so a set bit needs idle_skip_is_site to confirm it.
        M.mask |= 1ull << ((pcs[i] >> 2) & 63);
    }
    sched_set_audited_site_mask(M.mask);
    sched_set_idle_skip_armed(0);
}

void idle_skip_set_store_words(int32_t* tracking, uint32_t* last_addr, uint32_t* last_value) {
    M.tracking = tracking ? tracking : &M.dummy_flag;
    M.last_addr = last_addr ? last_addr : &M.dummy_addr;
    M.last_value = last_value ? last_value : &M.dummy_value;
    sched_set_idle_skip_armed(0);
}

int32_t idle_skip_is_site(uint32_t pc) {
    for (uint32_t i = 0; i < M.site_count; ++i)
        if (M.sites[i] == pc) return 1;
    return 0;
}

uint64_t idle_skip_site_mask(void) { return M.mask; }

void idle_skip_configure(int32_t game_idle_skip, int32_t game_store_counters) {
    const char* v = std::getenv("PSX_IDLE_SKIP");
    // A variable that is set decides alone: PSX_IDLE_SKIP=0 turns the skip off even when the
    // game's word is 1.
    sched_set_idle_skip(v ? v[0] == '1' : game_idle_skip != 0);
    const char* e = std::getenv("PSX_IDLE_SKIP_EXT");
    M.store_switch = e ? e[0] == '1' : game_store_counters != 0;
}

void idle_skip_set_store_counters(int32_t value) { M.store_switch = value < 0 ? -1 : value != 0; }
void idle_skip_force_off_netplay(void) { force_off("netplay"); }
void idle_skip_force_off_selfcheck(void) { force_off("selfcheck"); }

void idle_skip_set_guards(int32_t (*precise_running)(void), int32_t (*access_log_active)(void)) {
    M.precise_running = precise_running;
    M.log_active = access_log_active;
}

void idle_skip_get_stats(idle_skip_stats* out) {
    if (out) *out = M.stats;
}

// The zero candidate pc makes the next accepted yield take fresh snapshots, so the zeroed ones are
// not measured against.
void idle_skip_reset(int32_t all) {
    drop_candidate();
    reset_counting(M.c);
    M.c.store_addr = kNone;
    S.snap_cycle = S.snap_stores = S.snap_io = 0;
    sched_set_idle_skip_armed(0);
    if (all) M.stats = idle_skip_stats{};
}

void idle_skip_fill_slice_hooks(slice_hooks* hooks) { hooks->idle_skip_tick = idle_skip_tick; }

}  // extern "C"
