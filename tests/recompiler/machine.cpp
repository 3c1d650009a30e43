#include "machine.h"

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "../guest/recomp_cases/recomp_cases.h"
#include "core/bios_dispatch.h"
#include "core/code_pages.h"
#include "core/dispatch_hooks.h"
#include "core/fault.h"
#include "core/game_dispatch.h"
#include "core/interp.h"
#include "core/irq.h"
#include "core/irq_delivery.h"
#include "core/mem.h"
#include "core/mem_hooks.h"
#include "core/run_loop.h"
#include "core/sched.h"
#include "core/site_tables.h"
#include "core/slice.h"
#include "core/timers.h"
#include "core/vblank.h"
#include "guest_clock.h"

namespace recomp_test {

namespace {

cpu_state machine_cpu;

void reset_machine(const std::string& rom, const bios_backend* native) {
    cpu_state& cpu = machine_cpu;
    std::memset(mem_ram(), 0, mem_ram_size());
    cpu_state_init(&cpu);
    cpu_state_attach(&cpu);
    slice_set_context(&cpu);
    vt_test::reset_guest_clock();
    irq_reset_registers();
    irq_init_delivery_state();
    timers_reset();
    vblank_reset();
    interp_reset();
    code_pages_reset();
    code_pages_install();
    site_tables_reset();
    fault_reset();
    bios_dispatch_reset();
    bios_backend_reset();
    load_bios_image(rom.c_str());
    bios_interp_backend_describe(mem_bios(), MEM_BIOS_SIZE);
    bios_backend_register(bios_interp_backend());
    if (native) bios_backend_register(native);
    bios_backend_select(native ? native : bios_interp_backend());
    game_dispatch_use(nullptr);
    dispatch_hooks h{};
    code_pages_fill_dispatch_hooks(&h);
    h.function_entry = function_entry_hook;
    dispatch_set_hooks(&h);
    run_loop_set_hooks(nullptr);
    run_loop_reset();
    slice_hooks extra{};
    extra.exec_kind = interp_exec_kind_word();
    extra.exec_subkind = interp_exec_subkind_word();
    run_loop_install_slice_hooks(&extra);
    mem_hook_table.game_entry_reached = nullptr;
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

GuestRun boot(const std::string& rom, const bios_backend* native, uint32_t select) {
    reset_machine(rom, native);
    cpu_state& cpu = machine_cpu;
    if (select) std::memcpy(mem_ram() + (CASE_SELECT & 0x1FFFFF), &select, 4);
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

}  // namespace recomp_test
