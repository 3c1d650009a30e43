// A program of the benchmark suite (tests/guest/bench) read for side-loading, with its
// kernel table: a kernel's row (sizes, seed, rounds) and the run block patched into a copy
// of the image, as a loader or another emulator's EXE file takes them.
#pragma once
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench_suite.h"
#include "guest_exe.h"

namespace vt_test {

struct BenchParams {
    uint32_t size = 0, seed = 0, rounds = 0;
};

class BenchProgram {
public:
    // `dir`/`name`.exe and its symbol list `name`.sym.
    BenchProgram(const std::string& dir, const std::string& name) : name_(name) {
        exe_ = read_guest_exe(dir + "/" + name + ".exe");
        std::ifstream in(dir + "/" + name + ".sym");
        std::string addr, type, sym;
        while (in >> addr >> type >> sym) {
            if (addr.size() > 8) addr = addr.substr(addr.size() - 8);  // 64-bit listings sign-extend
            symbols_[sym] = uint32_t(std::stoul(addr, nullptr, 16));
        }
        std::ifstream file(dir + "/" + name + ".exe", std::ios::binary);
        file_.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    const std::string& name() const { return name_; }
    const GuestExe& exe() const { return exe_; }
    bool valid() const { return !exe_.text.empty() && symbol("bench_kernels") && symbol("bench_run"); }
    // Address of a symbol (0 when missing).
    uint32_t symbol(const std::string& name) const {
        const auto it = symbols_.find(name);
        return it == symbols_.end() ? 0 : it->second;
    }
    // The row of the kernel at `entry` in the image's table (its defaults), or false.
    bool row(uint32_t entry, BenchParams* out) const {
        const uint32_t at = row_at(entry);
        if (!at) return false;
        out->size = word(exe_.text, at + 4 * BENCH_ROW_SIZE);
        out->seed = word(exe_.text, at + 4 * BENCH_ROW_SEED);
        out->rounds = word(exe_.text, at + 4 * BENCH_ROW_ROUNDS);
        return true;
    }
    // The image (the EXE's text) with the kernel at `entry` named by the run block, run
    // `repeat` times (0: once, then back), and its row holding `p`. Empty when the kernel
    // is not in the table.
    std::vector<uint8_t> text_for(uint32_t entry, const BenchParams& p, uint32_t repeat) const {
        std::vector<uint8_t> t = exe_.text;
        return patch(t, 0, entry, p, repeat) ? t : std::vector<uint8_t>{};
    }
    // The same for the whole EXE file (header and text).
    std::vector<uint8_t> file_for(uint32_t entry, const BenchParams& p, uint32_t repeat) const {
        std::vector<uint8_t> f = file_;
        return f.size() > 0x800 && patch(f, 0x800, entry, p, repeat) ? f : std::vector<uint8_t>{};
    }

private:
    static uint32_t word(const std::vector<uint8_t>& t, uint32_t off) {
        uint32_t v = 0;
        if (off + 4 <= t.size()) std::memcpy(&v, t.data() + off, 4);
        return v;
    }
    static void put(std::vector<uint8_t>& t, uint32_t off, uint32_t v) {
        if (off + 4 <= t.size()) std::memcpy(t.data() + off, &v, 4);
    }
    // Offset in the text of the row of `entry`, 0 when there is none.
    uint32_t row_at(uint32_t entry) const {
        const uint32_t table = text_offset(symbol("bench_kernels"));
        const uint32_t count = word(exe_.text, text_offset(symbol("bench_kernel_count")));
        for (uint32_t i = 0; table && i < count && i < 64; ++i) {
            const uint32_t at = table + 16 * i;
            if (word(exe_.text, at + 4 * BENCH_ROW_ENTRY) == entry) return at;
        }
        return 0;
    }
    uint32_t text_offset(uint32_t addr) const {
        const uint32_t phys = addr & 0x1FFFFFFF;
        return addr && phys >= exe_.load && phys - exe_.load < exe_.text.size() ? phys - exe_.load : 0;
    }
    bool patch(std::vector<uint8_t>& t, uint32_t base, uint32_t entry, const BenchParams& p, uint32_t repeat) const {
        const uint32_t at = row_at(entry), run = text_offset(symbol("bench_run"));
        if (!at || !run) return false;
        put(t, base + at + 4 * BENCH_ROW_SIZE, p.size);
        put(t, base + at + 4 * BENCH_ROW_SEED, p.seed);
        put(t, base + at + 4 * BENCH_ROW_ROUNDS, p.rounds);
        put(t, base + run + 4 * BENCH_RUN_ENTRY, entry);
        put(t, base + run + 4 * BENCH_RUN_REPEAT, repeat);
        return true;
    }

    std::string name_;
    GuestExe exe_;
    std::vector<uint8_t> file_;
    std::map<std::string, uint32_t> symbols_;
};

}  // namespace vt_test
