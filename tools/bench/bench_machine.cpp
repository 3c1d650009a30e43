/*
 * Runs one kernel on a freshly reset console and measures it. The patched program text is copied
 * into RAM, started at its entry and left to the scheduler until it returns. Costs come from
 * totals read just before and after that call. The CPU state is a single static object, so runs
 * must not overlap.
 */
#include "bench_machine.h"

#include <cstring>

#include "console_machine.h"
#include "core/bus/code_pages.h"
#include "core/time/sched.h"
#include "platform/clock.h"

namespace vt_bench {

std::string guest_file(const std::string& name) { return std::string(VT_GUEST_DIR) + "/" + name; }

namespace {

// Masking folds a segment address onto the 2 MB RAM, so 0x80010000 reads offset 0x10000.
uint32_t ram_word(uint32_t addr) {
    uint32_t v;
    std::memcpy(&v, mem_ram() + (addr & 0x1FFFFF), 4);
    return v;
}

}  // namespace

Run run_kernel(const vt_test::BenchProgram& program, uint32_t entry, const vt_test::BenchParams& p,
               const game_tables* tables) {
    static cpu_state cpu;
    static const game_tables interpreted{};
    const vt_test::GuestExe& x = program.exe();
    const std::vector<uint8_t> text = program.text_for(entry, p, 0);
    Run r;
    // The caller gets an all-zero Run here, before the console is touched.
    if (text.empty()) return r;
    vt_test::reset_console(cpu, guest_file("bootrom.rom"), "");
    game_dispatch_use(tables ? tables : &interpreted);
    std::memcpy(mem_ram() + x.load, text.data(), text.size());
    // Compiled-in code runs while RAM holds its text; interpreted text is as a loader's
    // DMA leaves it: written.
    mem_set_reference_image(x.load, text.data(), uint32_t(text.size()));
    if (!tables) mem_mark_pages_dirty(x.load, uint32_t(text.size()));
    cpu_state_enter_reset(&cpu);
    cpu.pc = x.entry;
    cpu.r[29] = x.stack;
    cpu.r[31] = 0;
    const uint64_t insns = interp_get_counters().insns_run, cycles = sched_now();
    const uint64_t t0 = platform_monotonic_ns();
    sched_run(&cpu);
    r.ns = platform_monotonic_ns() - t0;
    r.cycles = sched_now() - cycles;
    r.interpreted = interp_get_counters().insns_run - insns;
    r.result = ram_word(BENCH_OUT);
    return r;
}

}  // namespace vt_bench
