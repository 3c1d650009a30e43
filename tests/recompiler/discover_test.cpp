// Discovery on ROM images made here word by word: a branch whose operands fix its
// outcome is walked only along the path it can take; a switch's jump table gives its
// targets as labels, wherever the table's address was set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discover.h"
#include "kernel.h"

using namespace recomp;

namespace {

uint32_t itype(uint32_t op, uint32_t rs, uint32_t rt, int32_t words) {
    return op << 26 | rs << 21 | rt << 16 | (uint32_t(words) & 0xFFFF);
}
constexpr uint32_t kJrRa = 31u << 21 | 8, kNop = 0, kT0 = 8, kT1 = 9;

std::unique_ptr<GuestImage> image_of(const std::vector<uint32_t>& words) {
    std::vector<uint8_t> b(kRomBytes);
    for (size_t i = 0; i < words.size(); ++i)
        for (int k = 0; k < 4; ++k) b[4 * i + k] = uint8_t(words[i] >> (8 * k));
    return rom_image(std::move(b));
}

TEST(Discovery, ABranchIsWalkedAlongThePathsItCanTake) {
    struct Case {
        const char* name;
        uint32_t branch;  // at 0xBFC00000, its target 0xBFC00010 (a return)
        bool fall_walked;
        bool target_walked;
    } const cases[] = {
        {"b (beq zero, zero)", itype(4, 0, 0, 3), false, true},
        {"beq of a register with itself", itype(4, kT0, kT0, 3), false, true},
        {"blez zero", itype(6, 0, 0, 3), false, true},
        {"bgez zero", itype(1, 0, 1, 3), false, true},
        {"bal (bgezal zero): its return point resumes", itype(1, 0, 17, 3), true, true},
        {"bne of a register with itself", itype(5, kT1, kT1, 3), true, false},
        {"bgtz zero", itype(7, 0, 0, 3), true, false},
        {"bltz zero", itype(1, 0, 0, 3), true, false},
        {"beq of two registers", itype(4, kT0, kT1, 3), true, true},
        {"bltz of a register", itype(1, kT0, 0, 3), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // branch; nop; then at +8 a word the walk must not reach unless it falls through.
        const auto rom = image_of({c.branch, kNop, kJrRa, kNop, kJrRa, kNop});
        DiscoverOptions options;
        options.entries = {0xBFC00000u};
        const Program p = discover(*rom, options);
        const Function& f = p.functions.at(0xBFC00000u);
        EXPECT_EQ(f.insns.count(0xBFC00008u) != 0, c.fall_walked);
        EXPECT_EQ(f.insns.count(0xBFC00010u) != 0, c.target_walked);
    }
}

uint32_t rtype(uint32_t rs, uint32_t rt, uint32_t rd, uint32_t sa, uint32_t fn) {
    return rs << 21 | rt << 16 | rd << 11 | sa << 6 | fn;
}

// lui t1, hi; addiu t1, lo (the table at 0xBFC00200) `gap` words before the switch:
// sltiu t2, a0, 3; beqz t2, out; sll t3, a0, 2; addu t3, t1, t3; lw t4, 0(t3); nop;
// jr t4; nop; then three cases that return.
TEST(Discovery, AJumpTablesTargetsAreLabelsNearOrFarFromItsBase) {
    constexpr uint32_t kA0 = 4, kT2 = 10, kT3 = 11, kT4 = 12;
    for (const uint32_t gap : {0u, 40u}) {
        SCOPED_TRACE(gap);
        std::vector<uint32_t> w = {itype(15, 0, kT1, 0xBFC0), itype(9, kT1, kT1, 0x0200)};
        w.insert(w.end(), gap, kNop);
        const uint32_t sw = 0xBFC00000u + 4 * uint32_t(w.size());
        const uint32_t cases = sw + 4 * 10;
        w.insert(w.end(), {itype(11, kA0, kT2, 3), itype(4, kT2, 0, 6), rtype(0, kA0, kT3, 2, 0),
                           rtype(kT1, kT3, kT3, 0, 33), itype(35, kT3, kT4, 0), kNop, rtype(kT4, 0, 0, 0, 8), kNop,
                           kJrRa, kNop});
        for (int c = 0; c < 3; ++c) w.insert(w.end(), {kJrRa, kNop});
        w.resize(0x80, kNop);
        w.insert(w.end(), {cases, cases + 8, cases + 16});
        const auto rom = image_of(w);
        DiscoverOptions options;
        options.entries = {0xBFC00000u};
        const Program program = discover(*rom, options);
        const Function& f = program.functions.at(0xBFC00000u);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(f.labels.count(cases + 8 * c), 1u) << c;
    }
}

}  // namespace
