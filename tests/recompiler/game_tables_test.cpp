// The game tables the recompiler writes for the game cases EXE, against the image: one
// code range per function and the closing {0, 0}, rows sorted by KSEG0 address (entries
// resume at 0, labels at themselves) naming their function's range and native code, the
// dense index over the compiled extent, and the instruction-hook rows.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "../guest/game_cases/game_cases.h"
#include "core/dispatch/game_dispatch.h"
#include "machine.h"

using namespace recomp_test;

namespace {

class GameTables : public ::testing::TestWithParam<const game_tables*> {
protected:
    void TearDown() override { game_dispatch_use(nullptr); }
};

TEST_P(GameTables, RangesRowsAndIndexDescribeTheImage) {
    const game_tables& t = *GetParam();
    const GameExe& exe = game_exe();
    ASSERT_FALSE(exe.text.empty());
    const uint32_t text_lo = 0x80000000u | exe.load, text_end = text_lo + uint32_t(exe.text.size());

    ASSERT_GT(t.range_count, 0u);
    EXPECT_EQ(t.ranges[t.range_count].addr, 0u);
    EXPECT_EQ(t.ranges[t.range_count].length, 0u);
    uint32_t lo = UINT32_MAX, end = 0;
    for (uint32_t i = 0; i < t.range_count; ++i) {
        const game_code_range& r = t.ranges[i];
        EXPECT_GT(r.length, 0u);
        EXPECT_EQ(r.length % 4, 0u);
        EXPECT_GE(r.addr, text_lo);
        EXPECT_LE(r.addr + r.length, text_end);
        lo = std::min(lo, r.addr);
        end = std::max(end, r.addr + r.length);
    }
    EXPECT_EQ(t.index_base, lo & 0x1FFFFFFF);
    EXPECT_EQ(t.index_count, (end - lo) / 4);

    ASSERT_GT(t.row_count, t.range_count);
    std::map<uint32_t, guest_native_fn> entry_fn;  // by range
    for (uint32_t i = 0; i < t.row_count; ++i) {
        const game_dispatch_row& r = t.rows[i];
        if (i) {
            EXPECT_LT(t.rows[i - 1].addr, r.addr) << "rows sorted, addresses unique";
        }
        EXPECT_EQ(r.addr >> 29, 4u) << "KSEG0";
        EXPECT_TRUE(r.resume_pc == 0 || r.resume_pc == r.addr);
        ASSERT_LT(r.range_index, t.range_count);
        EXPECT_EQ(r.range_count, 1u);
        const game_code_range& range = t.ranges[r.range_index];
        EXPECT_GE(r.addr, range.addr);
        EXPECT_LT(r.addr, range.addr + range.length);
        EXPECT_EQ(t.index[((r.addr & 0x1FFFFFFF) - t.index_base) / 4], i + 1);
        if (r.resume_pc == 0) {
            EXPECT_TRUE(entry_fn.emplace(r.range_index, r.fn).second) << "one entry row per function";
        }
    }
    EXPECT_EQ(entry_fn.size(), t.range_count);
    // A label row runs its function's native code, resumed at the label.
    std::set<guest_native_fn> fns;
    for (uint32_t i = 0; i < t.row_count; ++i) {
        EXPECT_EQ(t.rows[i].fn, entry_fn[t.rows[i].range_index]);
        fns.insert(t.rows[i].fn);
    }
    EXPECT_EQ(fns.size(), t.range_count);
    uint32_t indexed = 0;
    for (uint32_t i = 0; i < t.index_count; ++i) indexed += t.index[i] != 0;
    EXPECT_EQ(indexed, t.row_count);
}

TEST_P(GameTables, TheDispatcherFindsEntriesInKseg0Only) {
    const game_tables& t = *GetParam();
    game_dispatch_use(&t);
    for (const char* f : {"_start", "main", "case_mix", "step", "hooked", "fall_first", "fall_second", "smc_value"}) {
        const uint32_t pc = game_symbol(f);
        ASSERT_NE(pc, 0u) << f;
        EXPECT_TRUE(game_has_row(pc)) << f;
        EXPECT_FALSE(game_has_row(pc & 0x1FFFFFFF)) << f << " in KUSEG";
        EXPECT_FALSE(game_has_row(pc | 0xA0000000u)) << f << " in KSEG1";
        EXPECT_TRUE(game_code_in_range(pc + 1));
    }
    // The function that falls through ends where the next one begins.
    const uint32_t first = game_symbol("fall_first"), second = game_symbol("fall_second");
    for (uint32_t i = 0; i < t.row_count; ++i)
        if (t.rows[i].addr == first) {
            EXPECT_EQ(t.ranges[t.rows[i].range_index].addr, first);
            EXPECT_EQ(t.ranges[t.rows[i].range_index].length, second - first);
        }
    // A word inside a block is no row; the word after the compiled extent is out of range.
    EXPECT_FALSE(game_has_row(game_symbol("case_mix") + 4));
    const uint32_t end = (0x80000000u | t.index_base) + 4 * t.index_count;
    EXPECT_FALSE(game_code_in_range(end));
    EXPECT_TRUE(game_code_in_range(end - 4));
}

INSTANTIATE_TEST_SUITE_P(Modules, GameTables, ::testing::Values(&vt_gamecases_game_tables, &vt_gamecases_cps_game_tables),
                         [](const ::testing::TestParamInfo<const game_tables*>& i) {
                             return std::string(i.param == &vt_gamecases_game_tables ? "hooks" : "cps");
                         });

TEST(GameTables, TheInstructionHookRowNamesItsSiteAndWord) {
    const game_tables& t = vt_gamecases_game_tables;
    ASSERT_EQ(t.hook_count, 1u);
    EXPECT_EQ(t.hooks[0].pc, game_symbol("hook_site"));
    EXPECT_EQ(t.hooks[0].word, uint32_t(GAME_HOOK_SITE_WORD));
    EXPECT_NE(t.hooks[0].hook, nullptr);
    EXPECT_EQ(vt_gamecases_cps_game_tables.hook_count, 0u);
}

}  // namespace
