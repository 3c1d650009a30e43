// The bench's comparison columns: the same program of the suite on Debian's pcsxr (HLE BIOS,
// interpreter or dynarec) under an Xvfb server of the bench's own.
#ifndef VT_BENCH_PCSXR_H
#define VT_BENCH_PCSXR_H
#include <cstdint>
#include <string>
#include <vector>

namespace vt_bench {

// A child's argument vector for platform_spawn over `args` (which must outlive it).
std::vector<char*> spawn_argv(std::vector<std::string>& args);

struct PcsxrRun {
    bool ok = false;
    double s = 0;           // the last round, from its 'S' line to its 'E' line
    uint32_t result = 0;    // its checksum
    std::string why;        // when not ok
};

class Pcsxr {
public:
    // Finds pcsxr, Xvfb and stdbuf on PATH; an empty reason when all are there.
    Pcsxr();
    ~Pcsxr();
    const std::string& missing() const { return missing_; }
    // A program of the suite (its EXE file, the run block naming the kernel and `rounds`)
    // run in one pcsxr process; the rounds before the last warm it up (its dynarec
    // translates the code in the first).
    PcsxrRun run(const std::vector<uint8_t>& exe, bool dynarec, int rounds);

private:
    bool start_display();
    std::string pcsxr_, xvfb_, stdbuf_, dir_, missing_;
    int display_ = -1, xvfb_pid_ = -1;
};

}  // namespace vt_bench

#endif
