/*
 * Sets up one shared headless machine, runs a guest ROM on it to the end and keeps the result for
 * comparison. A boot resets the machine, writes the optional select word, enters the reset state
 * and runs the scheduler, then copies CPU, RAM and counters into a GuestRun. That copy lets two
 * runs, say interpreted and generated, be compared although both used the same global state. The
 * remaining helpers read back generated text and look up guest symbols.
 */
#include "machine.h"

#include <cstddef>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "../guest/recomp_cases/recomp_cases.h"
#include "core/accel/wait_skip.h"
#include "core/bus/io.h"
#include "core/bus/irq.h"
#include "core/time/sched.h"
#include "devices/gte/gte.h"
#include "headless_machine.h"

namespace recomp_test {

namespace {

cpu_state machine_cpu;
uint64_t crossings;
// Outlives resets: each later reset calls it again until another function or null is set.
void (*test_devices)();

}  // namespace

cpu_state& reset_machine(const std::string& rom, const bios_backend* native) {
    vt_test::reset_core_modules(machine_cpu);
    gte_attach_cop2();
    load_bios_image(rom.c_str());
    bios_interp_backend_describe(mem_bios(), MEM_BIOS_SIZE);
    bios_backend_register(bios_interp_backend());
    if (native) bios_backend_register(native);
    bios_backend_select(native ? native : bios_interp_backend());
    vt_test::install_run_hooks();
    // The hooks already installed are copied, changed and set again, so the fields not touched
    // here keep their values.
    dispatch_hooks h = *dispatch_get_hooks();
    wait_skip_fill_dispatch_hooks(&h);  // as start-up fills it: idle until a trigger is set
    h.segment_crossing = [](uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { ++crossings; };
    dispatch_set_hooks(&h);
    crossings = 0;
    // Runs last, so what a test attaches replaces what the steps above set up.
    if (test_devices) test_devices();
    return machine_cpu;
}

void machine_set_devices(void (*attach)()) { test_devices = attach; }

GuestRun run_to_end(cpu_state& cpu) {
    // These two counters are running totals, so the run's share is the difference; crossings is
    // instead zeroed by the reset.
    const uint64_t insns = interp_get_counters().insns_run;
    const uint64_t hits = static_hits;
    sched_run(&cpu);
    GuestRun r;
    r.cpu = cpu;
    r.ram.assign(mem_ram(), mem_ram() + mem_ram_size());
    r.cycles = sched_now();
    r.state = sched_run_state();
    r.interpreted = interp_get_counters().insns_run - insns;
    r.native_calls = static_hits - hits;
    r.crossings = crossings;
    mem_write_watch_stats(&r.kernel);
    if (const irq_ring_record* last = irq_ring_newest()) r.last_delivery = *last;
    return r;
}

uint64_t sio_times;

void attach_sio_raising_timer2() {
    static const uint32_t armed = 1;
    static uint32_t reads;
    reads = 0;
    sio_times = 0;
    io_quiet_state.sio_update = [](int32_t) {
        // The multiplication makes the fold depend on order: from zero, times 5 then 9 give
        // 5000024, while 9 then 5 give 9000032.
        sio_times = sio_times * 1000003u + sched_now();
        if (++reads % 37 == 0) irq_raise(IRQ_TIMER2, 0);
    };
    io_quiet_state.sio_armed = &armed;
}

uint64_t sio_update_times() { return sio_times; }

// The mask drops the segment bits and wraps to 2 MB: 0x80010000 becomes offset 0x10000.
void put_word(uint32_t addr, uint32_t v) { std::memcpy(mem_ram() + (addr & 0x1FFFFF), &v, 4); }

uint32_t ram_word(const GuestRun& r, uint32_t addr) {
    uint32_t v;
    std::memcpy(&v, r.ram.data() + (addr & 0x1FFFFF), 4);
    return v;
}

std::string difference(const GuestRun& a, const GuestRun& b) {
    if (a.cycles != b.cycles) return "cycles " + std::to_string(a.cycles) + " vs " + std::to_string(b.cycles);
    return state_difference(a, b, true);
}

std::string state_difference(const GuestRun& a, const GuestRun& b, bool stamps) {
    for (int i = 0; i < 32; ++i)
        if (a.cpu.r[i] != b.cpu.r[i]) return "r" + std::to_string(i);
    if (std::memcmp(&a.cpu, &b.cpu, offsetof(cpu_state, read32)) != 0) return "pc, hi, lo, COP0 or GTE registers";
    // Both ranges rest on the field order of cpu_state, so a field added or moved there can enter
    // or leave the comparison.
    const size_t from = stamps ? offsetof(cpu_state, mult_ready_cycle) : offsetof(cpu_state, load_pending);
    const size_t to = stamps ? sizeof(cpu_state) : offsetof(cpu_state, last_access_cycles);
    if (std::memcmp(reinterpret_cast<const char*>(&a.cpu) + from, reinterpret_cast<const char*>(&b.cpu) + from,
                    to - from) != 0)
        return "timing fields of the CPU record";
    for (size_t i = 0; i < a.ram.size(); ++i)
        if (a.ram[i] != b.ram[i]) return "RAM at offset " + std::to_string(i);
    return "";
}

std::string text_of(const char* path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string guest_file(const std::string& name) { return std::string(VT_GUEST_DIR) + "/" + name; }

uint32_t guest_symbol(const std::string& list, const std::string& name) {
    static std::map<std::string, std::map<std::string, uint32_t>> lists;
    auto [it, fresh] = lists.try_emplace(list);
    // Each list is read once per process; an unreadable one stays empty and gives 0 for every
    // name. If a name occurs twice, the later line wins.
    if (fresh) {
        std::ifstream in(guest_file(list));
        std::string addr, type, sym;
        while (in >> addr >> type >> sym) it->second[sym] = uint32_t(std::stoul(addr, nullptr, 16));
    }
    const auto found = it->second.find(name);
    return found == it->second.end() ? 0 : found->second;
}

uint32_t case_symbol(const std::string& name) { return guest_symbol("recomp_cases.sym", name); }

GuestRun boot(const std::string& rom, const bios_backend* native, uint32_t select) {
    cpu_state& cpu = reset_machine(rom, native);
    // Follows the reset, which loads the image, and precedes the run that reads it.
    if (select) put_word(CASE_SELECT, select);
    cpu_state_enter_reset(&cpu);
    return run_to_end(cpu);
}

}  // namespace recomp_test
