// vt_bench: the benchmark suite's kernels on our interpreter, compiled in through our
// recompiler, and on pcsxr's interpreter and dynarec, in one run, the four taking their
// rounds in turn; a row per kernel and the geometric mean of each ratio.
// Usage: vt_bench [--rounds N] [--no-pcsxr] [--profile interpreted|compiled] [kernel...]
// A kernel is named as its row (crc32-O2), by its name (every level) or by a level (O2).
// --profile runs only that side of ours (for a profiler), printing no comparison.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_machine.h"
#include "bench_pcsxr.h"
#include "bench_perf.h"
#include "bench_suite.h"

namespace {

constexpr double kConsoleHz = 33868800.0;

// Words are alternatives, not filters that narrow each other: `crc32 O2` keeps the rows of crc32
// at its other levels as well as the O2 rows of other kernels. A word that matches nothing is
// dropped without a message.
bool wanted(const vt_bench::Row& row, const std::vector<std::string>& only) {
    if (only.empty()) return true;
    for (const std::string& o : only)
        if (o == row.name || o == row.kernel->name || o == row.program->level) return true;
    return false;
}

// The fastest of each engine's rounds, taken in turn.
struct Best {
    // The whole Run of the fastest round is kept, so the cycles and checksum printed later belong
    // to the same round as the time.
    vt_bench::Run interp, native;
    double pcsxr[2] = {0, 0};  // interpreter, dynarec: seconds of the timed round
    uint32_t pcsxr_result[2] = {0, 0};
    // A non-empty reason means that this engine failed on the row and is not started again for it.
    std::string pcsxr_why[2];
};

// Interleaving the engines spreads a slow spell of the host over them, where timing one after the
// other could charge it to a single column. A null `pcsxr` leaves its times at 0, which the caller
// treats as not measured.
Best measure(const vt_bench::Row& row, uint32_t entry, int rounds, vt_bench::Pcsxr* pcsxr) {
    const vt_test::BenchProgram& image = vt_bench::program_image(*row.program);
    const vt_test::BenchParams& p = row.kernel->params;
    Best b;
    for (int i = 0; i < rounds; ++i) {
        const vt_bench::Run ri = vt_bench::run_kernel(image, entry, p, nullptr);
        // The first round is taken unconditionally, because the stored time starts at 0 and no
        // real time would be below it.
        if (!i || ri.ns < b.interp.ns) b.interp = ri;
        const vt_bench::Run rn = vt_bench::run_kernel(image, entry, p, row.program->tables);
        if (!i || rn.ns < b.native.ns) b.native = rn;
        if (!pcsxr) continue;
        // Two rounds in each process: the first warms it up (its dynarec translates then).
        const std::vector<uint8_t> exe = image.file_for(entry, p, 2);
        for (int dynarec = 0; dynarec < 2; ++dynarec) {
            // Skipping after a failure avoids waiting for the run limit again in each remaining
            // round.
            if (!b.pcsxr_why[dynarec].empty()) continue;
            const vt_bench::PcsxrRun r = pcsxr->run(exe, dynarec != 0, 2);
            if (!r.ok) {
                b.pcsxr_why[dynarec] = r.why;
                continue;
            }
            b.pcsxr_result[dynarec] = r.result;
            // Zero stands for no time yet, so the first good round is stored and later ones must
            // beat it.
            if (!b.pcsxr[dynarec] || r.s < b.pcsxr[dynarec]) b.pcsxr[dynarec] = r.s;
        }
    }
    return b;
}

double secs(const vt_bench::Run& r) { return double(r.ns) / 1e9; }

// Summing logarithms gives the geometric mean without a product that could overflow: 2 and 8 give
// exp((0.693 + 2.079) / 2) = 4.
struct Geomean {
    double log_sum = 0;
    int n = 0;
    void add(double ratio) {
        // A missing engine yields a ratio of 0, whose logarithm would drag the sum to minus
        // infinity. It is left out of `n` too, so the mean covers just the kernels that were
        // measured.
        if (ratio <= 0) return;
        log_sum += std::log(ratio);
        ++n;
    }
    double value() const { return n ? std::exp(log_sum / n) : 0; }
};

// Zero marks a missing measurement; the dash has the width of a number to keep the columns
// aligned.
void print_ratio(double r) {
    if (r > 0) std::printf(" %6.2f", r);
    else std::printf(" %6s", "-");
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 3;
    std::string profile;
    std::vector<std::string> only;
    bool use_pcsxr = true;
    // Child mode, entered when PerfCounter starts this program again under perf, as in `--count
    // compiled crc32-O2 1`. It must come before the option loop, which would take these words for
    // kernel names, and before a PerfCounter is built, which would launch perf again inside the
    // measured process.
    if (argc == 5 && !std::strcmp(argv[1], "--count")) return vt_bench::count_child(argv[2], argv[3], std::atoi(argv[4]));
    for (int i = 1; i < argc; ++i) {
        // Text that is not a number reads as 0 and is raised to 1, so `measure` has at least one
        // round to report.
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--profile") && i + 1 < argc) profile = argv[++i];
        else if (!std::strcmp(argv[i], "--no-pcsxr")) use_pcsxr = false;
        else only.emplace_back(argv[i]);
    }
    int failures = 0;
    std::vector<vt_bench::Row> rows;
    for (const vt_bench::Row& row : vt_bench::suite_rows())
        if (wanted(row, only)) rows.push_back(row);
    if (!profile.empty()) {
        const bool native = profile == "compiled";
        for (const vt_bench::Row& row : rows) {
            const vt_test::BenchProgram& image = vt_bench::program_image(*row.program);
            // Kernel entry points carry a `k_` prefix in the program's symbols: the row crc32-O2
            // looks up `k_crc32`.
            const uint32_t entry = image.symbol(std::string("k_") + row.kernel->name);
            for (int i = 0; i < rounds; ++i) {
                const vt_bench::Run r =
                    vt_bench::run_kernel(image, entry, row.kernel->params, native ? row.program->tables : nullptr);
                std::printf("%-14s %s: %.3f s, %llu cycles, checksum %08X\n", row.name.c_str(), profile.c_str(),
                            secs(r), static_cast<unsigned long long>(r.cycles), r.result);
            }
        }
        return 0;
    }
    std::unique_ptr<vt_bench::Pcsxr> pcsxr;
    if (use_pcsxr) {
        pcsxr = std::make_unique<vt_bench::Pcsxr>();
        // `missing()` covers a failed set-up as well as an absent program. Dropping the object
        // leaves a null pointer, which the rest of main reads as no comparison wanted, and cleans
        // up what the constructor had made.
        if (!pcsxr->missing().empty()) {
            std::printf("pcsxr: %s; its interpreter and dynarec columns are empty\n", pcsxr->missing().c_str());
            pcsxr.reset();
        }
    }
    // Construction already runs perf once on a trivial command, so `available()` tells whether
    // counting works on this host, not just whether perf is installed.
    const vt_bench::PerfCounter perf;
    std::printf("best of %d rounds each, the four engines in turn; times in ms; ratios are speed "
                "(the other's time over ours)\n", rounds);
    if (!perf.available()) std::printf("host instructions per guest instruction: %s\n", perf.why().c_str());
    std::printf("%-12s %9s %9s %9s %9s %9s %8s %6s %6s %6s %11s %8s %s\n", "kernel", "guest M", "interp", "compiled",
                "pcsxr-i", "pcsxr-d", "realtime", "c/pd", "i/pi", "c/i", "cycles", "checksum",
                perf.available() ? "host/guest i c" : "");
    Geomean vs_dynarec, vs_interp, vs_ours;
    int kernels = 0;
    for (const vt_bench::Row& row : rows) {
        const vt_test::BenchProgram& image = vt_bench::program_image(*row.program);
        const uint32_t entry = image.symbol(std::string("k_") + row.kernel->name);
        const Best b = measure(row, entry, rounds, pcsxr.get());
        const double ti = secs(b.interp), tn = secs(b.native);
        // The other engine's time is divided by ours, so above 1 means ours is faster: 0.30 s
        // against 0.10 s gives 3.00. Without a time the ratio is 0, which prints as a dash and
        // stays out of the mean.
        const double c_pd = b.pcsxr[1] > 0 ? b.pcsxr[1] / tn : 0, i_pi = b.pcsxr[0] > 0 ? b.pcsxr[0] / ti : 0;
        const double c_i = ti / tn;
        std::printf("%-12s %9.1f %9.1f %9.2f", row.name.c_str(), double(b.interp.interpreted) / 1e6, ti * 1e3,
                    tn * 1e3);
        for (double t : b.pcsxr) {
            if (t > 0) std::printf(" %9.1f", t * 1e3);
            else std::printf(" %9s", "-");
        }
        // Console seconds per host second: 33868800 guest cycles are one console second, and
        // running them in 0.1 s prints 10x.
        std::printf(" %7.0fx", double(b.native.cycles) / kConsoleHz / tn);
        print_ratio(c_pd);
        print_ratio(i_pi);
        print_ratio(c_i);
        std::printf(" %11llu %08X", static_cast<unsigned long long>(b.interp.cycles), b.interp.result);
        if (perf.available()) {
            // This runs the kernel several more times, after the row's timed rounds, so it does
            // not disturb the times above.
            const vt_bench::HostCount h = perf.ours(row, entry);
            if (h.ok) std::printf("  %.1f %.2f", h.interpreted, h.compiled);
        }
        std::printf("\n");
        ++kernels;
        vs_dynarec.add(c_pd);
        vs_interp.add(i_pi);
        vs_ours.add(c_i);
        // Our two engines must agree on the guest clock as well as on the checksum, since compiled
        // code has to charge the same cycles as the interpreter. The other emulator reports no
        // cycles and is held to the checksum alone.
        if (b.native.cycles != b.interp.cycles || b.native.result != b.interp.result) {
            std::printf("%-12s MISMATCH: compiled-in %llu cycles checksum %08X, interpreted %llu cycles checksum %08X\n",
                        row.name.c_str(), static_cast<unsigned long long>(b.native.cycles), b.native.result,
                        static_cast<unsigned long long>(b.interp.cycles), b.interp.result);
            ++failures;
        }
        for (int d = 0; d < 2; ++d) {
            const char* which = d ? "pcsxr-dynarec" : "pcsxr-interp";
            // A run that could not be completed is reported without counting as a failure; a
            // completed one with a different checksum does count and makes the exit status 1.
            if (!b.pcsxr_why[d].empty() && pcsxr) std::printf("%-12s %s: %s\n", row.name.c_str(), which, b.pcsxr_why[d].c_str());
            else if (pcsxr && b.pcsxr_result[d] != b.interp.result) {
                std::printf("%-12s MISMATCH: %s checksum %08X, ours %08X\n", row.name.c_str(), which, b.pcsxr_result[d],
                            b.interp.result);
                ++failures;
            }
        }
    }
    std::printf("kernels: %d\n", kernels);
    std::printf("geomean: compiled/pcsxr-dynarec %.2f, interpreted/pcsxr-interp %.2f, compiled/interpreted %.2f\n",
                vs_dynarec.value(), vs_interp.value(), vs_ours.value());
    return failures ? 1 : 0;
}
