// The 300 vblanks after a state load or rewind, logged with stall detection: a step in
// which the GPU received no words counts as stalled.
#include <cstdio>
#include <cstdlib>

#include "gpu/gpu.h"
#include "host/frame/host_pacing.h"
#include "host/session/load_receipt.h"

namespace {

constexpr int kSteps = 300;

uint64_t gpu_words() { return gpu_gp0_word_count(); }
const post_load_probe_source kGpuSource = {gpu_words};
const post_load_probe_source* source = &kGpuSource;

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

struct probe_state {
    int switch_read = -1;
    int remaining = 0, n = 0;
    bool stalled = false;
    int stalled_vblanks = 0;
    uint64_t gp0_base = 0, last_ms = 0;
    uint64_t swap_tot = 0, skip_tot = 0, dirty_tot = 0, gp0_tot = 0;
    pc_table stall_pcs, live_pcs;
};
probe_state probe;

void print_tables(const char* label) {
    probe.stall_pcs.print("stall_pcs", label);
    probe.live_pcs.print("live_pcs", label);
}

// The per-vblank line; the values this host keeps no counter for read 0.
void print_step(bool accelerating, bool presented, uint64_t gp0, double host_ms) {
    std::fprintf(stderr,
                 "post_load_probe #%d: live=0x%08X ra=0x%08X irq_pc=0x%08X resume=0x%08X func=0x%08X store=0x%08X "
                 "idle=0x%08X unit=%d disp=%d turbo=%d reached=%d swap=%llu skip=%llu dirty_marks=%llu force=%d "
                 "rect_dirty=%d fb=%ux%u@(%u,%u) dis=%d d24=%d gp0=%llu cd(pend=%d cmd=0x%02X dly=%d read=%d rdly=%d "
                 "xa=%d wait=%d boost=%d) exc=%d cool=%d istat=0x%X imask=0x%X vb(r=%llu d=%llu a=%llu) tcb=0x%08X "
                 "gp9f8=%d gpA48=%d dirty_blks=%llu dins=%llu dpump=%llu stores=%llu sr=0x%08X iec=%d im2=%d "
                 "cause=0x%08X cyc=%llu host_ms=%.2f chk(e=%llu fsr=%llu fn=%llu mid=%llu eval=%llu irq=%llu) "
                 "ci(unit=%llu supp=%llu none=%llu sr=%llu deliv=%llu enter=%llu) adv(n=%llu sum=%llu max=%u "
                 "svc=%llu) idle_skip(n=%llu cyc=%llu) hz(n=%llu cyc=%llu)\n",
                 probe.n, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0, 0, accelerating ? 1 : 0, presented ? 1 : 0, 0ull, 0ull, 0ull,
                 0, 0, 0u, 0u, 0u, 0u, 0, 0, (unsigned long long)gp0, 0, 0u, 0, 0, 0, 0, 0, 0, 0, 0, 0u, 0u, 0ull,
                 0ull, 0ull, 0u, 0, 0, 0ull, 0ull, 0ull, 0ull, 0u, 0, 0, 0u, 0ull, host_ms, 0ull, 0ull, 0ull, 0ull,
                 0ull, 0ull, 0ull, 0ull, 0ull, 0ull, 0ull, 0ull, 0ull, 0ull, 0u, 0ull, 0ull, 0ull, 0ull, 0ull);
}

}  // namespace

void post_load_probe_set_source(const post_load_probe_source* s) { source = s ? s : &kGpuSource; }

void post_load_probe_arm() {
    if (probe.switch_read < 0) {
        const char* v = std::getenv("PSX_POST_LOAD_PROBE");
        probe.switch_read = v && v[0] == '1' ? 1 : 0;
    }
    const int switch_read = probe.switch_read;
    probe = probe_state{};
    probe.switch_read = switch_read;
    if (!switch_read) return;
    probe.remaining = kSteps;
    probe.gp0_base = source->gp0_words();
    probe.last_ms = host_time_ms();
    std::fputs("savestate: post_load_probe armed (300 vblanks; PSX_POST_LOAD_PROBE=1; live_pc/ci/adv diag on)\n", stderr);
}

void post_load_probe_step(bool accelerating, bool presented) {
    if (probe.remaining <= 0) return;
    ++probe.n;
    --probe.remaining;
    const uint64_t words = source->gp0_words();
    const uint64_t gp0 = words - probe.gp0_base;
    probe.gp0_base = words;
    probe.gp0_tot += gp0;
    const uint64_t now = host_time_ms();
    const double host_ms = double(now - probe.last_ms);
    probe.last_ms = now;
    bool print = probe.n <= 32 || probe.n % 15 == 0 || probe.remaining == 0;
    if (gp0 == 0) {
        ++probe.stalled_vblanks;
        probe.stalled = true;
        probe.stall_pcs.add(0);
        print = true;
    } else if (probe.stalled) {
        std::fprintf(stderr,
                     "post_load_probe STALL_END at #%d after %d vblanks (irq_pc=0x%08X resume=0x%08X func=0x%08X "
                     "live=0x%08X ra=0x%08X unit=%d disp=%d)\n",
                     probe.n, probe.stalled_vblanks, 0u, 0u, 0u, 0u, 0u, 0, 0);
        print_tables("end");
        probe.stalled = false;
        probe.stalled_vblanks = 0;
        probe.stall_pcs = pc_table{};
        probe.live_pcs = pc_table{};
    }
    if (print) print_step(accelerating, presented, gp0, host_ms);
    if (probe.remaining > 0) return;
    if (probe.stalled) print_tables("done-still-stalled");
    std::fprintf(stderr, "post_load_probe DONE: n=%d swap_tot=%llu skip_tot=%llu dirty_tot=%llu gp0_tot=%llu\n",
                 probe.n, (unsigned long long)probe.swap_tot, (unsigned long long)probe.skip_tot,
                 (unsigned long long)probe.dirty_tot, (unsigned long long)probe.gp0_tot);
}
