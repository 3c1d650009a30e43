// Discovery on ROM images made here word by word: a branch whose operands fix its
// outcome is walked only along the path it can take.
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

}  // namespace
