// The game dispatcher over small hand-made tables.
#include <vector>

#include "core/dispatch/dispatch_hooks.h"
#include "core/dispatch/game_dispatch.h"
#include "test_module.h"

using namespace dispatch_test;

namespace {

std::vector<uint32_t> entered;  // (function, resume pc) pairs
int32_t unchanged = 1;
int32_t skip_wait = 0;

// Two rows share this function, so the pc it finds is what tells a start at its entry (0) from a
// resume inside it.
void fn_first(cpu_state* c) { entered.insert(entered.end(), {0x80011200, c->pc}); }
void fn_second(cpu_state* c) { entered.insert(entered.end(), {0x80011240, c->pc}); }

// The first range covers 0x80011200 to 0x8001123F and the second 0x80011240 to 0x8001125F. The
// tables are given a count of 2, so the zero entry is not part of them.
const game_code_range ranges[] = {{0x80011200, 0x40}, {0x80011240, 0x20}, {0, 0}};
// Rows for a function's start have 0 as their second field, and the function then sees pc 0.
// Resume rows repeat their own address there, and that is the pc the function sees.
const game_dispatch_row rows[] = {
    {0x80011200, 0, 0, 1, fn_first},
    {0x80011210, 0x80011210, 0, 1, fn_first},
    {0x80011240, 0, 1, 1, fn_second},
    {0x80011250, 0x80011250, 1, 0, fn_second},  // a row without ranges is never run
};
// One entry per word from physical 0x11200 to 0x1125C.
uint16_t index_words[24];

// Flat log of both hooks: hook_a adds four values beginning with 1, hook_b adds two beginning with
// 2.
std::vector<uint32_t> hook_calls;
void hook_a(cpu_state*, uint32_t pc, uint32_t word, int32_t from_interp) {
    hook_calls.insert(hook_calls.end(), {1, pc, word, uint32_t(from_interp)});
}
void hook_b(cpu_state*, uint32_t pc, uint32_t, int32_t) { hook_calls.insert(hook_calls.end(), {2, pc}); }
// Two rows share 0x80011208, with hook_b before hook_a, so the log shows whether table order is
// kept.
const game_instruction_hook_row hook_rows[] = {
    {0x80011204, 0x8FBF0010, hook_a},
    {0x80011208, 0x8FBF016C, hook_b},
    {0x80011208, 0x8FBF016C, hook_a},
    {0x8001120C, 0x00000000, hook_b},
};

class GameDispatchTest : public DispatchTest {
protected:
    void SetUp() override {
        DispatchTest::SetUp();
        // An index entry holds the row number plus one, and 0 means no row. The slot is the word
        // offset from 0x11200: 0x80011240 gives 0x40 / 4 = 16, which leads to the third row.
        index_words[0] = 1;
        index_words[4] = 2;
        index_words[16] = 3;
        index_words[20] = 4;
        game_tables t{ranges, 2, rows, 4, index_words, 24, 0x11200, hook_rows, 4};
        game_dispatch_use(&t);
        dispatch_hooks h{};
        // The hooks capture nothing and read the globals, so a test can change their answers after
        // they are installed.
        h.ranges_unchanged_at = [](const game_code_range*, uint32_t, uint32_t) { return unchanged; };
        h.horizon_wait_skip = [](cpu_state*, uint32_t) { return skip_wait; };
        dispatch_set_hooks(&h);
        entered.clear();
        hook_calls.clear();
        unchanged = 1;
        skip_wait = 0;
    }
};

TEST_F(GameDispatchTest, RowsAreFoundThroughTheIndexInTheirOwnSegmentOnly) {
    struct Case {
        uint32_t pc;
        int32_t ran;
        uint32_t resume;
    } const cases[] = {
        {0x80011200, 1, 0},           {0x80011210, 1, 0x80011210}, {0x80011240, 1, 0},
        {0x00011200, 0, 0},           {0xA0011200, 0, 0},          {0x80011204, 0, 0},
        {0x80011202, 0, 0},           {0x80011250, 0, 0},  // no ranges
        {0x8001125C, 0, 0},           {0x80011260, 0, 0},          {0x800111FC, 0, 0},
    };
    // 0x00011200 and 0xA0011200 reach the same index slot as 0x80011200 but are not the row's
    // address, so they are refused. 0x80011204 has an empty slot, 0x80011202 is not word aligned,
    // and 0x800111FC and 0x80011260 lie just outside the index.
    for (const Case& c : cases) {
        entered.clear();
        cpu.pc = 0x1234;
        EXPECT_EQ(game_dispatch_call(&cpu, c.pc), c.ran) << std::hex << c.pc;
        if (c.ran) {
            EXPECT_EQ(entered.at(1), c.resume) << std::hex << c.pc;
        } else {
            EXPECT_TRUE(entered.empty());
            EXPECT_EQ(cpu.pc, 0x1234u) << std::hex << c.pc;  // untouched for the caller
        }
        // Having a row is a question of the table alone, so 0x80011250 counts here although
        // dispatching to it is refused.
        EXPECT_EQ(game_has_row(c.pc), c.ran || c.pc == 0x80011250) << std::hex << c.pc;
    }
}

TEST_F(GameDispatchTest, RangeTestIgnoresAlignmentAndComesFromTheTables) {
    EXPECT_EQ(game_code_in_range(0x80011201), 1);
    // The segment bits are ignored as well: 0x0001125F is the last byte of the second range.
    EXPECT_EQ(game_code_in_range(0x0001125F), 1);
    EXPECT_EQ(game_code_in_range(0x80011260), 0);
    EXPECT_EQ(game_code_in_range(0x800111FF), 0);
    game_dispatch_use(nullptr);  // the compiled-in tables of this build are empty
    EXPECT_EQ(game_code_in_range(0x80011201), 0);
    EXPECT_EQ(game_dispatch_call(&cpu, 0x80011200), 0);
}

TEST_F(GameDispatchTest, ChangedCodeIsRefusedAndTheWaitSkipMayStandInForTheCall) {
    unchanged = 0;
    EXPECT_EQ(game_dispatch_call(&cpu, 0x80011210), 0);
    EXPECT_EQ(game_code_unchanged(0x80011210), 0);
    unchanged = 1;
    EXPECT_EQ(game_code_unchanged(0x80011210), 1);
    EXPECT_EQ(game_code_unchanged(0x80011250), 0);  // no ranges
    // With the wait skip answering 1, the call counts as done although no function was entered.
    skip_wait = 1;
    EXPECT_EQ(game_dispatch_call(&cpu, 0x80011200), 1);
    EXPECT_TRUE(entered.empty());
}

uint64_t epoch = 1;
int32_t checks = 0;

// A call and its return ask the code check twice each: the answer stands while the code
// epoch does, and is asked again once the epoch moves.
TEST_F(GameDispatchTest, AnUnchangedAnswerStandsUntilTheCodeEpochMoves) {
    // This replaces the hooks from SetUp. The wait skip stays empty here, so calls always reach
    // the code check.
    dispatch_hooks h{};
    h.ranges_unchanged_at = [](const game_code_range*, uint32_t, uint32_t) { return ++checks, unchanged; };
    h.code_epoch = &epoch;
    dispatch_set_hooks(&h);
    checks = 0;
    EXPECT_EQ(game_code_unchanged(0x80011200), 1);
    EXPECT_EQ(game_dispatch_call(&cpu, 0x80011200), 1);
    EXPECT_EQ(game_code_unchanged(0x80011240), 1);
    EXPECT_EQ(game_code_unchanged(0x80011200), 1);
    // One check for each of the two addresses. Asking about 0x80011240 in between does not drop
    // the answer for 0x80011200.
    EXPECT_EQ(checks, 2);
    unchanged = 0;  // a store changed the code: the tracking moves the epoch
    // The old answer is still given because only the epoch is looked at. Whatever changes code
    // must therefore move the epoch, or stale code would keep running.
    EXPECT_EQ(game_code_unchanged(0x80011200), 1) << "the epoch stands";
    ++epoch;
    EXPECT_EQ(game_code_unchanged(0x80011200), 0);
    EXPECT_EQ(game_dispatch_call(&cpu, 0x80011200), 0);
    unchanged = 1;
    EXPECT_EQ(game_code_unchanged(0x80011200), 1);
    // Three more since the count of 2: the question after the epoch moved, the refused call, and
    // the question after the code was restored. A "changed" answer is not kept, so the recovery is
    // seen without another epoch step.
    EXPECT_EQ(checks, 5);
    // Other tables forget every answer.
    game_tables t{ranges, 2, rows, 4, index_words, 24, 0x11200, hook_rows, 4};
    // The contents are the same and the epoch has not moved, so the sixth check can only come from
    // installing tables.
    game_dispatch_use(&t);
    EXPECT_EQ(game_code_unchanged(0x80011200), 1);
    EXPECT_EQ(checks, 6);
}

TEST_F(GameDispatchTest, InstructionHooksRunOnlyForTheWordTheyWereWrittenFor) {
    game_instruction_hooks(&cpu, 0x80011204, 0x8FBF0010);
    game_instruction_hooks(&cpu, 0x80011204, 0x8FBF0014);  // code replaced
    game_instruction_hooks(&cpu, 0x80011208, 0x8FBF016C);  // two hooks, in order
    game_instruction_hooks(&cpu, 0x80011300, 0);
    // The first call logs four values. The second logs none, as its word differs from the row's.
    // The third logs two from hook_b and four from hook_a, and the last address has no row.
    EXPECT_EQ(hook_calls, (std::vector<uint32_t>{1, 0x80011204, 0x8FBF0010, 1, 2, 0x80011208, 1, 0x80011208,
                                                 0x8FBF016C, 1}));
}

}  // namespace
