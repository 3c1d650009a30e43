/*
 * Joins two fixed tables, the builds of the suite and its kernels, into the list of rows that the
 * bench runs. A program's image is loaded on first use and kept, and its symbols decide which
 * kernels it contributes. Rows point into the static tables, so they stay valid for the life of
 * the process.
 */
#include "bench_suite.h"

#include <map>

#include "bench_machine.h"

// C linkage keeps these names unmangled, so they must match the symbols of the compiled-in tables
// exactly.
extern "C" const game_tables vt_bench_o2_game_tables;
extern "C" const game_tables vt_bench_os_game_tables;
extern "C" const game_tables vt_bench_o0_game_tables;

namespace vt_bench {

namespace {

const Program kPrograms[] = {
    {"bench_o2", "O2", &vt_bench_o2_game_tables},
    {"bench_os", "Os", &vt_bench_os_game_tables},
    {"bench_o0", "O0", &vt_bench_o0_game_tables},
};

// The second parameter is different for every kernel, 1 to 17. A kernel listed here but absent
// from a program simply gives no row there.
const Kernel kKernels[] = {
    {"crc32", "table-driven CRC-32 over bytes", {4000, 1, 3600}, false},
    {"sha256", "SHA-256 compression rounds", {8, 2, 4000}, false},
    {"qsort", "recursive quicksort of words", {4000, 3, 64}, false},
    {"lz", "byte-wise LZ77 decompressor", {16000, 4, 480}, false},
    {"fixmath", "fixed-point rotate, translate, project in C", {1000, 5, 330}, false},
    {"gte", "the same on the GTE (RTPS, AVSZ3, NCLIP)", {1000, 6, 380}, false},
    {"list", "linked-list walk in shuffled order", {4000, 7, 2300}, false},
    {"vm", "bytecode state machine on a jump table", {1000, 8, 1700}, false},
    {"fnptr", "calls through function pointers", {4000, 9, 200}, false},
    {"strings", "string copies, lengths and compares", {400, 10, 320}, false},
    {"sieve", "sieve of Eratosthenes with byte stores", {32000, 11, 84}, false},
    {"unaligned", "unaligned words: LWL/LWR, SWL/SWR", {4000, 12, 530}, false},
    {"mem", "memcpy and memset shapes in C", {16000, 13, 670}, false},
    {"div", "division-heavy loop: DIV, DIVU, gcd, digits", {2000, 14, 225}, false},
    {"frames", "frame loop: GP0 triangles, vblank wait on I_STAT", {540, 15, 40}, true},
    {"memasm", "memcpy and memset in assembly", {16000, 16, 1400}, false},
    {"matasm", "matrix transform in assembly, MULT/MFLO", {1000, 17, 740}, false},
};

}  // namespace

// References handed out earlier stay good while other programs load, because inserting into a
// std::map does not move its elements.
const vt_test::BenchProgram& program_image(const Program& p) {
    static std::map<std::string, vt_test::BenchProgram> loaded;
    auto it = loaded.find(p.name);
    if (it == loaded.end()) it = loaded.emplace(p.name, vt_test::BenchProgram(VT_GUEST_DIR, p.name)).first;
    return it->second;
}

// Rows come out program by program, in table order. If bench_o0 has the symbol k_qsort, it yields
// the row "qsort-O0". The first call loads all three programs.
std::vector<Row> suite_rows() {
    std::vector<Row> rows;
    for (const Program& p : kPrograms)
        for (const Kernel& k : kKernels)
            if (program_image(p).symbol(std::string("k_") + k.name))
                rows.push_back({std::string(k.name) + "-" + p.level, &p, &k});
    return rows;
}

}  // namespace vt_bench
