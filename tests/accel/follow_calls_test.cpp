// Calls from interpreted code while a precise slice or a replay runs: the callee's own
// instructions must be seen, so a call is followed inline even where a native game
// function exists for the target; otherwise that native function takes the call.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/bus/memlog.h"
#include "core/dispatch/bios_dispatch.h"
#include "core/dispatch/dispatch_hooks.h"
#include "core/interp/interp.h"
#include "core/report/freeze_watchdog.h"
#include "core/time/precise.h"
#include "headless_machine.h"

namespace {

constexpr uint32_t kFn = 0x80020000, kCaller = 0x80030000;
int native_calls;
uint32_t wild_ra;  // non-zero: kFn's native form comes back with this return address
// The native form of kFn: a different result than its guest code, so the test sees who ran.
void native_fn(cpu_state* cpu) {
    ++native_calls;
    cpu->r[2] = 100;
    if (wild_ra) {
        cpu->r[31] = wild_ra;
        cpu->pc = 0;
        return;
    }
    cpu->pc = cpu->r[31];
}
const game_code_range kRanges[] = {{kFn, 0x10}, {0, 0}};
const game_dispatch_row kRows[] = {{kFn, 0, 0, 1, native_fn}};
const uint16_t kIndex[] = {1};

void put(uint32_t addr, uint32_t w) { std::memcpy(mem_ram() + (addr & 0x1FFFFF), &w, 4); }

enum class Mode { plain, replay, precise };

class CallFixture : public ::testing::Test {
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
        wild_ra = 0;
        cpu.r[31] = 0;
    }
    void TearDown() override {
        memlog_reset();
        precise_standin_force(0, nullptr);
        dispatch_set_hooks(&saved);
        game_dispatch_use(nullptr);
    }
};

class FollowCalls : public CallFixture, public ::testing::WithParamInterface<Mode> {};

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

// A native call that comes back with another return address than its caller's is a wild
// return: the interpreter hands it on as a pending return and records it as a bail.
TEST_F(CallFixture, ANativeCallBackAtAnotherReturnAddressIsABail) {
    watchdog_reset();
    wild_ra = 0x80040000;
    cpu.r[29] = 0x801FFF00;
    cpu.pc = 0;
    EXPECT_EQ(interpret_at(&cpu, kCaller, 0), 1);
    EXPECT_EQ(native_calls, 1);
    EXPECT_EQ(cpu.pc, wild_ra);
    EXPECT_EQ(bios_return_pending(), 1);
    const bail_summary bail = bail_top();
    EXPECT_EQ(bail.count, 1u);
    EXPECT_EQ(bail.site_ra, kCaller + 8);
    EXPECT_EQ(bail.wild_pc, wild_ra);
    EXPECT_EQ(bail.site_sp, 0x801FFF00u);
    EXPECT_EQ(bail.guest_sp, 0x801FFF00u);
    bios_dispatch_reset();
}

// f runs below this much more host stack.
template <typename F>
__attribute__((noinline)) void below_stack(size_t bytes, F f) {
    volatile char* pad = static_cast<volatile char*>(__builtin_alloca(bytes));
    pad[0] = 0;
    f();
    pad[bytes - 1] = 0;
}

// The mixed-stack guard: a native call from interpreted code deep in the host stack is
// not nested there; the call is handed to the dispatcher's outer loop as a pending return.
TEST_F(CallFixture, DeepInTheHostStackANativeCallIsNotNested) {
    struct Case {
        const char* name;
        const char* owner;     // PSX_MIXED_OWNER (null: unset)
        const char* limit_kb;  // PSX_MIXED_STACK_KB (null: unset)
        size_t extra_stack;
        bool nested;
    } const cases[] = {
        {"defaults, shallow", nullptr, nullptr, 0, true},
        {"limit 64 KiB, 256 KiB deeper", nullptr, "64", 256 * 1024, false},
        {"a limit below 64 counts as 64", nullptr, "10", 256 * 1024, false},
        {"a limit below 64 counts as 64, 16 KiB deeper", nullptr, "10", 16 * 1024, true},
        {"guard off", "0", "64", 256 * 1024, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.owner) setenv("PSX_MIXED_OWNER", c.owner, 1);
        else unsetenv("PSX_MIXED_OWNER");
        if (c.limit_kb) setenv("PSX_MIXED_STACK_KB", c.limit_kb, 1);
        else unsetenv("PSX_MIXED_STACK_KB");
        interp_reread_switches();
        int32_t result = 0;
        below_stack(c.extra_stack + 64, [&] {
            cpu.pc = 0;
            result = interpret_at(&cpu, kCaller, 0);
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(native_calls, c.nested ? 1 : 0);
        if (!c.nested) {
            EXPECT_EQ(cpu.pc, kFn);
            EXPECT_EQ(bios_return_pending(), 1);
            EXPECT_EQ(cpu.r[31], kCaller + 8) << "the call's return address stands";
        }
        bios_dispatch_reset();
    }
    unsetenv("PSX_MIXED_OWNER");
    unsetenv("PSX_MIXED_STACK_KB");
    interp_reread_switches();
}

}  // namespace
