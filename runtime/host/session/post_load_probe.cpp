// The 300 vblanks after a state load or rewind, logged with stall detection: a step in
// which the GPU received no words counts as stalled.
#include <cstdio>
#include <cstdlib>

#include "core/accel/idle_skip.h"
#include "core/accel/wait_skip.h"
#include "core/bus/irq.h"
#include "core/cpu/cpu_state.h"
#include "core/report/report_sources.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"
#include "core/time/slice.h"
#include "core/time/vblank.h"
#include "gpu/display/gpu_display.h"
#include "gpu/gpu.h"
#include "host/frame/front_end_state.h"
#include "host/frame/host_pacing.h"
#include "host/session/load_receipt.h"
#include "renderer_gl/present/gl_present.h"

namespace {

// The message printed on arming spells this number out, so the two have to change together.
constexpr int kSteps = 300;

uint64_t gpu_words() { return gpu_gp0_word_count(); }
const post_load_probe_source kGpuSource = {gpu_words};
// Read as a running total, of which each step takes the difference. The pointer is kept rather
// than the struct copied, so a replacement must outlive its use.
const post_load_probe_source* source = &kGpuSource;

// Counts how often an address was seen, in order of first sight. Adding A, B, A gives A twice and
// B once. When eight are held, a new address is dropped while the known ones go on counting.
struct pc_table {
    uint32_t pc[8]{};
    uint32_t count[8]{};
    int used = 0;
    void add(uint32_t value) {
        for (int i = 0; i < used; ++i)
            if (pc[i] == value) {
                if (count[i] != UINT32_MAX) ++count[i];
                return;
            }
        if (used < 8) pc[used] = value, count[used++] = 1;
    }
    void print(const char* kind, const char* label) const {
        if (!used) return;
        std::fprintf(stderr, "post_load_probe %s (%s):", kind, label);
        for (int i = 0; i < used; ++i) std::fprintf(stderr, " 0x%08X\xC3\x97%u", pc[i], count[i]);
        std::fputc('\n', stderr);
    }
};

// What a step reads of the machine; the counters the host keeps none of read 0.
struct machine_values {
    uint32_t live = 0, ra = 0, sr = 0, cause = 0, irq_pc = 0, resume = 0, func = 0, store = 0;
    uint32_t istat = 0, imask = 0;
    GpuDisplayInfo fb{};
    uint64_t vblanks = 0, vblank_acks = 0, cycles = 0, swaps = 0;
    idle_skip_stats idle{};
    uint64_t horizon_hits = 0, horizon_cycles = 0;
};

machine_values read_machine() {
    machine_values v;
    // Without a CPU these values stay 0; the step later takes a live address of 0 as unknown and
    // leaves it out of the table.
    if (const cpu_state* cpu = report_cpu()) {
        v.live = cpu->pc;
        v.ra = cpu->r[31];
        v.sr = cpu->cop0[COP0_SR];
        v.cause = cpu->cop0[COP0_CAUSE];
    }
    if (const irq_ring_record* r = irq_ring_newest()) v.irq_pc = r->epc;
    v.resume = sched_slice_pc();
    v.func = sched_last_pc();
    v.store = last_store_pc;
    v.istat = irq_stat();
    v.imask = irq_mask();
    gpu_display_info(&v.fb);
    v.vblanks = vblank_count();
    v.vblank_acks = irq_vblank_acks();
    v.cycles = sched_now();
    // Two running counts are added, so a change in either shows up as a swap.
    v.swaps = gl_present_swap_count() + host_front().presents;
    idle_skip_get_stats(&v.idle);
    wait_skip_totals(&v.horizon_hits, &v.horizon_cycles);
    return v;
}

struct probe_state {
    // -1 means the environment has not been read yet; 0 is off and 1 is on.
    int switch_read = -1;
    int remaining = 0, n = 0;
    bool stalled = false;
    int stalled_vblanks = 0;
    uint64_t gp0_base = 0, last_ms = 0;
    machine_values base;  // the last step's counters
    uint64_t swap_tot = 0, skip_tot = 0, dirty_tot = 0, gp0_tot = 0;
    // These cover the current stall and are emptied when it ends.
    pc_table stall_pcs, live_pcs;
};
probe_state probe;

void print_tables(const char* label) {
    probe.stall_pcs.print("stall_pcs", label);
    probe.live_pcs.print("live_pcs", label);
}

// The per-vblank line: the machine now, its counters as changes since the last step.
void print_step(bool accelerating, bool presented, uint64_t gp0, double host_ms, const machine_values& v,
                uint64_t swaps) {
    const machine_values& b = probe.base;
    using ull = unsigned long long;
    // The arguments must follow the format in order and type, with literal zeros filling the
    // places of values not kept here. iec and im2 are bits 0 and 10 of the status register: 0x401
    // prints 1 for both. The differences are taken against probe.base, so this has to run before
    // the step replaces it.
    std::fprintf(stderr,
                 "post_load_probe #%d: live=0x%08X ra=0x%08X irq_pc=0x%08X resume=0x%08X func=0x%08X store=0x%08X "
                 "idle=0x%08X unit=%d disp=%d turbo=%d reached=%d swap=%llu skip=%llu dirty_marks=%llu force=%d "
                 "rect_dirty=%d fb=%ux%u@(%u,%u) dis=%d d24=%d gp0=%llu cd(pend=%d cmd=0x%02X dly=%d read=%d rdly=%d "
                 "xa=%d wait=%d boost=%d) exc=%d cool=%d istat=0x%X imask=0x%X vb(r=%llu d=%llu a=%llu) tcb=0x%08X "
                 "gp9f8=%d gpA48=%d dirty_blks=%llu dins=%llu dpump=%llu stores=%llu sr=0x%08X iec=%d im2=%d "
                 "cause=0x%08X cyc=%llu host_ms=%.2f chk(e=%llu fsr=%llu fn=%llu mid=%llu eval=%llu irq=%llu) "
                 "ci(unit=%llu supp=%llu none=%llu sr=%llu deliv=%llu enter=%llu) adv(n=%llu sum=%llu max=%u "
                 "svc=%llu) idle_skip(n=%llu cyc=%llu) hz(n=%llu cyc=%llu)\n",
                 probe.n, v.live, v.ra, v.irq_pc, v.resume, v.func, v.store, v.idle.last_pc, 0, 0, accelerating ? 1 : 0,
                 presented ? 1 : 0, ull(swaps), 0ull, 0ull, 0, 0, unsigned(v.fb.width), unsigned(v.fb.visible_height),
                 unsigned(v.fb.start_x), unsigned(v.fb.start_y), v.fb.display_off ? 1 : 0, v.fb.depth24 ? 1 : 0,
                 ull(gp0), 0, 0u, 0, 0, 0, 0, 0, 0, 0, 0, v.istat, v.imask, ull(v.vblanks - b.vblanks), 0ull,
                 ull(v.vblank_acks - b.vblank_acks), 0u, 0, 0, 0ull, 0ull, 0ull, 0ull, v.sr, int(v.sr & 1u),
                 int((v.sr >> 10) & 1u), v.cause, ull(v.cycles - b.cycles), host_ms, 0ull, 0ull, 0ull, 0ull, 0ull, 0ull,
                 0ull, 0ull, 0ull, 0ull, 0ull, 0ull, 0ull, 0ull, 0u, 0ull, ull(v.idle.skips - b.idle.skips),
                 ull(v.idle.skipped_cycles - b.idle.skipped_cycles), ull(v.horizon_hits - b.horizon_hits),
                 ull(v.horizon_cycles - b.horizon_cycles));
}

}  // namespace

// Best called before arming: a running probe holds a base from the old source, and its next
// difference would mix two totals.
void post_load_probe_set_source(const post_load_probe_source* s) {
    source = s ? s : &kGpuSource;
    probe.switch_read = -1;
}

void post_load_probe_arm() {
    if (probe.switch_read < 0) {
        const char* v = std::getenv("PSX_POST_LOAD_PROBE");
        probe.switch_read = v && v[0] == '1' ? 1 : 0;
    }
    // Carried over the reset below, so the environment is not read again on each arm. Arming
    // during a probe starts the count afresh.
    const int switch_read = probe.switch_read;
    probe = probe_state{};
    probe.switch_read = switch_read;
    if (!switch_read) return;
    probe.remaining = kSteps;
    probe.gp0_base = source->gp0_words();
    probe.last_ms = host_time_ms();
    // Read now, so the first step shows what changed since arming.
    probe.base = read_machine();
    std::fputs("savestate: post_load_probe armed (300 vblanks; PSX_POST_LOAD_PROBE=1; live_pc/ci/adv diag on)\n", stderr);
}

// Takes one reading, turns the totals into changes, follows the stall state, prints if needed and
// makes the reading the new base. It does nothing once the count has run out or when the probe is
// off.
void post_load_probe_step(bool accelerating, bool presented) {
    if (probe.remaining <= 0) return;
    ++probe.n;
    --probe.remaining;
    const uint64_t words = source->gp0_words();
    // With a base of 1000 and a total of 1600 the step received 600 words, and 1600 becomes the
    // next base. A difference of 0 is a stall.
    const uint64_t gp0 = words - probe.gp0_base;
    probe.gp0_base = words;
    probe.gp0_tot += gp0;
    const uint64_t now = host_time_ms();
    const double host_ms = double(now - probe.last_ms);
    probe.last_ms = now;
    const machine_values v = read_machine();
    const uint64_t swaps = v.swaps - probe.base.swaps;
    probe.swap_tot += swaps;
    // The first 32 steps are printed, then 45, 60 and so on up to 300; stalled steps in between
    // are added below.
    bool print = probe.n <= 32 || probe.n % 15 == 0 || probe.remaining == 0;
    if (gp0 == 0) {
        ++probe.stalled_vblanks;
        probe.stalled = true;
        // The address from the newest interrupt is preferred, with the slice's address standing in
        // when it is 0. Together with func, one step can take two of the table's eight places.
        probe.stall_pcs.add(v.irq_pc ? v.irq_pc : v.resume);
        probe.stall_pcs.add(v.func);
        if (v.live) probe.live_pcs.add(v.live);
        print = true;
    } else if (probe.stalled) {
        std::fprintf(stderr,
                     "post_load_probe STALL_END at #%d after %d vblanks (irq_pc=0x%08X resume=0x%08X func=0x%08X "
                     "live=0x%08X ra=0x%08X unit=%d disp=%d)\n",
                     probe.n, probe.stalled_vblanks, v.irq_pc, v.resume, v.func, v.live, v.ra, 0, 0);
        print_tables("end");
        probe.stalled = false;
        probe.stalled_vblanks = 0;
        probe.stall_pcs = pc_table{};
        probe.live_pcs = pc_table{};
    }
    if (print) print_step(accelerating, presented, gp0, host_ms, v, swaps);
    // Replaced last, because the swap count and the printed line both need the previous reading.
    probe.base = v;
    if (probe.remaining > 0) return;
    // A stall still open at the last step gets no end message, so its tables are printed here.
    if (probe.stalled) print_tables("done-still-stalled");
    std::fprintf(stderr, "post_load_probe DONE: n=%d swap_tot=%llu skip_tot=%llu dirty_tot=%llu gp0_tot=%llu\n",
                 probe.n, (unsigned long long)probe.swap_tot, (unsigned long long)probe.skip_tot,
                 (unsigned long long)probe.dirty_tot, (unsigned long long)probe.gp0_tot);
}
