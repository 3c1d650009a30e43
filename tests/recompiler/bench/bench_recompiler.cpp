// Guest instructions per second of the same CPU-heavy guest program (the benchmark
// case of the recompiler cases image) natively and in the interpreter.
#include <cstdio>

#include "../machine.h"
#include "platform/clock.h"

using namespace recomp_test;

namespace {

// Instructions of one run: the interpreter counts every one it runs.
double rate(const char* what, const bios_backend* native, uint64_t insns_per_run, uint64_t* insns_out) {
    const std::string rom = guest_file("recomp_cases.rom");
    const uint32_t entry = case_symbol("case_bench");
    const int runs = 5;
    const uint64_t t0 = platform_monotonic_ns();
    uint64_t insns = 0;
    for (int i = 0; i < runs; ++i) {
        const GuestRun r = boot(rom, native, entry);
        insns += native ? insns_per_run : r.interpreted;
    }
    const double seconds = double(platform_monotonic_ns() - t0) / 1e9;
    if (insns_out) *insns_out = insns / runs;
    std::printf("%-12s %12.0f guest instructions per second\n", what, double(insns) / seconds);
    return double(insns) / seconds;
}

}  // namespace

int main() {
    uint64_t per_run = 0;
    const double interp = rate("interpreted", nullptr, 0, &per_run);
    const double native = rate("native", &vt_cases_backend, per_run, nullptr);
    std::printf("native / interpreted: %.2f (%llu instructions per run, machine set-up included)\n", native / interp,
                static_cast<unsigned long long>(per_run));
    return 0;
}
