// Guest instructions per second of the interpreter on the demo, booted by our boot ROM,
// with the CPU-mode precision shadow off and on, and their ratio (target: on keeps at
// least a third of off).
#include <cstdio>

#include "../../boot/boot_run.h"
#include "core/interp/interp.h"
#include "devices/gte/pgxp/pgxp_cpu.h"
#include "platform/clock.h"

namespace {

double rate(const char* what, bool shadow) {
    pgxp_precise_enable(shadow);
    pgxp_set_cpu_mode(shadow);
    const int runs = 3;
    uint64_t insns = 0;
    const uint64_t t0 = platform_monotonic_ns();
    for (int i = 0; i < runs; ++i) {
        boot_test::boot({boot_test::guest_file("demo.cue")});
        insns += interp_get_counters().insns_run;
    }
    const double seconds = double(platform_monotonic_ns() - t0) / 1e9;
    const double r = double(insns) / seconds;
    std::printf("%-24s %12.0f guest instructions per second (%llu a run, machine set-up included)\n", what, r,
                static_cast<unsigned long long>(insns / runs));
    return r;
}

}  // namespace

int main() {
    boot_test::boot({boot_test::guest_file("demo.cue")});  // warm-up: files cached, tables touched
    const double off = rate("demo, shadow off", false);
    const double on = rate("demo, CPU-mode shadow on", true);
    pgxp_precise_enable(0);
    std::printf("shadow on / off: %.2f (target at least 0.33)\n", on / off);
    return 0;
}
