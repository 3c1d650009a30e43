// vt_bench: guest instructions per second and multiples of real time of our workloads,
// interpreted and compiled in, in one run.
// Usage: vt_bench [--rounds N] [--profile interpreted|compiled] [workload...]
// --profile runs only that side (for a profiler), printing no comparison.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_machine.h"

namespace {

constexpr double kConsoleHz = 33868800.0;

struct Workload {
    const char* name;
    const char* symbol;
    const char* what;
};

const Workload kWorkloads[] = {
    {"alu", "bench_alu", "ALU loop with loads and stores"},
    {"calls", "bench_calls", "calls, a jump table, byte stores"},
    {"frames", "bench_frames", "GP0 triangles, vblank wait polling I_STAT"},
};

// The fastest of `rounds` runs (the first is a warm-up of caches and tables too).
vt_bench::Run best_of(uint32_t entry, bool native, int rounds) {
    vt_bench::Run best = vt_bench::run_workload(entry, native);
    for (int i = 1; i < rounds; ++i) {
        const vt_bench::Run r = vt_bench::run_workload(entry, native);
        if (r.ns < best.ns) best = r;
    }
    return best;
}

std::string on_path(const char* program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::error_code ec;
        const std::filesystem::path p = std::filesystem::path(dir.empty() ? "." : dir) / program;
        if (std::filesystem::is_regular_file(p, ec)) return p.string();
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return "";
}

void row(const char* name, const char* mode, const vt_bench::Run& r, uint64_t insns, double base) {
    const double s = double(r.ns) / 1e9;
    const double rate = double(insns) / s;
    const double realtime = double(r.cycles) / kConsoleHz / s;
    std::printf("%-7s %-12s %10.1f M/s %9.2fx real time %8.3f s %12llu cycles", name, mode, rate / 1e6,
                realtime, s, static_cast<unsigned long long>(r.cycles));
    if (base > 0)
        std::printf("  %5.2fx interpreted, %llu of them interpreted", rate / base,
                    static_cast<unsigned long long>(r.interpreted));
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 3;
    std::string profile;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--profile") && i + 1 < argc) profile = argv[++i];
        else only.emplace_back(argv[i]);
    }
    std::printf("guest instructions per second (M/s), multiples of the console's real time; best of %d\n", rounds);
    int failures = 0;
    for (const Workload& w : kWorkloads) {
        if (!only.empty() && std::find(only.begin(), only.end(), w.name) == only.end()) continue;
        const uint32_t entry = vt_bench::symbol(w.symbol);
        if (!entry) {
            std::printf("%-7s missing from the workload EXE\n", w.name);
            ++failures;
            continue;
        }
        if (!profile.empty()) {
            const vt_bench::Run r = best_of(entry, profile == "compiled", rounds);
            std::printf("%-7s %s: %.3f s, %llu cycles, console reset %.1f ms\n", w.name, profile.c_str(),
                        double(r.ns) / 1e9, static_cast<unsigned long long>(r.cycles), double(r.reset_ns) / 1e6);
            continue;
        }
        const vt_bench::Run interp = best_of(entry, false, rounds);
        const vt_bench::Run native = best_of(entry, true, rounds);
        // The same program on the same machine: compiled-in code runs the interpreted count.
        const uint64_t insns = interp.interpreted;
        const double base = double(insns) / (double(interp.ns) / 1e9);
        std::printf("%s: %s, %llu guest instructions\n", w.name, w.what, static_cast<unsigned long long>(insns));
        row(w.name, "interpreted", interp, insns, 0);
        row(w.name, "compiled-in", native, insns, base);
        if (native.cycles != interp.cycles || native.result != interp.result) {
            std::printf("%-7s MISMATCH: compiled-in %llu cycles result 0x%08X, interpreted %llu cycles result 0x%08X\n",
                        w.name, static_cast<unsigned long long>(native.cycles), native.result,
                        static_cast<unsigned long long>(interp.cycles), interp.result);
            ++failures;
        }
    }
    const std::string pcsxr = on_path("pcsxr");
    if (pcsxr.empty())
        std::printf("pcsxr: not installed; its interpreter and dynarec columns are skipped\n");
    else
        std::printf("pcsxr: found at %s, but this bench does not drive it yet; its columns are skipped\n",
                    pcsxr.c_str());
    return failures ? 1 : 0;
}
