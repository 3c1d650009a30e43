// Dispatch targets resolved from the guest words they point at.
#include <vector>

#include "core/bus/mem.h"
#include "core/report/fault.h"
#include "test_module.h"

using namespace dispatch_test;

namespace {

struct ResolveCase {
    const char* name;
    std::vector<uint32_t> words;  // at 0x80006000
    uint32_t next_pc;
};

TEST_F(DispatchTest, TrampolinesAndJumpTablesResolveToTheirTargets) {
    // The pairs differ in how the low half is extended. addiu sign-extends 0xA100, so 0x80010000 -
    // 0x5F00 = 0x8000A100; ori zero-extends it and gives 0x8001A100. The table cases scale
    // register 4 by four: 0x80000200 + 3 * 4 = 0x8000020C, where the loop stores 0x80005000.
    const ResolveCase cases[] = {
        {"j", {0x08000400}, 0x80001000},
        {"addiu/jr with a delay-slot addiu", {0x24091234, 0x01200008, 0x240A0055}, 0x00001234},
        {"lui/addiu/jr", {0x3C098001, 0x2529A100, 0x01200008}, 0x8000A100},
        {"lui/ori/jr", {0x3C098001, 0x3529A100, 0x01200008}, 0x8001A100},
        {"jump table", {0x3C098000, 0x25290200, 0x00045080, 0x012A4821, 0x8D290000, 0x01200008}, 0x80005000},
        {"jump table, addu operands swapped, jr after a zero word",
         {0x3C098000, 0x35290200, 0x00045080, 0x01494821, 0x8D290000, 0x00000000, 0x01200008}, 0x80005000},
        {"jr", {0x03200008}, 0x80001111},
    };
    for (const ResolveCase& c : cases) {
        reset_machine();
        for (size_t i = 0; i < c.words.size(); ++i) mem_write32(0x6000 + 4 * uint32_t(i), c.words[i]);
        mem_write32(0x20C, 0x80005000);  // table entry 3
        cpu.r[4] = 3;
        cpu.r[25] = 0x80001111;
        report_dispatch_failure(&cpu, 0x80006000, 0x6000);
        EXPECT_EQ(cpu.pc, c.next_pc) << c.name;
        // Two other cases are near this one in length, so the last word is checked too. It is the
        // delay slot's addiu, which must take effect although the jump is resolved without running
        // the code.
        if (c.words.size() == 3 && c.words[2] == 0x240A0055) {
            EXPECT_EQ(cpu.r[10], 0x55u) << c.name;
        }
    }
}

TEST_F(DispatchTest, NullAndIgnoredTargetsEndTheDispatch) {
    struct Case {
        uint32_t target, phys;
    } const cases[] = {{0, 0}, {0x80000E10, 0xE10}};
    for (const Case& c : cases) {
        // A nonzero start value, so that the 0 must have been written by the call.
        cpu.pc = 0x1234;
        report_dispatch_failure(&cpu, c.target, c.phys);
        EXPECT_EQ(cpu.pc, 0u) << std::hex << c.target;
    }
}

}  // namespace
