// The lockstep brackets every native game call that interpreted code makes.
#include <gtest/gtest.h>

#include "core/bus/memlog.h"
#include "core/dispatch/dispatch_hooks.h"
#include "core/interp/interp.h"
#include "headless_machine.h"

namespace {

constexpr uint32_t kFn = 0x80020000;
int calls;
void native_fn(cpu_state*) { ++calls; }
const game_code_range kRanges[] = {{kFn, 0x10}, {0, 0}};
const game_dispatch_row kRows[] = {{kFn, 0, 0, 1, native_fn}};
const uint16_t kIndex[] = {1};

TEST(LockstepInterp, NativeCallsFromInterpretedCodeAreBracketed) {
    cpu_state cpu{};
    vt_test::reset_core_modules(cpu);
    lockstep_reset();
    game_tables t{kRanges, 1, kRows, 1, kIndex, 1, kFn & 0x1FFFFFFF, nullptr, 0};
    game_dispatch_use(&t);
    const dispatch_hooks saved = *dispatch_get_hooks();
    dispatch_hooks h = saved;
    h.ranges_unchanged_at = [](const game_code_range*, uint32_t, uint32_t) { return int32_t(1); };
    dispatch_set_hooks(&h);
    struct Case {
        const char* name;
        uint32_t lo, hi;
        uint64_t lockstep_counters::*counter;
    } const cases[] = {
        {"frame 0 inside 0-20", 0, 20, &lockstep_counters::skipped_unhandled},
        {"frame 0 outside 5-10", 5, 10, &lockstep_counters::skipped_disabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lockstep_reset();
        lockstep_arm(c.lo, c.hi);
        calls = 0;
        EXPECT_EQ(interp_call_native(&cpu, kFn), 1);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(lockstep_get_counters().*c.counter, 1u);
    }
    lockstep_reset();
    game_dispatch_use(nullptr);
    dispatch_set_hooks(&saved);
}

}  // namespace
