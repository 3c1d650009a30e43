// What an interpreter entry asks before it interprets: compiled game code at the entry
// runs natively, and an entry at game code without a function there is looked up in
// the other segments (the hand-offs inside the block look nothing up).
#include <gtest/gtest.h>

#include <vector>

#include "core/dispatch/dispatch_hooks.h"
#include "core/dispatch/game_dispatch.h"
#include "core/interp/interp.h"
#include "machine.h"

using namespace interp_test;

namespace {

constexpr uint32_t kFn = 0x80020000, kFn2 = 0x80020008;  // two compiled functions
constexpr uint32_t kJrZero = 0x00000008;                  // jr $zero: the block's end
int calls;
void native_fn(cpu_state*) { ++calls; }
const game_code_range kRanges[] = {{kFn - 0x10, 0x40}, {0, 0}};
const game_dispatch_row kRows[] = {{kFn, 0, 0, 1, native_fn}, {kFn2, 0, 0, 1, native_fn}};
const uint16_t kIndex[] = {1, 0, 2};
std::vector<uint32_t> looked_up;

// Two functions' worth of game code and the segment lookup's log.
const game_tables kTables{kRanges, 1, kRows, 2, kIndex, 3, kFn & 0x1FFFFFFF, nullptr, 0};

class EntryRoads : public GameCodeTest {
protected:
    EntryRoads() : GameCodeTest(kTables) {}
    void SetUp() override {
        GameCodeTest::SetUp();
        dispatch_hooks h = *dispatch_get_hooks();
        h.segment_lookup = [](uint32_t pc, int32_t (*)(uint32_t), uint32_t, uint32_t, uint32_t) {
            looked_up.push_back(pc);
            return uint32_t(0);
        };
        dispatch_set_hooks(&h);
        put_ram_word(kFn + 0xC, kJrZero);
    }
};

TEST_F(EntryRoads, OnlyAnEntryWithoutAFunctionIsLookedUpInTheOtherSegments) {
    struct Case {
        const char* name;
        uint32_t entry;
        int native_calls;
        std::vector<uint32_t> lookups;
    } const cases[] = {
        {"a function's entry runs natively", kFn, 1, {}},
        {"between functions: looked up, then handed to the next function", kFn + 4, 1, {kFn + 4}},
        // The block runs on through 0x00020008, whose alias has a function: not looked up.
        {"a function's KUSEG alias", kFn & 0x1FFFFFFF, 0, {kFn & 0x1FFFFFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls = 0;
        looked_up.clear();
        cpu.pc = 0;
        EXPECT_EQ(interpret_at(&cpu, c.entry, 0), 1);
        EXPECT_EQ(calls, c.native_calls);
        EXPECT_EQ(looked_up, c.lookups);
    }
}

}  // namespace
