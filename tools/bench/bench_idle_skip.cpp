// bench_idle_skip: our boot ROM's no-disc run in the interpreter with the idle-loop skip
// off and then on; prints each run's host time and their ratio.
#include <cstdio>
#include <string>

#include "core/accel/idle_skip.h"
#include "headless_machine.h"
#include "platform/clock.h"

namespace {

cpu_state cpu;

double run_ms(const std::string& rom, bool skip, uint64_t* skips, uint64_t* cycles) {
    vt_test::reset_core_modules(cpu);
    vt_test::install_run_hooks();
    sched_set_idle_skip(skip);
    idle_skip_set_store_counters(0);
    idle_skip_reset(1);
    slice_hooks h{};
    idle_skip_fill_slice_hooks(&h);
    run_loop_install_slice_hooks(&h);
    load_bios_image(rom.c_str());
    bios_interp_backend_describe(mem_bios(), MEM_BIOS_SIZE);
    bios_backend_register(bios_interp_backend());
    bios_backend_select(bios_interp_backend());
    cpu_state_enter_reset(&cpu);
    const uint64_t t0 = platform_monotonic_ns();
    sched_run(&cpu);
    const uint64_t t1 = platform_monotonic_ns();
    idle_skip_stats s;
    idle_skip_get_stats(&s);
    *skips = s.skips;
    *cycles = sched_now();
    sched_set_idle_skip(0);
    return double(t1 - t0) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string rom = argc > 1 ? argv[1] : std::string(VT_GUEST_DIR) + "/bootrom.rom";
    uint64_t skips_off, skips_on, cycles_off, cycles_on;
    const double off = run_ms(rom, false, &skips_off, &cycles_off);
    const double on = run_ms(rom, true, &skips_on, &cycles_on);
    std::printf("bench_idle_skip: skip off %.3f ms, skip on %.3f ms, ratio %.2fx (skips %llu, guest cycles %llu / %llu)\n",
                off, on, on > 0 ? off / on : 0.0, (unsigned long long)skips_on, (unsigned long long)cycles_off,
                (unsigned long long)cycles_on);
    return 0;
}
