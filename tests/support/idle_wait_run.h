// The idle-wait program (tests/guest/idle_wait) side-loaded on a headless machine and run
// in the interpreter with the idle-loop skip off or on, to the program's return.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/accel/idle_skip.h"
#include "core/time/sched.h"
#include "guest_exe.h"
#include "headless_machine.h"

namespace vt_test {

struct IdleWaitRun {
    cpu_state cpu;
    uint64_t cycles = 0;  // guest cycles from the entry to the return
    std::vector<uint8_t> ram;
    uint64_t skips = 0, skipped_cycles = 0;
    uint32_t state = 0;  // the run loop's end state
};

// The machine and the skip's switches as start-up leaves them for an interpreted run, on
// the BIOS image `rom` (empty: an all-zero one).
inline void reset_for_idle_skip(cpu_state& cpu, bool skip, const std::string& rom = "") {
    reset_core_modules(cpu);
    install_run_hooks();
    sched_set_idle_skip(skip);
    idle_skip_set_store_counters(0);
    idle_skip_reset(1);
    slice_hooks h{};
    h.exec_kind = interp_exec_kind_word();
    h.exec_subkind = interp_exec_subkind_word();
    idle_skip_fill_slice_hooks(&h);
    run_loop_install_slice_hooks(&h);
    if (rom.empty()) std::memset(mem_bios(), 0, MEM_BIOS_SIZE);
    else load_bios_image(rom.c_str());
    bios_interp_backend_describe(mem_bios(), MEM_BIOS_SIZE);
    bios_backend_register(bios_interp_backend());
    bios_backend_select(bios_interp_backend());
}

// What the run left, with the skip switched off again.
inline IdleWaitRun finish_idle_skip_run(const cpu_state& cpu, uint32_t state) {
    idle_skip_stats s;
    idle_skip_get_stats(&s);
    sched_set_idle_skip(0);
    IdleWaitRun r;
    r.cpu = cpu;
    r.cycles = sched_now();
    r.ram.assign(mem_ram(), mem_ram() + mem_ram_size());
    r.skips = s.skips;
    r.skipped_cycles = s.skipped_cycles;
    r.state = state;
    return r;
}

// `exe`: the idle_wait.exe of the guest fixtures. The bus keeps a pointer to the
// context's SR: pass the same context to every run.
inline IdleWaitRun run_idle_wait(cpu_state& cpu, const std::string& exe, bool skip, uint64_t* host_ns = nullptr,
                                 uint64_t (*clock_ns)() = nullptr) {
    const GuestExe x = read_guest_exe(exe);
    reset_for_idle_skip(cpu, skip);
    std::memcpy(mem_ram() + x.load, x.text.data(), x.text.size());
    mem_mark_pages_dirty(x.load, uint32_t(x.text.size()));  // as a loader's DMA leaves it
    cpu_state_enter_reset(&cpu);
    cpu.pc = x.entry;
    cpu.r[29] = x.stack;
    cpu.r[31] = 0;
    const uint64_t t0 = clock_ns ? clock_ns() : 0;
    sched_run(&cpu);
    if (host_ns) *host_ns = clock_ns ? clock_ns() - t0 : 0;
    return finish_idle_skip_run(cpu, sched_run_state());
}

}  // namespace vt_test
