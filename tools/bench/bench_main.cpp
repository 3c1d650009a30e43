// vt_bench: guest instructions per second and multiples of real time of our workloads,
// interpreted and compiled in, in one run.
// Usage: vt_bench [--rounds N] [--profile interpreted|compiled] [--no-pcsxr] [workload...]
// --profile runs only that side (for a profiler), printing no comparison. Where pcsxr is
// installed the same workloads run on its interpreter and dynarec too, as ratios.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_machine.h"
#include "bench_pcsxr.h"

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

// The fastest of `rounds` runs (the first is a warm-up of caches and tables too), of each
// side asked for, the sides taking turns: the host's spells of speed, which last longer
// than a round, come to both alike.
void best_of(uint32_t entry, int rounds, vt_bench::Run* interp, vt_bench::Run* native) {
    for (int i = 0; i < rounds; ++i)
        for (vt_bench::Run* best : {interp, native}) {
            if (!best) continue;
            const vt_bench::Run r = vt_bench::run_workload(entry, best == native);
            if (!i || r.ns < best->ns) *best = r;
        }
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

// pcsxr's rounds of one workload against ours: same guest program, times compared.
void pcsxr_rows(vt_bench::Pcsxr& pcsxr, const char* name, uint32_t entry, int rounds, uint64_t insns,
                const vt_bench::Run& interp, const vt_bench::Run& native, bool fixed_count) {
    const double ours[2] = {double(interp.ns) / 1e9, double(native.ns) / 1e9};
    const char* ours_name[2] = {"interpreted", "compiled-in"};
    for (int dynarec = 0; dynarec < 2; ++dynarec) {
        const vt_bench::PcsxrRun r = pcsxr.run(entry, dynarec != 0, rounds + 1, interp.result, fixed_count);
        const char* mode = dynarec ? "pcsxr-dynarec" : "pcsxr-interp";
        if (!r.ok) {
            std::printf("%-7s %-12s skipped: %s\n", name, mode, r.why.c_str());
            continue;
        }
        // The frame loop's instruction count depends on how fast vblank comes: rates only
        // for the fixed workloads; real time from our cycle count of the same frames.
        if (fixed_count)
            std::printf("%-7s %-12s %10.1f M/s", name, mode, double(insns) / r.best_s / 1e6);
        else
            std::printf("%-7s %-12s %14s", name, mode, "");
        std::printf(" %9.2fx real time %8.3f s   ours %s at %.2fx its speed\n", double(interp.cycles) / kConsoleHz / r.best_s,
                    r.best_s, ours_name[dynarec], r.best_s / ours[dynarec]);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 3;
    std::string profile;
    std::vector<std::string> only;
    bool use_pcsxr = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--profile") && i + 1 < argc) profile = argv[++i];
        else if (!std::strcmp(argv[i], "--no-pcsxr")) use_pcsxr = false;
        else only.emplace_back(argv[i]);
    }
    std::printf("guest instructions per second (M/s), multiples of the console's real time; best of %d\n", rounds);
    int failures = 0;
    std::unique_ptr<vt_bench::Pcsxr> pcsxr;
    if (use_pcsxr && profile.empty()) {
        pcsxr = std::make_unique<vt_bench::Pcsxr>();
        if (!pcsxr->missing().empty()) {
            std::printf("pcsxr: %s; its interpreter and dynarec rows are skipped\n", pcsxr->missing().c_str());
            pcsxr.reset();
        }
    }
    for (const Workload& w : kWorkloads) {
        if (!only.empty() && std::find(only.begin(), only.end(), w.name) == only.end()) continue;
        const uint32_t entry = vt_bench::symbol(w.symbol);
        if (!entry) {
            std::printf("%-7s missing from the workload EXE\n", w.name);
            ++failures;
            continue;
        }
        if (!profile.empty()) {
            vt_bench::Run r;
            best_of(entry, rounds, profile == "compiled" ? nullptr : &r, profile == "compiled" ? &r : nullptr);
            std::printf("%-7s %s: %.3f s, %llu cycles, console reset %.1f ms\n", w.name, profile.c_str(),
                        double(r.ns) / 1e9, static_cast<unsigned long long>(r.cycles), double(r.reset_ns) / 1e6);
            continue;
        }
        vt_bench::Run interp, native;
        best_of(entry, rounds, &interp, &native);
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
        if (pcsxr) pcsxr_rows(*pcsxr, w.name, entry, rounds, insns, interp, native, std::strcmp(w.name, "frames") != 0);
    }
    return failures ? 1 : 0;
}
