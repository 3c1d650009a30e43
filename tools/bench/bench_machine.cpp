#include "bench_machine.h"

#include <cstring>
#include <fstream>
#include <map>

#include "bench.h"
#include "guest_exe.h"
#include "console_machine.h"
#include "core/bus/code_pages.h"
#include "core/time/sched.h"
#include "platform/clock.h"

namespace vt_bench {

std::string guest_file(const std::string& name) { return std::string(VT_GUEST_DIR) + "/" + name; }

namespace {

const vt_test::GuestExe& exe() {
    static const vt_test::GuestExe e = vt_test::read_guest_exe(guest_file("bench_loads.exe"));
    return e;
}

void put_word(uint32_t addr, uint32_t v) { std::memcpy(mem_ram() + (addr & 0x1FFFFF), &v, 4); }

uint32_t ram_word(uint32_t addr) {
    uint32_t v;
    std::memcpy(&v, mem_ram() + (addr & 0x1FFFFF), 4);
    return v;
}

}  // namespace

uint32_t symbol(const std::string& name) {
    static const std::map<std::string, uint32_t> symbols = [] {
        std::map<std::string, uint32_t> m;
        std::ifstream in(guest_file("bench_loads.sym"));
        std::string addr, type, sym;
        while (in >> addr >> type >> sym) m[sym] = uint32_t(std::stoul(addr, nullptr, 16));
        return m;
    }();
    const auto it = symbols.find(name);
    return it == symbols.end() ? 0 : it->second;
}

Run run_workload(uint32_t entry, bool native) {
    static cpu_state cpu;
    static const game_tables interpreted{};
    const vt_test::GuestExe& x = exe();
    const uint64_t reset_start = platform_monotonic_ns();
    vt_test::reset_console(cpu, guest_file("bootrom.rom"), "");
    const uint64_t reset_ns = platform_monotonic_ns() - reset_start;
    game_dispatch_use(native ? &vt_bench_game_tables : &interpreted);
    std::memcpy(mem_ram() + x.load, x.text.data(), x.text.size());
    // Compiled-in code runs while RAM holds its text; interpreted text is as a loader's
    // DMA leaves it: written.
    mem_set_reference_image(x.load, x.text.data(), uint32_t(x.text.size()));
    if (!native) mem_mark_pages_dirty(x.load, uint32_t(x.text.size()));
    put_word(BENCH_SELECT, entry);
    cpu_state_enter_reset(&cpu);
    cpu.pc = x.entry;
    cpu.r[29] = x.stack;
    cpu.r[31] = 0;
    Run r;
    r.reset_ns = reset_ns;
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
