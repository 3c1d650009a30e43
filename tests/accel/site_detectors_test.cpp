// The interpreter's code-pattern site detectors over assembled guest code in RAM.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/bus/mem.h"
#include "core/bus/mem_hooks.h"
#include "core/bus/code_pages.h"
#include "core/dispatch/wide_site_hooks.h"
#include "core/interp/site_detectors.h"

namespace {

enum : uint32_t { kT0 = 8, kT1 = 9, kT2 = 10, kT3 = 11, kT4 = 12, kA0 = 4, kA1 = 5, kS0 = 16 };

uint32_t i_type(uint32_t op, uint32_t rs, uint32_t rt, uint32_t imm) { return op << 26 | rs << 21 | rt << 16 | (imm & 0xFFFF); }
uint32_t r_type(uint32_t rs, uint32_t rt, uint32_t rd, uint32_t sa, uint32_t fn) {
    return rs << 21 | rt << 16 | rd << 11 | sa << 6 | fn;
}
uint32_t lui(uint32_t rt, uint32_t imm) { return i_type(15, 0, rt, imm); }
uint32_t ori(uint32_t rt, uint32_t rs, uint32_t imm) { return i_type(13, rs, rt, imm); }
uint32_t addiu(uint32_t rt, uint32_t rs, int32_t imm) { return i_type(9, rs, rt, uint32_t(imm)); }
uint32_t lh(uint32_t rt, uint32_t base, uint32_t off) { return i_type(33, base, rt, off); }
uint32_t mult(uint32_t rs, uint32_t rt) { return r_type(rs, rt, 0, 0, 24); }
uint32_t multu(uint32_t rs, uint32_t rt) { return r_type(rs, rt, 0, 0, 25); }
uint32_t mfhi(uint32_t rd) { return r_type(0, 0, rd, 0, 16); }
uint32_t sra(uint32_t rd, uint32_t rt, uint32_t sa) { return r_type(0, rt, rd, sa, 3); }
uint32_t jal(uint32_t target) { return 3u << 26 | ((target >> 2) & 0x3FFFFFF); }
constexpr uint32_t kNop = 0;

// The quotient sequence: the constant in `k`, the halfword from 0x1F800176, the
// multiply, the shift, then the two additions.
struct Sequence {
    uint32_t k = kT2;
    bool jal_before_mult = false, unsigned_mult = false;
    int32_t first = -40, second = 40;
    std::vector<uint32_t> words() const {
        std::vector<uint32_t> w = {lui(k, 0x6666), ori(k, k, 0x6667)};
        if (jal_before_mult) w.insert(w.end(), {jal(0x80050000), kNop});
        w.insert(w.end(), {lui(kT3, 0x1F80), lh(kT4, kT3, 0x0176)});
        w.insert(w.end(), {unsigned_mult ? multu(kT4, k) : mult(kT4, k), mfhi(kT0), sra(kT1, kT0, 5),
                           addiu(kA0, kT1, first), addiu(kA1, kT1, second), kNop});
        return w;
    }
    // Index of the first addition.
    uint32_t first_index() const { return jal_before_mult ? 9 : 7; }
};

class SiteDetectors : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(mem_ram(), 0, mem_ram_size());
        site_pair_tests_install(nullptr);
    }
    void TearDown() override { site_pair_tests_install(nullptr); }
    static void place(uint32_t at, const std::vector<uint32_t>& words) {
        for (size_t i = 0; i < words.size(); ++i) mem_host_write32(at + 4 * uint32_t(i), words[i]);
    }
};

TEST_F(SiteDetectors, PushSequences) {
    struct Case {
        const char* name;
        Sequence seq;
        uint32_t at;
        int32_t first_kind, second_kind;
        int32_t distance;
    };
    Sequence equal;
    equal.first = equal.second = 40;
    Sequence unsigned_mult;
    unsigned_mult.unsigned_mult = true;
    Sequence call;
    call.jal_before_mult = true;
    Sequence call_saved = call;
    call_saved.k = kS0;
    Sequence reversed;
    reversed.first = 30;
    reversed.second = -10;
    const Case cases[] = {
        {"minus 40 then plus 40", Sequence{}, 0x80020000, 1, 2, 80},
        {"near RAM offset 0", Sequence{}, 0x80000010, 1, 2, 80},
        {"the second addition is the smaller", reversed, 0x80020000, 2, 1, 40},
        {"equal constants", equal, 0x80020000, 0, 0, 0},
        {"MULTU", unsigned_mult, 0x80020000, 0, 0, 0},
        {"a JAL loses t2", call, 0x80020000, 0, 0, 0},
        {"s0 survives the JAL", call_saved, 0x80020000, 1, 2, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        place(c.at, c.seq.words());
        const uint32_t a = c.at + 4 * c.seq.first_index();
        int32_t d = -1;
        EXPECT_EQ(interp_push_site(a, &d), c.first_kind);
        EXPECT_EQ(d, c.distance);
        EXPECT_EQ(interp_push_site(a + 4, &d), c.second_kind);
        EXPECT_EQ(d, c.distance);
        EXPECT_EQ(interp_push_site(a - 4, &d), 0);  // the shift itself
        EXPECT_EQ(d, 0);
        EXPECT_EQ(interp_detect_push(a, 0, &d), c.first_kind);
    }
}

TEST_F(SiteDetectors, ARepeatedQueryRescansOnlyWhenTheGenerationOrItsWordChanged) {
    const uint32_t at = 0x80020000, a = at + 4 * 7;
    place(at, Sequence{}.words());
    int32_t d = 0;
    ASSERT_EQ(interp_push_site(a, &d), 1);
    EXPECT_EQ(site_detector_scans(), 1u);
    // Elsewhere in the window: the cached verdict stands.
    mem_host_write32(at + 16, multu(kT4, kT2));
    EXPECT_EQ(interp_push_site(a, &d), 1);
    EXPECT_EQ(site_detector_scans(), 1u);
    // The word at the PC: a rescan, which sees the MULTU.
    mem_host_write32(a, addiu(kA0, kT1, -30));
    EXPECT_EQ(interp_push_site(a, &d), 0);
    EXPECT_EQ(site_detector_scans(), 2u);
    mem_host_write32(at + 16, mult(kT4, kT2));
    EXPECT_EQ(interp_push_site(a, &d), 0);
    EXPECT_EQ(site_detector_scans(), 2u);
    // A new dirty generation.
    code_pages_install();
    mem_hook_table.bios_load_reset();
    EXPECT_EQ(interp_push_site(a, &d), 1);
    EXPECT_EQ(d, 70);
    EXPECT_EQ(site_detector_scans(), 3u);
}

// The pair tests as the widescreen code gives them: they see the window and the PC's
// index in it.
std::vector<uint32_t> seen;
int seen_index;
int match_pair(const uint32_t* w, int n) {
    seen.assign(w, w + n);
    for (int i = 0; i < n; ++i)
        if (w[i] == 0x2A0100E0) return 1;  // slti at, s0, 0xE0
    return 0;
}
int wrap_test(const uint32_t*, int, int index) {
    seen_index = index;
    return 1;
}

TEST_F(SiteDetectors, PairWindowsReachTheGpuTests) {
    const uint32_t pc = 0x80030000;
    mem_host_write32(pc, 0x04000003);  // bltz zero
    EXPECT_EQ(interp_pair_site_branch(pc), 0);  // no tests installed: false
    const site_pair_tests tests{match_pair, wrap_test};
    site_pair_tests_install(&tests);
    EXPECT_EQ(interp_pair_site(pc), 0);
    EXPECT_EQ(seen.size(), 256u);  // offset - 512 up to offset + 512
    mem_host_write32(pc + 400, 0x2A0100E0);
    EXPECT_EQ(interp_pair_site(pc), 0);  // cached
    site_pair_tests_install(&tests);
    EXPECT_EQ(interp_pair_site(pc), 1);
    EXPECT_EQ(interp_detect_screen_x(pc, 0x04000003), 1);
    EXPECT_EQ(seen_index, 128);
    // Near offset 0 the window starts there.
    const uint32_t low = 0x80000040;
    mem_host_write32(low + 8, 0x2A0100E0);
    EXPECT_EQ(interp_pair_site_branch(low), 1);
    EXPECT_EQ(seen_index, 16);
    EXPECT_EQ(seen.size(), 16u + 128u);
}

TEST_F(SiteDetectors, TracersAndDestinations) {
    struct Dest {
        uint32_t word;
        int32_t reg;
    } const dests[] = {
        {sra(kT1, kT0, 5), int32_t(kT1)}, {mfhi(kT0), int32_t(kT0)},   {mult(kT0, kT1), -1},
        {addiu(kA0, kT1, 1), int32_t(kA0)}, {lh(kT4, kT3, 0), int32_t(kT4)}, {jal(0), 31},
        {0x40086000, int32_t(kT0)} /* mfc0 t0, sr */, {0x48886000, -1} /* mtc2 */, {0xAC000000, -1} /* sw */,
    };
    for (const Dest& d : dests) EXPECT_EQ(interp_insn_dest_reg(d.word), d.reg) << std::hex << d.word;
    // A J's delay slot: the constant is found through the one branch that reaches the
    // code after it.
    const uint32_t w[] = {
        lui(kT2, 0x1234),        // 0
        0x10000003,              // 1: beq zero, zero, +3 -> 5
        kNop,                    // 2
        0x08000000,              // 3: j
        lui(kT2, 0x9999),        // 4: delay slot, not on the path to 5
        ori(kT2, kT2, 0x5678),   // 5
        kNop,                    // 6
    };
    EXPECT_EQ(interp_unique_branch_to(w, 5, 0), 1);
    uint32_t v = 0;
    EXPECT_TRUE(interp_reg_value_trace(w, 6, 0, kT2, 4, &v));
    EXPECT_EQ(v, 0x12345678u);
    EXPECT_FALSE(interp_reg_value_trace(w, 6, 0, kT2, 1, &v));
    const uint32_t s[] = {lui(kT3, 0x1F80), addiu(kT3, kT3, 0x100), lh(kT4, kT3, 0x76), addiu(kT4, kT4, 2),
                          r_type(kT4, 0, kT0, 0, 37)};
    EXPECT_TRUE(interp_reg_from_scratch_load(s, 5, 0, kT0, 8));
    EXPECT_FALSE(interp_reg_from_scratch_load(s, 5, 0, kT0, 1));
}

}  // namespace
