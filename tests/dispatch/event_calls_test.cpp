// The kernel-call tier's native event functions over a seeded event table, the
// handler call of DeliverEvent, the scaled cycle charge and the record kinds.
#include <cstdint>

#include "core/bus/mem.h"
#include "core/bus/mem_hooks.h"
#include "core/dispatch/backend.h"
#include "core/interp/interp.h"
#include "core/time/sched.h"
#include "test_module.h"

using namespace dispatch_test;

namespace {

// An event table of four 28-byte blocks, and the address that handlers called by DeliverEvent must
// return to.
constexpr uint32_t kTable = 0x12000, kAnchor = 0x80001F00;
constexpr uint32_t kBlocks = 4;

struct HandlerCall {
    uint32_t pc, ra, return_pc;
    int32_t kind;
    int count;
};
HandlerCall seen;

void record_call(cpu_state* c, uint32_t pc, uint32_t return_pc) {
    // The count is read from the old record before the new one replaces it, so it goes on growing
    // from call to call.
    seen = {pc, c->r[31], return_pc, *interp_exec_kind_word(), seen.count + 1};
    c->r[2] = 0x77;  // the handler's own work
}

// Built at first use: the test module's descriptor is another file's static.
const bios_backend* handler_backend() {
    // Static because the backend is handed out by address and must outlive this call. The
    // descriptor is a copy, so the anchor does not alter the one shared with other tests.
    static bios_descriptor anchored;
    static bios_backend backend;
    anchored = test_descriptor;
    anchored.deliver_event_ret = kAnchor;
    backend = {&anchored, nullptr, record_call, nullptr, 0, nullptr, 0, nullptr, 0};
    return &backend;
}

// Address of a field in block i. The status of block 1 is at 0x12000 + 28 + 4 = 0x12020.
uint32_t block(uint32_t i, uint32_t field) { return kTable + i * 28 + field; }
uint32_t status(uint32_t i) { return mem_read32(block(i, 4)); }

class EventCalls : public DispatchTest {
protected:
    void SetUp() override {
        DispatchTest::SetUp();
        bios_backend_select(handler_backend());
        // The first argument turns the native calls on, the second the boot skip.
        bios_backend_configure(1, 0);
        // The kernel's words for the event table: its address, then its size in bytes, here 4 * 28
        // = 112, not a block count.
        mem_write32(0x120, kTable);
        mem_write32(0x124, kBlocks * 28);
        seen = {};
    }
    // Runs B0 function fn through the hook; returns the cycles it charged.
    uint64_t call(uint32_t fn, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0) {
        // The function number goes in t1 and the arguments in a0 to a3. v0 is left alone, so a
        // test can see whether the call wrote it.
        cpu.r[9] = fn;
        cpu.r[4] = a0, cpu.r[5] = a1, cpu.r[6] = a2, cpu.r[7] = a3;
        cpu.r[31] = 0x80004444;
        const uint64_t before = sched_now();
        performed = bios_call_hook(&cpu, 0xB0);
        return sched_now() - before;
    }
    // Writes the first five words of a block in the order class, status, spec, mode, handler.
    void seed(uint32_t i, uint32_t cls, uint32_t st, uint32_t spec, uint32_t mode, uint32_t handler) {
        const uint32_t words[5] = {cls, st, spec, mode, handler};
        for (uint32_t w = 0; w < 5; ++w) mem_write32(block(i, 4 * w), words[w]);
    }
    int32_t performed = 0;
};

TEST_F(EventCalls, OpenEventTakesTheFirstFreeBlockAndAnswersAllOnesWhenFull) {
    seed(0, 1, 0x2000, 0, 0, 0);
    // The charge grows with the blocks looked at. Block 0 is taken and block 1 is free, so 40 + 6
    // * 2 = 52. The handle is 0xF1000000 with the block index in its low bits.
    EXPECT_EQ(call(0x08, 0xF0000001, 0x20, 0x2000, 0x80001000), 40u + 6 * 2);
    EXPECT_EQ(cpu.r[2], 0xF1000001u);
    EXPECT_EQ(status(1), 0x1000u);
    EXPECT_EQ(mem_read32(block(1, 0)), 0xF0000001u);
    EXPECT_EQ(mem_read32(block(1, 16)), 0x80001000u);
    for (uint32_t i = 0; i < kBlocks; ++i) seed(i, 1, 0x1000, 0, 0, 0);
    // A full table costs the whole search, 40 + 6 * 4 = 64. The call still counts as performed;
    // all ones is its answer.
    EXPECT_EQ(call(0x08, 1, 2, 3, 4), 40u + 6 * kBlocks);
    EXPECT_EQ(performed, 1);
    EXPECT_EQ(cpu.r[2], 0xFFFFFFFFu);
}

struct StatusCase {
    const char* name;
    uint32_t fn, before, after, v0, cycles;
};

TEST_F(EventCalls, StatusFunctionsFollowTheirTable) {
    // The status words are 0 closed, 0x1000 disabled, 0x2000 enabled and 0x4000 ready. Testing a
    // ready event puts it back to enabled. Enabling or disabling a closed one changes nothing and
    // still answers 1.
    const StatusCase cases[] = {
        {"close", 0x09, 0x2000, 0, 1, 36},
        {"test ready", 0x0B, 0x4000, 0x2000, 1, 40},
        {"test not ready", 0x0B, 0x2000, 0x2000, 0, 40},
        {"enable disabled", 0x0C, 0x1000, 0x2000, 1, 40},
        {"enable closed", 0x0C, 0, 0, 1, 40},
        {"disable enabled", 0x0D, 0x2000, 0x1000, 1, 40},
        {"disable closed", 0x0D, 0, 0, 1, 40},
    };
    for (const StatusCase& c : cases) {
        seed(2, 1, c.before, 0, 0, 0);
        EXPECT_EQ(call(c.fn, 0xF1000002), c.cycles) << c.name;
        EXPECT_EQ(status(2), c.after) << c.name;
        EXPECT_EQ(cpu.r[2], c.v0) << c.name;
    }
    seed(2, 1, 0x4000, 0, 0, 0);
    call(0x0B, 0xF1000002);
    EXPECT_EQ(cpu.r[2], 1u);
    call(0x0B, 0xF1000002);
    EXPECT_EQ(cpu.r[2], 0u);  // answered once
}

TEST_F(EventCalls, CallsTheTierCannotDoAreLeftToTheBios) {
    // The status word of a block just after the table. It holds the ready value, so a missing
    // range check would answer 1 and rewrite it.
    const uint32_t past = kTable + kBlocks * 28 + 4;
    mem_write32(past, 0x4000);
    // Stays in v0 through all the refused calls. The check further down shows that none of them
    // wrote a result.
    cpu.r[2] = 0x99;
    EXPECT_EQ(call(0x0B, 0xF1000000 | kBlocks), 0u);  // beyond the table
    EXPECT_EQ(performed, 0);
    EXPECT_EQ(mem_read32(past), 0x4000u);
    EXPECT_EQ(call(0x0A), 0u);  // not an event function
    EXPECT_EQ(performed, 0);
    mem_write32(0x124, 27);  // smaller than one block
    EXPECT_EQ(call(0x08), 0u);
    EXPECT_EQ(performed, 0);
    mem_write32(0x124, kBlocks * 28);
    mem_write32(0x120, 0);
    EXPECT_EQ(call(0x08), 0u);
    EXPECT_EQ(performed, 0);
    EXPECT_EQ(cpu.r[2], 0x99u);
    bios_backend_configure(0, 0);
    // The table is valid again, so only the switched-off tier can explain the refusal.
    mem_write32(0x120, kTable);
    call(0x08);
    EXPECT_EQ(performed, 0);  // tier off
}

TEST_F(EventCalls, DeliverEventReadiesMarkBlocksAndCallsHandlersAtTheAnchor) {
    seed(0, 0xF0000003, 0x2000, 0x20, 0x2000, 0);
    seed(1, 0xF0000003, 0x2000, 0x20, 0x1000, 0x80005000);
    seed(2, 0xF0000003, 0x1000, 0x20, 0x2000, 0);  // disabled: untouched
    seed(3, 0xF0000003, 0x2000, 0x40, 0x2000, 0);  // other spec
    *interp_exec_kind_word() = 1;
    // All four blocks are charged, 36 + 12 * 4 = 84, although only two match.
    EXPECT_EQ(call(0x07, 0xF0000003, 0x20), 36u + 12 * kBlocks);
    EXPECT_EQ(status(0), 0x4000u);
    // A block in handler mode gets its handler called and stays enabled; only the mark block
    // becomes ready.
    EXPECT_EQ(status(1), 0x2000u);
    EXPECT_EQ(status(2), 0x1000u);
    EXPECT_EQ(status(3), 0x2000u);
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.pc, 0x80005000u);
    EXPECT_EQ(seen.ra, kAnchor);
    EXPECT_EQ(seen.return_pc, kAnchor);
    // While the handler runs, the kind word is 3. Afterwards it must hold the caller's value
    // again, as must ra.
    EXPECT_EQ(seen.kind, 3);
    EXPECT_EQ(*interp_exec_kind_word(), 1);  // restored
    EXPECT_EQ(cpu.r[31], 0x80004444u);
    // The handler left 0x77 in v0, and DeliverEvent's own result replaces it.
    EXPECT_EQ(cpu.r[2], 0u);
}

TEST_F(EventCalls, AScaledClockCarriesTheFraction) {
    // The scale is fixed point with 16 fraction bits, so 0x18000 is 1.5.
    sched_state.scale = 0x18000;  // 1.5x
    sched_state.fraction = 0;
    seed(0, 1, 0x1000, 0, 0, 0);
    uint64_t total = 0;
    for (int i = 0; i < 3; ++i) total += call(0x09, 0xF1000000);  // 36 -> 54 each
    EXPECT_EQ(total, 162u);
    sched_state.fraction = 0x8000;
    EXPECT_EQ(call(0x09, 0xF1000000), 54u);
    // 54 is a whole number of cycles, so the half carried in is neither spent nor lost.
    EXPECT_EQ(sched_state.fraction, 0x8000u);
    sched_state.scale = 0x10400;  // 36 x 1.015625 = 36.5625, the fraction added next time
    sched_state.fraction = 0;
    EXPECT_EQ(call(0x09, 0xF1000000), 36u);
    // The first call leaves 0.5625 behind. The second makes 36.5625 + 0.5625 = 37.125, charges 37
    // and keeps 0.125, which is 0x2000.
    EXPECT_EQ(call(0x09, 0xF1000000), 37u);
    EXPECT_EQ(sched_state.fraction, 0x2000u);
    // This state is shared with other tests, so the scale and the fraction go back to neutral.
    sched_state.scale = SCHED_SCALE_ONE;
    sched_state.fraction = 0;
}

TEST_F(EventCalls, RecordsCarryKindResultAndMergeOnlyIdenticalCalls) {
    bios_call_log_reset();
    seed(0, 1, 0x4000, 0, 0, 0);
    call(0x0B, 0xF1000000);  // answers 1
    call(0x0B, 0xF1000000);  // answers 0: a new record
    call(0x0B, 0xF1000000);  // identical to the last: merged
    call(0x3F);              // not performed
    // Four calls make three records: the third call equals the second in arguments and result, and
    // raises its repeat to 2 instead.
    ASSERT_EQ(bios_call_log_total(), 3u);
    const bios_call_log_record* r = bios_call_log_entry(0);
    EXPECT_EQ(r->kind, uint32_t(BIOS_CALL_NATIVE));
    EXPECT_EQ(r->result, 1u);
    EXPECT_EQ(r->a[0], 0xF1000000u);
    EXPECT_EQ(bios_call_log_entry(1)->result, 0u);
    EXPECT_EQ(bios_call_log_entry(1)->repeat, 2u);
    EXPECT_EQ(bios_call_log_entry(2)->kind, uint32_t(BIOS_CALL_PASSED));
    EXPECT_EQ(bios_call_log_entry(2)->function, 0x3Fu);
}

bool in_game = false;

TEST_F(EventCalls, BootSkipHappensOnceAndIsRecorded) {
    mem_hook_table.game_entry_reached = [] { return int(in_game); };
    bios_call_log_reset();
    bios_backend_configure(0, 1);
    // Any nonzero value will do, so that the 0 written by the skip can be seen.
    cpu.r[2] = 5;
    EXPECT_EQ(bios_call_hook(&cpu, 0x30000), 1);
    EXPECT_EQ(cpu.r[2], 0u);
    EXPECT_EQ(bios_call_hook(&cpu, 0x30000), 0);
    ASSERT_EQ(bios_call_log_total(), 1u);
    EXPECT_EQ(bios_call_log_entry(0)->kind, uint32_t(BIOS_CALL_BOOT_SKIP));
    EXPECT_EQ(bios_call_log_entry(0)->vector, 0x30000u);
    // The skip is configured again before the last call, which must be refused because the game is
    // running.
    bios_backend_configure(0, 1);
    in_game = true;
    EXPECT_EQ(bios_call_hook(&cpu, 0x30000), 0);  // the game runs: no skip
    in_game = false;
}

}  // namespace
