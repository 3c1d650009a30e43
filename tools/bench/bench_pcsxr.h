// The bench's comparison columns: the same workload EXE on Debian's pcsxr (HLE BIOS,
// interpreter or dynarec) under an Xvfb server of the bench's own.
#ifndef VT_BENCH_PCSXR_H
#define VT_BENCH_PCSXR_H
#include <cstdint>
#include <string>

namespace vt_bench {

struct PcsxrRun {
    bool ok = false;
    double best_s = 0;  // fastest round, from its 'S' line to its 'E' line, per run of the workload
    std::string why;    // when not ok
};

class Pcsxr {
public:
    // Finds pcsxr, Xvfb and stdbuf on PATH; an empty reason when all are there.
    Pcsxr();
    ~Pcsxr();
    const std::string& missing() const { return missing_; }
    // The workload at `entry` run `rounds` times in one pcsxr process.
    // A round whose result word is not `expected` fails the run.
    PcsxrRun run(uint32_t entry, bool dynarec, int rounds, uint32_t expected, bool check_result);

private:
    bool start_display();
    std::string pcsxr_, xvfb_, stdbuf_, dir_, missing_;
    int display_ = -1, xvfb_pid_ = -1;
};

}  // namespace vt_bench

#endif
