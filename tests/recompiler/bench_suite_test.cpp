// The benchmark suite's kernels at their default sizes, interpreted and compiled in: the
// same guest state at the end, cycle for cycle, and the cycle counts and checksums of the
// table, which no speed work may change.
#include <gtest/gtest.h>

#include <string>

#include "bench_program.h"
#include "machine.h"

// Each of the three table sets belongs to one benchmark program, and tables_of pairs them by name.
extern "C" const game_tables vt_bench_o2_game_tables;
extern "C" const game_tables vt_bench_os_game_tables;
extern "C" const game_tables vt_bench_o0_game_tables;

using namespace recomp_test;

namespace {

// One row of the table: a kernel in one program, with the cycle count and checksum its run must
// end with.
struct Pinned {
    const char* program;
    const char* kernel;
    uint64_t cycles;
    uint32_t checksum;
};

// A kernel listed for both bench_o2 and bench_os has the same checksum in each while its cycles
// differ: k_crc32 gives 0xEDE1F4EE in 2228812 and in 2421754 cycles. The bench_o0 k_qsort row has
// a checksum of its own, so it can't be copied from the other two.
const Pinned kPinned[] = {
    {"bench_o2", "k_crc32", 2228812, 0xEDE1F4EE},
    {"bench_o2", "k_sha256", 1722131, 0xC5FA199F},
    {"bench_o2", "k_qsort", 2778690, 0xAE12E6C1},
    {"bench_o2", "k_lz", 2370026, 0x34ACC711},
    {"bench_o2", "k_fixmath", 3546333, 0x3CE6EA75},
    {"bench_o2", "k_gte", 2195256, 0x008D2DC2},
    {"bench_o2", "k_list", 3727558, 0xED534707},
    {"bench_o2", "k_vm", 2764349, 0x531079A0},
    {"bench_o2", "k_fnptr", 2458154, 0x81BC2F08},
    {"bench_o2", "k_strings", 3478331, 0xA19A47B8},
    {"bench_o2", "k_sieve", 2143957, 0x00005183},
    {"bench_o2", "k_unaligned", 2865017, 0xEA0AD68F},
    {"bench_o2", "k_mem", 3004394, 0x000BF429},
    {"bench_o2", "k_div", 7130602, 0x093D2F49},
    {"bench_o2", "k_frames", 2258090, 0xA922EB3D},
    {"bench_o2", "k_memasm", 3244448, 0x7B8C8A2F},
    {"bench_o2", "k_matasm", 3918272, 0xC11AC219},
    {"bench_os", "k_crc32", 2421754, 0xEDE1F4EE},
    {"bench_os", "k_sha256", 2210048, 0xC5FA199F},
    {"bench_os", "k_qsort", 3223823, 0xAE12E6C1},
    {"bench_os", "k_lz", 2621830, 0x34ACC711},
    {"bench_os", "k_fixmath", 3719323, 0x3CE6EA75},
    {"bench_os", "k_gte", 2426061, 0x008D2DC2},
    {"bench_os", "k_list", 4054710, 0xED534707},
    {"bench_os", "k_vm", 3266473, 0x531079A0},
    {"bench_os", "k_fnptr", 2678102, 0x81BC2F08},
    {"bench_os", "k_strings", 3906331, 0xA19A47B8},
    {"bench_os", "k_sieve", 2467274, 0x00005183},
    {"bench_os", "k_unaligned", 2885118, 0xEA0AD68F},
    {"bench_os", "k_mem", 3978545, 0x000BF429},
    {"bench_os", "k_div", 7339535, 0x093D2F49},
    {"bench_os", "k_frames", 2258064, 0xA922EB3D},
    {"bench_o0", "k_qsort", 3142713, 0x84A978EB},
};

// Any name other than the first two gets the bench_o0 tables, so a further program needs its own
// branch here or its rows would run with another program's tables.
const game_tables& tables_of(const std::string& program) {
    return program == "bench_o2" ? vt_bench_o2_game_tables
           : program == "bench_os" ? vt_bench_os_game_tables
                                   : vt_bench_o0_game_tables;
}

TEST(BenchSuite, KernelsKeepTheirCyclesAndChecksumsCompiledInAndInterpreted) {
    // With no compiled functions in its tables, the first run of each kernel is left to the
    // interpreter.
    const game_tables none{};
    for (const Pinned& k : kPinned) {
        SCOPED_TRACE(std::string(k.program) + " " + k.kernel);
        const vt_test::BenchProgram program(VT_GUEST_DIR, k.program);
        const uint32_t entry = program.symbol(k.kernel);
        // A zero entry ends the whole test here, leaving the later rows unrun, whereas a failed
        // EXPECT below lets the loop go on.
        ASSERT_NE(entry, 0u);
        const GuestRun interpreted = run_exe(program.exe(), none, entry);
        const GuestRun compiled = run_exe(program.exe(), tables_of(k.program), entry);
        EXPECT_EQ(difference(interpreted, compiled), "");
        // Matching state alone would not show this, since a kernel that fell back to the
        // interpreter could still end alike.
        EXPECT_EQ(compiled.interpreted, 0u) << "the kernel left its compiled code";
        EXPECT_EQ(interpreted.cycles, k.cycles);
        // The checksum is read from this guest RAM word once the run has ended.
        EXPECT_EQ(ram_word(interpreted, 0x80001000), k.checksum);
    }
}

}  // namespace
