// The lockstep brackets every native game call that interpreted code makes: its calls,
// an entry at compiled code and a hand-off to it from a block of game code.
#include <gtest/gtest.h>

#include "core/bus/memlog.h"
#include "core/dispatch/dispatch_hooks.h"
#include "core/interp/interp.h"
#include "headless_machine.h"

namespace {

constexpr uint32_t kFn = 0x80020000;
constexpr uint32_t kBefore = kFn - 8;  // two words of game code (nops) that fall into kFn
int calls;
void native_fn(cpu_state*) { ++calls; }
const game_code_range kRanges[] = {{kFn - 0x10, 0x20}, {0, 0}};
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
    struct Road {
        const char* name;
        int32_t (*run)(cpu_state*);
    } const roads[] = {
        {"a call", [](cpu_state* c) { return interp_call_native(c, kFn); }},
        {"an entry at compiled code", [](cpu_state* c) { return interpret_at(c, kFn, 0); }},
        {"a block falling into compiled code", [](cpu_state* c) { return interpret_at(c, kBefore, 0); }},
    };
    struct Window {
        const char* name;
        uint32_t lo, hi;
        uint64_t lockstep_counters::*counter;
    } const windows[] = {
        {"frame 0 inside 0-20", 0, 20, &lockstep_counters::skipped_unhandled},
        {"frame 0 outside 5-10", 5, 10, &lockstep_counters::skipped_disabled},
    };
    for (const Road& r : roads)
        for (const Window& w : windows) {
            SCOPED_TRACE(std::string(r.name) + ", " + w.name);
            lockstep_reset();
            lockstep_arm(w.lo, w.hi);
            calls = 0;
            cpu.pc = 0;
            EXPECT_EQ(r.run(&cpu), 1);
            EXPECT_EQ(calls, 1);
            // Exactly once: entries the dispatcher has no function for are not bracketed.
            const lockstep_counters n = lockstep_get_counters();
            EXPECT_EQ(n.*w.counter, 1u);
            EXPECT_EQ(n.skipped_unhandled + n.skipped_disabled + n.skipped_conflict + n.skipped_irq, 1u);
        }
    lockstep_reset();
    game_dispatch_use(nullptr);
    dispatch_set_hooks(&saved);
}

}  // namespace
