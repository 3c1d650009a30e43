// A fresh headless machine for the recompiler tests and the benchmark: a guest ROM
// loaded, run from the reset vector through sched_run, either on the interpreted
// backend or on a backend of generated code.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/backend.h"
#include "core/cpu_state.h"

namespace recomp_test {

// The backends compiled into the tests from our guest ROMs.
extern "C" const bios_backend vt_bootrom_backend;
extern "C" const bios_backend vt_cases_backend;

struct GuestRun {
    cpu_state cpu;
    std::vector<uint8_t> ram;
    uint64_t cycles = 0;
    uint32_t state = 0;
    uint64_t interpreted = 0;  // instructions the interpreter ran
    uint64_t native_calls = 0; // generated functions the dispatcher ran
};

// The file of a built guest fixture.
std::string guest_file(const std::string& name);
// Address of a text symbol of the cases image (0 when missing).
uint32_t case_symbol(const std::string& name);
// Boots `rom` from the reset vector on `native` (null: the interpreter) and runs it to
// the end. `select` is written to the cases' select word first when non-zero.
GuestRun boot(const std::string& rom, const bios_backend* native, uint32_t select = 0);
// The same on a whole console (every device, the CD-ROM drive on `disc`); console_run.cpp.
GuestRun boot_console(const std::string& rom, const bios_backend* native, const std::string& disc);
// Runs `cpu` from the reset vector through sched_run to the end of a machine made ready.
GuestRun run_from_reset(cpu_state& cpu);
// The first difference of two runs, or "" when the whole guest state agrees.
std::string difference(const GuestRun& a, const GuestRun& b);

}  // namespace recomp_test
