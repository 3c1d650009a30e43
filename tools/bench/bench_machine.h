// The bench's console: the boot ROM for the exception vector, every device reset, and the
// workload EXE side-loaded and run from its entry with ra = 0 until it returns.
#pragma once
#include <cstdint>
#include <string>

#include "core/dispatch/game_dispatch.h"

namespace vt_bench {

// The workload EXE's game tables, compiled in from its recompiled C.
extern "C" const game_tables vt_bench_game_tables;

struct Run {
    uint64_t cycles = 0;       // guest cycles from the entry to the return
    uint64_t interpreted = 0;  // instructions the interpreter ran
    uint64_t ns = 0;           // host time of the run alone (set-up excluded)
    uint64_t reset_ns = 0;     // host time of the console's reset before it
    uint32_t result = 0;       // the workload's result word
};

// Path of a file of the guest fixtures (the workload EXE, the boot ROM).
std::string guest_file(const std::string& name);
// Address of a symbol of the workload EXE (0 when missing).
uint32_t symbol(const std::string& name);
// Runs the workload at `entry`; `native`: through the compiled-in tables, else interpreted.
Run run_workload(uint32_t entry, bool native);

}  // namespace vt_bench
