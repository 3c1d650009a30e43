// Host instructions per guest instruction of our two engines, where `perf stat` can count
// the host's instructions: the bench run again as a child under it, a kernel's rounds
// against the same kernel with none (its set-up alone), so only the rounds are counted.
#pragma once
#include <cstdint>
#include <string>

#include "bench_suite.h"

namespace vt_bench {

struct HostCount {
    bool ok = false;
    double interpreted = 0, compiled = 0;  // host instructions per guest instruction
};

class PerfCounter {
public:
    PerfCounter();
    bool available() const { return why_.empty(); }
    const std::string& why() const { return why_; }
    // The row's kernel at `entry`, counted interpreted and compiled in.
    HostCount ours(const Row& row, uint32_t entry) const;

private:
    // Host instructions of `argv` run under perf stat (0 when it counted none).
    uint64_t count(const std::vector<std::string>& argv) const;
    std::string perf_, self_, why_;
};

// The child's side (vt_bench --count interpreted|compiled ROW ROUNDS): runs the row's kernel
// once with its rounds (or `rounds` 0: none). 0 when it ran.
int count_child(const std::string& side, const std::string& row, int rounds);

}  // namespace vt_bench
