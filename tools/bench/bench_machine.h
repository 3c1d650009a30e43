// The bench's console: the boot ROM for the exception vector, every device reset, and a
// program of the suite side-loaded with its kernel's row patched in, run from its entry
// with ra = 0 until it returns.
#pragma once
#include <cstdint>
#include <string>

#include "bench_program.h"
#include "core/dispatch/game_dispatch.h"

namespace vt_bench {

struct Run {
    uint64_t cycles = 0;       // guest cycles from the entry to the return
    uint64_t interpreted = 0;  // instructions the interpreter ran
    uint64_t ns = 0;           // host time of the run alone (set-up excluded)
    uint32_t result = 0;       // the kernel's checksum
};

// Path of a file of the guest fixtures (the programs, the boot ROM).
std::string guest_file(const std::string& name);
// Runs the kernel at `entry` of `program` with `p`; `tables`: its compiled-in code, null
// to interpret it.
Run run_kernel(const vt_test::BenchProgram& program, uint32_t entry, const vt_test::BenchParams& p,
               const game_tables* tables);

}  // namespace vt_bench
