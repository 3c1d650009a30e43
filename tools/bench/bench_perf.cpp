/*
 * Measures how many host instructions one guest instruction costs by running this same program
 * again under `perf stat`. The constructor makes a trial count to learn whether that works. For a
 * row, the parent counts child processes with and without the kernel's rounds and divides the
 * difference by the guest instructions. Its output file is named by process id, so counts must run
 * one after another.
 */
#include "bench_perf.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench_machine.h"
#include "bench_pcsxr.h"
#include "core/interp/interp.h"
#include "platform/process.h"
#include "platform/spawn.h"

namespace vt_bench {

namespace fs = std::filesystem;

namespace {

// The `u` modifier limits the count to user mode, which leaves out work done in the kernel.
const char* const kEvent = "instructions:u";

std::string find_perf() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/usr/sbin"}) {
        std::error_code ec;
        const fs::path p = fs::path(dir) / "perf";
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    return "";
}

// The first field of perf's CSV line for the event, when it is a count.
uint64_t read_count(const std::string& path) {
    // A line starting `123456,,instructions:u` gives 123456. Where perf prints `<not counted>`
    // instead, parsing stops at the first character and the result is 0, which callers take as
    // failure.
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find(kEvent) == std::string::npos) continue;
        const std::string field = line.substr(0, line.find(','));
        char* end = nullptr;
        const unsigned long long v = std::strtoull(field.c_str(), &end, 10);
        if (end && *end == 0 && !field.empty()) return v;
    }
    return 0;
}

}  // namespace

PerfCounter::PerfCounter() {
    perf_ = find_perf();
    std::error_code ec;
    // The link is resolved here, in the bench itself: handed to perf unresolved, /proc/self/exe
    // would name perf's own program.
    self_ = fs::read_symlink("/proc/self/exe", ec).string();
    if (perf_.empty()) why_ = "perf is not installed";
    else if (self_.empty()) why_ = "the bench cannot find its own program";
    else if (!count({"/bin/true"})) why_ = "perf stat cannot count instructions on this host";
}

uint64_t PerfCounter::count(const std::vector<std::string>& command) const {
    std::error_code ec;
    const fs::path out = fs::temp_directory_path(ec) / ("vt_bench_perf." + std::to_string(platform_process_id()));
    std::vector<std::string> args = {perf_, "stat", "-x,", "-e", kEvent, "-o", out.string(), "--"};
    args.insert(args.end(), command.begin(), command.end());
    std::vector<char*> argv = spawn_argv(args);
    platform_spawn_request req{};
    req.program = perf_.c_str();
    req.argv = argv.data();
    req.stdout_path = "/dev/null";
    req.stderr_path = "/dev/null";
    int pid = -1, code = -1;
    // perf passes on the exit status of its command, so a child that does not find its row also
    // ends as 0 here.
    if (platform_spawn(&req, &pid) || platform_spawn_wait(pid, &code, nullptr) || code) return 0;
    const uint64_t n = read_count(out.string());
    fs::remove(out, ec);
    return n;
}

HostCount PerfCounter::ours(const Row& row, uint32_t entry) const {
    HostCount h;
    const vt_test::BenchProgram& image = program_image(*row.program);
    vt_test::BenchParams none = row.kernel->params;
    none.rounds = 0;
    // Subtracting a run of zero rounds removes the guest's start-up code and leaves the
    // instructions of the kernel's rounds.
    const uint64_t guest = run_kernel(image, entry, row.kernel->params, nullptr).interpreted -
                           run_kernel(image, entry, none, nullptr).interpreted;
    double* out[2] = {&h.interpreted, &h.compiled};
    const char* side[2] = {"interpreted", "compiled"};
    for (int s = 0; s < 2; ++s) {
        const uint64_t all = count({self_, "--count", side[s], row.name, "1"});
        const uint64_t setup = count({self_, "--count", side[s], row.name, "0"});
        // The difference is unsigned and would wrap if the set-up count were the larger. With 5.2
        // billion in total, 0.2 billion for set-up and 1 billion guest instructions, the figure is
        // 5.0. On an early return `ok` stays false, even if the first side was already filled in.
        if (!all || all <= setup || !guest) return h;
        *out[s] = double(all - setup) / double(guest);
    }
    h.ok = true;
    return h;
}

// The body of the measured child. `rounds` acts as a switch: 0 runs the set-up alone, and another
// value keeps the kernel's own count, so the two processes differ just in the kernel's work.
int count_child(const std::string& side, const std::string& name, int rounds) {
    for (const Row& row : suite_rows()) {
        if (row.name != name) continue;
        const vt_test::BenchProgram& image = program_image(*row.program);
        vt_test::BenchParams p = row.kernel->params;
        if (!rounds) p.rounds = 0;
        run_kernel(image, image.symbol(std::string("k_") + row.kernel->name), p,
                   side == "compiled" ? row.program->tables : nullptr);
        return 0;
    }
    return 1;
}

}  // namespace vt_bench
