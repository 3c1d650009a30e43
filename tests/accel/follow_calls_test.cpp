// Calls from interpreted code while a precise slice or a replay runs: the callee's own
// instructions must be seen, so a call is followed inline even where a native game
// function exists for the target; otherwise that native function takes the call.
#include <gtest/gtest.h>

#include <cstring>

#include "core/bus/memlog.h"
#include "core/dispatch/dispatch_hooks.h"
#include "core/interp/interp.h"
#include "core/time/precise.h"
#include "headless_machine.h"

namespace {

constexpr uint32_t kFn = 0x80020000, kCaller = 0x80030000;
int native_calls;
// The native form of kFn: a different result than its guest code, so the test sees who ran.
void native_fn(cpu_state* cpu) {
    ++native_calls;
    cpu->r[2] = 100;
    cpu->pc = cpu->r[31];
}
const game_code_range kRanges[] = {{kFn, 0x10}, {0, 0}};
const game_dispatch_row kRows[] = {{kFn, 0, 0, 1, native_fn}};
const uint16_t kIndex[] = {1};

void put(uint32_t addr, uint32_t w) { std::memcpy(mem_ram() + (addr & 0x1FFFFF), &w, 4); }

enum class Mode { plain, replay, precise };

class FollowCalls : public ::testing::TestWithParam<Mode> {
protected:
    cpu_state cpu{};
    dispatch_hooks saved{};
    void SetUp() override {
        vt_test::reset_core_modules(cpu);
        vt_test::install_run_hooks();
        game_tables t{kRanges, 1, kRows, 1, kIndex, 1, kFn & 0x1FFFFFFF, nullptr, 0};
        game_dispatch_use(&t);
        saved = *dispatch_get_hooks();
        dispatch_hooks h = saved;
        h.ranges_unchanged_at = [](const game_code_range*, uint32_t, uint32_t) { return int32_t(1); };
        dispatch_set_hooks(&h);
        // kFn: addiu v0, zero, 7; jr ra; nop
        const uint32_t callee[] = {0x24020007, 0x03E00008, 0};
        // jal kFn; nop; addiu v1, v0, 1; jr zero; nop
        const uint32_t caller[] = {0x0C000000 | ((kFn >> 2) & 0x3FFFFFF), 0, 0x24430001, 0x00000008, 0};
        for (uint32_t i = 0; i < 3; ++i) put(kFn + 4 * i, callee[i]);
        for (uint32_t i = 0; i < 5; ++i) put(kCaller + 4 * i, caller[i]);
        mem_mark_pages_dirty(kFn & 0x1FFFFF, 12);  // both run in the interpreter
        mem_mark_pages_dirty(kCaller & 0x1FFFFF, 20);
        native_calls = 0;
        cpu.r[31] = 0;
    }
    void TearDown() override {
        memlog_reset();
        precise_standin_force(0, nullptr);
        dispatch_set_hooks(&saved);
        game_dispatch_use(nullptr);
    }
};

TEST_P(FollowCalls, CalleeRunsWhereTheModeSays) {
    const Mode mode = GetParam();
    if (mode == Mode::precise) {
        slice_hooks h{};
        h.exec_kind = interp_exec_kind_word();
        h.exec_subkind = interp_exec_subkind_word();
        slice_set_hooks(&h);
        precise_standin_force(1, nullptr);
        ASSERT_EQ(precise_slice_check(&cpu, kCaller, 5, 1), 1);
        const precise_diag d = precise_get_diag();
        // Inside the slice the call went to the callee's first instruction, which the
        // dispatcher takes over (it has a native row): the native function did not run.
        EXPECT_EQ(native_calls, 0);
        EXPECT_EQ(d.reason, PRECISE_EXIT_DISPATCHABLE);
        EXPECT_EQ(d.exit_pc, kFn);
        EXPECT_EQ(cpu.r[31], kCaller + 8);
        EXPECT_EQ(interp_follow_calls(), 0) << "the slice's mark is taken down";
        return;
    }
    if (mode == Mode::replay) {
        ASSERT_EQ(memlog_record_begin(), 1);
        uint32_t length = 0;
        int32_t irq_seen = 0;
        ASSERT_EQ(memlog_record_end(&length, &irq_seen), 1);
        ASSERT_EQ(memlog_replay_begin(), 1);
    }
    EXPECT_EQ(vt_test::interpret_blocks(cpu, kCaller, 16), 0u);
    const bool followed = mode == Mode::replay;
    EXPECT_EQ(native_calls, followed ? 0 : 1);
    EXPECT_EQ(cpu.r[2], followed ? 7u : 100u);
    EXPECT_EQ(cpu.r[3], followed ? 8u : 101u);
}

INSTANTIATE_TEST_SUITE_P(Modes, FollowCalls, ::testing::Values(Mode::plain, Mode::replay, Mode::precise),
                         [](const ::testing::TestParamInfo<Mode>& i) {
                             return i.param == Mode::plain ? "Plain" : i.param == Mode::replay ? "Replay" : "Precise";
                         });

}  // namespace
