// A scripted kernel for the ROM CD sector read: installed as the dispatcher's
// high-level BIOS hook, it answers every A0/B0 call (function number in t1) from the
// test's script and logs it with the arguments that function takes. Consecutive equal
// calls fold into one entry with a repeat count, so long polling runs stay cheap.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <tuple>
#include <vector>

#include "core/bus/mem.h"
#include "core/cpu/cpu_state.h"
#include "core/dispatch/bios_dispatch.h"

namespace vt_test {

struct KernelCall {
    uint32_t vector = 0, fn = 0;
    std::vector<uint32_t> args;  // those the function takes
    uint32_t ra = 0;
    uint64_t repeat = 1;

    bool same(const KernelCall& o) const { return vector == o.vector && fn == o.fn && args == o.args && ra == o.ra; }
    bool operator==(const KernelCall& o) const { return same(o) && repeat == o.repeat; }
};

inline std::ostream& operator<<(std::ostream& os, const KernelCall& c) {
    os << (c.vector == 0xA0 ? "A(" : "B(") << std::hex << "0x" << c.fn << ")(";
    for (size_t i = 0; i < c.args.size(); ++i) os << (i ? ", 0x" : "0x") << c.args[i];
    return os << ") -> 0x" << c.ra << std::dec << " x" << c.repeat;
}

// The calls the routine makes: A(0x78) seek (a0 = position), A(0x7E) read (count,
// buffer, mode), A(0xA1) error report (class, code), B(0x0B) TestEvent (handle).
inline KernelCall a_call(uint32_t fn, std::vector<uint32_t> args, uint32_t ra, uint64_t repeat = 1) {
    return {0xA0, fn, std::move(args), ra, repeat};
}
inline KernelCall b_call(uint32_t fn, std::vector<uint32_t> args, uint32_t ra, uint64_t repeat = 1) {
    return {0xB0, fn, std::move(args), ra, repeat};
}

// The answer (r2) to a call, given how many equal calls (same function and arguments)
// came before it.
using KernelScript = std::function<uint32_t(const KernelCall& call, uint64_t earlier)>;

struct CdReadKernel {
    KernelScript script;
    std::vector<KernelCall> log;
    std::map<std::tuple<uint32_t, uint32_t, std::vector<uint32_t>>, uint64_t> seen;
    uint64_t calls = 0;
};

inline CdReadKernel cd_read_kernel;

inline uint32_t cd_read_kernel_arity(uint32_t vector, uint32_t fn) {
    if (vector == 0xB0) return 1;
    return fn == 0x7E ? 3 : fn == 0xA1 ? 2 : 1;
}

inline int32_t cd_read_kernel_hook(cpu_state* cpu, uint32_t phys) {
    if (phys != 0xA0 && phys != 0xB0) return 0;
    CdReadKernel& k = cd_read_kernel;
    KernelCall c;
    c.vector = phys;
    c.fn = cpu->r[9];
    for (uint32_t i = 0; i < cd_read_kernel_arity(phys, c.fn); ++i) c.args.push_back(cpu->r[4 + i]);
    c.ra = cpu->r[31];
    uint64_t& earlier = k.seen[{c.vector, c.fn, c.args}];
    cpu->r[2] = k.script ? k.script(c, earlier) : 0;
    ++earlier;
    ++k.calls;
    if (!k.log.empty() && k.log.back().same(c)) ++k.log.back().repeat;
    else k.log.push_back(c);
    return 1;
}

// The kernel's B-table dispatcher as the BIOS ships it in RAM: the B0 vector, TestEvent's
// table entry and the dispatcher's eight words (what lets the idle wait skip ahead).
inline void ship_b_dispatcher() {
    const uint32_t b0[3] = {0x24082AA0, 0x01000008, 0};
    const uint32_t disp[8] = {0x3C080000, 0x250849CC, 0x00095080, 0x01485020,
                              0x8D4A0000, 0x240800B0, 0x01400008, 0};
    for (uint32_t i = 0; i < 3; ++i) mem_write32(0xB0 + 4 * i, b0[i]);
    mem_write32(0x49F8, 0xBFC0574C);
    for (uint32_t i = 0; i < 8; ++i) mem_write32(0x2AA0 + 4 * i, disp[i]);
}

// A fresh kernel answering from `script`, installed in the dispatcher.
inline void install_cd_read_kernel(KernelScript script) {
    cd_read_kernel = CdReadKernel{};
    cd_read_kernel.script = std::move(script);
    bios_dispatch_set_hle_hook(cd_read_kernel_hook);
}

}  // namespace vt_test
