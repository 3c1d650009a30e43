// bench_idle_skip: the idle-wait program (a main loop waiting for root counter interrupts
// in a loop that only reads a RAM word) in the interpreter with the idle-loop skip off and
// then on; prints each run's host time and their ratio. The runs must end alike.
// Usage: bench_idle_skip [--rounds N] [idle_wait.exe]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "idle_wait_run.h"
#include "platform/clock.h"

namespace {

cpu_state cpu;

uint64_t now_ns() { return platform_monotonic_ns(); }

// The fastest of `rounds` runs.
vt_test::IdleWaitRun best_of(const std::string& exe, bool skip, int rounds, uint64_t* ns) {
    vt_test::IdleWaitRun best;
    *ns = UINT64_MAX;
    for (int i = 0; i < rounds; ++i) {
        uint64_t t = 0;
        vt_test::IdleWaitRun r = vt_test::run_idle_wait(cpu, exe, skip, &t, now_ns);
        if (t < *ns) *ns = t, best = std::move(r);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 3;
    std::string exe = std::string(VT_GUEST_DIR) + "/idle_wait.exe";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
        else exe = argv[i];
    }
    uint64_t off_ns, on_ns;
    const vt_test::IdleWaitRun off = best_of(exe, false, rounds, &off_ns);
    const vt_test::IdleWaitRun on = best_of(exe, true, rounds, &on_ns);
    const double off_ms = double(off_ns) / 1e6, on_ms = double(on_ns) / 1e6;
    std::printf("bench_idle_skip: skip off %.3f ms, skip on %.3f ms, ratio %.2fx (best of %d; skips %llu, %llu cycles "
                "skipped of %llu)\n",
                off_ms, on_ms, on_ms > 0 ? off_ms / on_ms : 0.0, rounds, (unsigned long long)on.skips,
                (unsigned long long)on.skipped_cycles, (unsigned long long)on.cycles);
    const bool alike = off.cycles == on.cycles && off.ram == on.ram &&
                       !std::memcmp(off.cpu.r, on.cpu.r, sizeof off.cpu.r) && off.cpu.hi == on.cpu.hi &&
                       off.cpu.lo == on.cpu.lo;
    if (!alike || off.state != on.state) {
        std::printf("bench_idle_skip: MISMATCH: the runs with the skip off and on ended differently\n");
        return 1;
    }
    return 0;
}
