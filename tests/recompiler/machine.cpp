#include "machine.h"

#include <cstddef>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "../guest/recomp_cases/recomp_cases.h"
#include "core/sched.h"
#include "headless_machine.h"

namespace recomp_test {

namespace {

cpu_state machine_cpu;

void reset_machine(const std::string& rom, const bios_backend* native) {
    vt_test::reset_core_modules(machine_cpu);
    load_bios_image(rom.c_str());
    bios_interp_backend_describe(mem_bios(), MEM_BIOS_SIZE);
    bios_backend_register(bios_interp_backend());
    if (native) bios_backend_register(native);
    bios_backend_select(native ? native : bios_interp_backend());
    vt_test::install_run_hooks();
}

}  // namespace

std::string guest_file(const std::string& name) { return std::string(VT_GUEST_DIR) + "/" + name; }

uint32_t case_symbol(const std::string& name) {
    static const std::map<std::string, uint32_t> table = [] {
        std::map<std::string, uint32_t> t;
        std::ifstream in(guest_file("recomp_cases.sym"));
        std::string addr, type, sym;
        while (in >> addr >> type >> sym) t[sym] = uint32_t(std::stoul(addr, nullptr, 16));
        return t;
    }();
    const auto it = table.find(name);
    return it == table.end() ? 0 : it->second;
}

GuestRun run_from_reset(cpu_state& cpu) {
    const uint64_t insns = interp_get_counters().insns_run;
    const uint64_t hits = static_hits;
    cpu_state_enter_reset(&cpu);
    sched_run(&cpu);
    GuestRun r;
    r.cpu = cpu;
    r.ram.assign(mem_ram(), mem_ram() + mem_ram_size());
    r.cycles = sched_now();
    r.state = sched_run_state();
    r.interpreted = interp_get_counters().insns_run - insns;
    r.native_calls = static_hits - hits;
    return r;
}

GuestRun boot(const std::string& rom, const bios_backend* native, uint32_t select) {
    reset_machine(rom, native);
    if (select) std::memcpy(mem_ram() + (CASE_SELECT & 0x1FFFFF), &select, 4);
    return run_from_reset(machine_cpu);
}

std::string difference(const GuestRun& a, const GuestRun& b) {
    if (a.cycles != b.cycles) return "cycles " + std::to_string(a.cycles) + " vs " + std::to_string(b.cycles);
    for (int i = 0; i < 32; ++i)
        if (a.cpu.r[i] != b.cpu.r[i]) return "r" + std::to_string(i);
    if (std::memcmp(&a.cpu, &b.cpu, offsetof(cpu_state, read32)) != 0) return "pc, hi, lo, COP0 or GTE registers";
    if (std::memcmp(&a.cpu.mult_ready_cycle, &b.cpu.mult_ready_cycle, sizeof(cpu_state) - offsetof(cpu_state, mult_ready_cycle)) != 0)
        return "timing fields of the CPU record";
    for (size_t i = 0; i < a.ram.size(); ++i)
        if (a.ram[i] != b.ram[i]) return "RAM at offset " + std::to_string(i);
    return "";
}

}  // namespace recomp_test
