// The benchmark suite's kernels as the bench runs them: which program of the suite holds
// each (the same C at -O2 and -Os, the sort at -O0 too) and the sizes, seed and rounds it
// is run with, so that each takes 0.3 s or more of our interpreter's time.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "bench_program.h"
#include "core/dispatch/game_dispatch.h"

namespace vt_bench {

struct Program {
    const char* name;          // the fixture's name (bench_o2.exe)
    const char* level;         // how it was built: "O2", "Os", "O0"
    const game_tables* tables; // its compiled-in code
};

struct Kernel {
    const char* name;    // the kernel's own name (its symbol is k_<name>)
    const char* what;
    vt_test::BenchParams params;
    bool frames;         // its count of guest instructions follows the emulator's vblank
};

struct Row {
    std::string name;  // kernel-level
    const Program* program;
    const Kernel* kernel;
};

// Every row of the suite: each kernel in each program that holds it.
std::vector<Row> suite_rows();
// The programs, loaded once.
const vt_test::BenchProgram& program_image(const Program& p);

}  // namespace vt_bench
