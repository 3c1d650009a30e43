// The block loop's exits, slices and counters: interrupts delivered at slices, entry
// refusals, the profile, the sentinel, long blocks and the recursion guard.
#include <gtest/gtest.h>

#include <optional>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "child_process.h"
#include "core/bus/code_pages.h"
#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/dispatch/backend.h"
#include "core/dispatch/bios_dispatch.h"
#include "core/dispatch/dispatch_hooks.h"
#include "core/dispatch/game_dispatch.h"
#include "core/interp/interp.h"
#include "core/interp/interp_runs.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"
#include "core/time/vblank.h"
#include "machine.h"

using namespace interp_test;

namespace {

constexpr uint32_t kT0 = 8, kT1 = 9;
// In the kernel area, where the interpreter takes code just from pages marked as written.
constexpr uint32_t kKernelCode = 0x80001000;

// The RAM vector words in the form the delivery decodes: lui k0 / addiu k0 / jr k0 / nop.
void write_ram_vector(uint32_t handler) {
    // ADDIU sign-extends its immediate, so the upper half is rounded up when bit 15 of the handler
    // is set. For 0x80108004 the LUI loads 0x8011 and the ADDIU adds 0x8004 as a negative number,
    // which gives 0x80108004 again.
    put_ram_word(0x80000080, 0x3C1A0000 | ((handler + 0x8000) >> 16));
    put_ram_word(0x80000084, 0x275A0000 | (handler & 0xFFFF));
    put_ram_word(0x80000088, 0x03400008);
    put_ram_word(0x8000008C, 0);
}

// The counting loop of "interrupt_loop" (li t0, 0; li t1, n; 1: addiu; bne 1b; nop; jr $zero).
void set_loop_count(uint32_t loop_pc, uint16_t n) {
    // Replaces the second LI. Its immediate is sign-extended too, so n from 0x8000 up would load
    // as a negative count.
    put_ram_word(loop_pc + 4, 0x24090000 | n);
}

// Writes RAM directly and marks no page as written; a caller that needs the mark sets it
// separately.
void copy_words(uint32_t to, uint32_t from, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) put_ram_word(to + 4 * i, ram_word(from + 4 * i));
}

// Delivery needs three things at once: the enable bit (0x001) and the mask bit (0x400) in SR, and
// the line's own mask in the interrupt controller. The first case has them all and each later one
// takes a single one away.
TEST_F(InterpTest, InterruptsAreDeliveredAtSlicesWhenEnabled) {
    struct Case {
        const char* name;
        uint32_t sr;
        uint32_t mask;
        uint32_t handled;
    } const cases[] = {
        {"enabled", 0x401, 1, 1},
        {"interrupts off in SR", 0x400, 1, 0},
        {"line masked", 0x401, 0, 0},
        {"mask bit off in SR", 0x001, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_machine();
        write_ram_vector(sym("irq_handler"));
        // This also clears bit 22, which the reset had set, so the exception goes to the RAM
        // vector written above instead of the one in ROM.
        cpu.cop0[COP0_SR] = c.sr;
        irq_write_mask(c.mask, 0xFFFFFFFF, 32);
        // Raised before the run, so the line is already pending when the loop reaches its first
        // slice.
        irq_raise(IRQ_VBLANK, 0);
        ASSERT_EQ(run(sym("interrupt_loop")), 1);
        EXPECT_EQ(ram_word(sym("handler_count")), c.handled);
        EXPECT_EQ(irq_handler_entries(), uint64_t(c.handled));
        EXPECT_EQ(irq_stat() & 1, c.handled ? 0u : 1u) << "the handler acknowledged the line";
        EXPECT_EQ(cpu.r[kT0], 40u) << "the interrupted loop ran to its end";
        EXPECT_EQ(irq_in_handler(), 0);
        // With 0x401 the entry turns the low bits from 0x01 into 0x04, and RFE shifts them back to
        // 0x01.
        EXPECT_EQ(cpu.cop0[COP0_SR] & 0x3F, c.sr & 0x3F) << "RFE popped the interrupt stack";
        if (c.handled) {
            const uint32_t epc = cpu.cop0[COP0_EPC];
            EXPECT_GE(epc, sym("interrupt_loop"));
            // The loop is eight words long. The test asks that the interrupt came somewhere inside
            // it and does not fix the exact instruction.
            EXPECT_LT(epc, sym("interrupt_loop") + 0x20);
        }
    }
}

TEST_F(InterpTest, SoftwareInterruptIsTakenRightAfterTheWrite) {
    // 0x101 has both the enable bit and the mask bit of the first software interrupt; the other
    // two values lack one each.
    for (uint32_t sr : {0x101u, 0x100u, 0x001u}) {
        SCOPED_TRACE(sr);
        reset_machine();
        write_ram_vector(sym("soft_irq_handler"));
        cpu.cop0[COP0_SR] = sr;
        ASSERT_EQ(run(sym("soft_irq_raise")), 1);
        const bool taken = sr == 0x101;
        EXPECT_EQ(ram_word(sym("handler_count")), taken ? 1u : 0u);
        EXPECT_EQ(cpu.r[kT1], 7u);
        if (taken) {
            EXPECT_EQ(cpu.cop0[COP0_EPC], sym("soft_irq_raise") + 8) << "the instruction after MTC0";
        }
        // Bits 8 and 9 of CAUSE are the software interrupts. Where none is taken, the 0x100 that
        // the guest wrote stays pending; the handler clears it otherwise.
        EXPECT_EQ(cpu.cop0[COP0_CAUSE] & 0x300, taken ? 0u : 0x100u);
    }
}

// Whether an entry is accepted depends on its address, on the page being written and on compiled
// game code being present. 0x80020000 is refused while clean although it lies outside the 0x40
// bytes that CompiledGameCode declares: the whole text window counts, not the extent.
TEST_F(InterpTest, EntriesNeedInterpretableCode) {
    struct Case {
        const char* name;
        uint32_t pc;
        bool dirty;
        bool game_code;  // the build holds compiled game code
        int32_t result;
    } const cases[] = {
        {"kernel area, clean", kKernelCode, false, true, 0},
        {"kernel area, written", kKernelCode, true, true, 1},
        {"compiled text window, clean", 0x80020000, false, true, 0},
        {"compiled text window, written", 0x80020000, true, true, 1},
        {"text window without compiled game code, clean", 0x80020000, false, false, 1},
        {"kernel area without compiled game code, clean", kKernelCode, false, false, 0},
        {"above the overlay floor", 0x80098000, false, true, 1},
        {"beyond RAM", 0x80800000, false, true, 0},
        {"misaligned", 0x80098002, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_machine();
        std::optional<CompiledGameCode> game;
        // Installed after the reset and removed at the end of each round, so the next case starts
        // without it.
        if (c.game_code) game.emplace();
        // Addresses beyond the 8 MiB RAM window get no code. For the misaligned case the loop is
        // laid at the word below, so there is code at hand and the refusal comes from the address.
        if ((c.pc & 0x1FFFFFFF) < 0x800000) {
            copy_words(c.pc & ~3u, sym("interrupt_loop"), 8);
            if (c.dirty) mem_mark_pages_dirty(c.pc & 0x7FFFFF, 4);
        }
        cpu.pc = 0;
        EXPECT_EQ(interpret_at(&cpu, c.pc, 0), c.result);
    }
}

// A block in the kernel area ends at its first taken branch, so the 40 passes of the loop become
// 40 entries: one at the start of the code and 39 at the loop head, two words further on.
TEST_F(InterpTest, KernelEntriesExitAtTheirFirstTakenBranchAndTheProfileCountsFreshEntries) {
    copy_words(kKernelCode, sym("interrupt_loop"), 8);
    mem_mark_pages_dirty(kKernelCode & 0x7FFFFF, 32);
    cpu.pc = 0;
    ASSERT_EQ(interpret_at(&cpu, kKernelCode, 0), 1);
    EXPECT_EQ(cpu.pc, kKernelCode + 8) << "the loop's branch ends the kernel block";
    EXPECT_EQ(cpu.r[kT0], 1u);
    ASSERT_EQ(run(cpu.pc), 1);
    EXPECT_EQ(cpu.r[kT0], 40u);

    const InterpBlockProfile* first = interp_profile_find(kKernelCode & 0x1FFFFFFF);
    const InterpBlockProfile* loop = interp_profile_find((kKernelCode + 8) & 0x1FFFFFFF);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(first->hits, 1u);
    EXPECT_EQ(first->entries, 1u);
    // The two LIs, the ADDIU and the BNE. The branch's delay slot is not in this number, although
    // insns_run does count slots.
    EXPECT_EQ(first->insns, 4u);
    // The first pass ran within the first entry, which leaves 39 of the 40 for this address.
    EXPECT_EQ(loop->hits, 39u);
    EXPECT_EQ(loop->entries, 0u) << "each entry directly follows an exit at the same PC";
    EXPECT_EQ(interp_entered(kKernelCode & 0x7FFFFF, 1), 1) << "a KSEG0 entry";
    EXPECT_EQ(interp_entered(kKernelCode & 0x7FFFFF, 2), 0);
    EXPECT_EQ(interp_executed((kKernelCode + 4) & 0x7FFFFF), 1);
    // 0x40 lies past the 32 bytes copied, so nothing there can have run.
    EXPECT_EQ(interp_executed((kKernelCode + 0x40) & 0x7FFFFF), 0);
}

// The reset clears the profile and the entry and coverage maps where they were written.
TEST_F(InterpTest, ResetForgetsTheProfileAndTheMaps) {
    copy_words(kKernelCode, sym("interrupt_loop"), 8);
    mem_mark_pages_dirty(kKernelCode & 0x7FFFFF, 32);
    cpu.pc = 0;
    ASSERT_EQ(interpret_at(&cpu, kKernelCode, 0), 1);
    ASSERT_NE(interp_profile_find(kKernelCode & 0x1FFFFFFF), nullptr);
    interp_reset();
    EXPECT_EQ(interp_profile_find(kKernelCode & 0x1FFFFFFF), nullptr);
    EXPECT_EQ(interp_entered(kKernelCode & 0x7FFFFF, -1), 0);
    EXPECT_EQ(interp_entered(kKernelCode & 0x7FFFFF, 1), 0);
    EXPECT_EQ(interp_executed((kKernelCode + 4) & 0x7FFFFF), 0);
    cpu.pc = 0;
    // interp_reset leaves RAM and the page marks alone, so the same code can be entered again
    // without a new copy. A count of 1, not 2, then shows that the profile began afresh.
    ASSERT_EQ(interpret_at(&cpu, kKernelCode, 0), 1);
    EXPECT_EQ(interp_profile_find(kKernelCode & 0x1FFFFFFF)->hits, 1u);
}

// The callee sits in kernel RAM, where the interpreter does not follow a call within its own
// block. Each call therefore goes through a nested dispatch, which must bring dispatch_depth back
// to 0.
TEST_F(InterpTest, CallsToCodeTheInterpreterCannotFollowGoThroughTheBackend) {
    copy_words(kKernelCode, sym("leaf_fn"), 3);
    mem_mark_pages_dirty(kKernelCode & 0x7FFFFF, 12);
    cpu.r[31] = 0;
    ASSERT_EQ(run(sym("calls_through_backend")), 1);
    // leaf_fn adds 5 to t2, so two calls make 10.
    EXPECT_EQ(cpu.r[10], 10u) << "the callee ran twice";
    EXPECT_EQ(cpu.r[kT1], 7u) << "both delay slots and the code after the calls ran";
    EXPECT_EQ(cpu.pc, 0u);
    EXPECT_EQ(dispatch_depth, 0);
    EXPECT_EQ(interp_profile_find(kKernelCode & 0x1FFFFFFF)->hits, 2u) << "interpreted by the nested dispatch";
    EXPECT_EQ(interp_exec_subkind(), 0) << "the markers are restored";
}

// Kept outside the test because the row's function is a lambda without captures and needs
// somewhere static to leave its result.
int32_t subkind_in_native;

TEST_F(InterpTest, CallsToIntactCompiledCodeRunTheNativeFunction) {
    static uint32_t leaf;
    leaf = sym("leaf_fn");
    static const game_code_range ranges[] = {{leaf, 12}, {0, 0}};
    // Index entries count rows from 1, so the value 1 leads to the single row.
    static const uint16_t index[] = {1};
    static const game_dispatch_row rows[] = {{leaf, 0, 0, 1, [](cpu_state* c) {
                                                  c->r[2] = 0x1234;
                                                  subkind_in_native = interp_exec_subkind();
                                                  c->pc = 0;
                                              }}};
    game_tables t = game_tables_compiled_in();
    t.ranges = ranges;
    t.range_count = 1;
    t.rows = rows;
    t.row_count = 1;
    t.index = index;
    t.index_count = 1;
    t.index_base = leaf & 0x1FFFFFFF;
    game_dispatch_use(&t);
    static std::vector<uint8_t> reference;
    // A snapshot taken before the loop, while leaf_fn is still as loaded. It is static, so the
    // memory handed to the bus outlives the test.
    reference.assign(mem_ram() + 0x100000, mem_ram() + 0x101000);
    mem_set_reference_image(0x100000, reference.data(), uint32_t(reference.size()));
    for (bool intact : {true, false}) {
        SCOPED_TRACE(intact ? "intact" : "overwritten");
        // A direct write that marks no page; the word now differs from the snapshot, and the
        // native function no longer stands for this code.
        if (!intact) put_ram_word(leaf, 0x254A0006);  // addiu t2, t2, 6 over the compiled addiu
        cpu.r[2] = 0;
        subkind_in_native = 0;
        ASSERT_EQ(run(sym("call_native")), 1);
        EXPECT_EQ(cpu.r[2], intact ? 0x1234u : 0u);
        // There is no reset between the rounds. The native function leaves t2 at 0, so the 6 of
        // the second round is exactly one interpreted call.
        EXPECT_EQ(cpu.r[10], intact ? 0u : 6u) << "the changed code is interpreted instead";
        EXPECT_EQ(cpu.r[kT1], 3u);
        EXPECT_EQ(subkind_in_native, intact ? 3 : 0);
    }
    game_dispatch_use(nullptr);
}

// A hand-off the game dispatcher has no function for: inside the compiled extent the
// segment-crossing lookup hears of it, with ra, sp and the frame; outside it does not.
TEST_F(InterpTest, AGameCodeAddressWithoutAFunctionIsLookedUpInTheOtherSegments) {
    struct Lookup {
        uint32_t address, ra, sp, frame;
        int32_t (*known)(uint32_t);
    };
    // Static for the hook below, which is a plain function pointer and can capture nothing. It is
    // cleared first because its contents survive a repeated run of the test.
    static std::vector<Lookup> seen;
    seen.clear();
    const dispatch_hooks saved = *dispatch_get_hooks();
    dispatch_hooks hooks = saved;
    hooks.segment_lookup = [](uint32_t a, int32_t (*known)(uint32_t), uint32_t ra, uint32_t sp, uint32_t frame) {
        seen.push_back({a, ra, sp, frame, known});
        // Reports that no other segment has the function either, so interp_native_entry returns 0.
        return 0u;
    };
    dispatch_set_hooks(&hooks);
    const CompiledGameCode game;
    cpu.r[31] = 0x80010008;
    cpu.r[29] = 0x801FFF00;
    // The uncached view of physical 0x11010, which lies within the extent 0x11000 to 0x1103F. The
    // hook must receive the address as given, with its segment bits.
    EXPECT_EQ(interp_native_entry(&cpu, 0xA0011010), 0);
    EXPECT_EQ(interp_native_entry(&cpu, 0x80020000), 0) << "outside the compiled extent";
    // Restored before the checks, as a failing ASSERT_EQ leaves the test at once and would keep
    // the hook installed.
    dispatch_set_hooks(&saved);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].address, 0xA0011010u);
    EXPECT_EQ(seen[0].ra, 0x80010008u);
    EXPECT_EQ(seen[0].sp, 0x801FFF00u);
    EXPECT_EQ(seen[0].frame, uint32_t(vblank_count()));
    EXPECT_EQ(seen[0].known, game_has_row);
}

TEST_F(InterpTest, RomCodeLeavesTheInterpreterWhereANativeRowExists) {
    const uint32_t rom = copy_to_rom("branches");
    const uint32_t target = rom + 0x18;  // the first taken branch's target
    // The key is the physical address: 0xBFC01018 without its segment bits is 0x1FC01018. The
    // function may be empty because interpret_at just stops at the target and does not call it.
    static const bios_dispatch_row rows[] = {{0x1FC01018, 0, [](cpu_state*) {}}};
    ASSERT_EQ(rows[0].key, bios_dispatch_key(target));
    for (bool with_row : {false, true}) {
        SCOPED_TRACE(with_row ? "with a row" : "without");
        reset_machine();
        // The reset cleared the ROM, so the case is copied again in each round.
        copy_to_rom("branches");
        bios_dispatch_use(bios_backend_head(), with_row ? rows : nullptr, with_row ? 1 : 0);
        cpu.pc = 0;
        ASSERT_EQ(interpret_at(&cpu, rom, 0), 1);
        EXPECT_EQ(cpu.pc, with_row ? target : 0u);
        // With a row the block stops after the first taken branch, when t0 is 1; without one it
        // runs the whole case and reaches 31.
        EXPECT_EQ(cpu.r[kT0], with_row ? 1u : 31u);
    }
}

TEST_F(InterpTest, TheExceptionSentinelInterpretsNothing) {
    // Set to 0 by hand, so the checks that count here are the accepted entry and the instruction
    // count of 0.
    cpu.pc = 0;
    EXPECT_EQ(interpret_at(&cpu, 0x80000048, 0), 1);
    EXPECT_EQ(cpu.pc, 0u);
    const interp_counters c = interp_get_counters();
    EXPECT_EQ(c.sentinel_entries, 1u);
    EXPECT_EQ(c.sentinel_outside_handler, 1u);
    EXPECT_EQ(c.insns_run, 0u);
}

TEST_F(InterpTest, TakenBranchesInInterpretableRamStayInOneBlockAndCountTheirSlots) {
    const uint32_t loop = sym("interrupt_loop");
    set_loop_count(loop, 5000);
    ASSERT_EQ(run(loop), 1);
    EXPECT_EQ(cpu.r[kT0], 5000u);
    const interp_counters c = interp_get_counters();
    // Two LIs, three instructions for each pass (ADDIU, BNE and its slot), then the JR and its
    // slot: 15004 in all.
    EXPECT_EQ(c.insns_run, 2u + 3 * 5000 + 2) << "delay slots count as instructions";
    // Unlike code in the kernel area, this RAM lets a taken branch continue in the same block, so
    // 5000 passes need one entry.
    EXPECT_EQ(c.blocks_run, 1u);
    EXPECT_EQ(c.periodic_slices, 0u) << "each taken branch took its slice already";
}

TEST_F(InterpTest, PerFrameEntryCountersKeepAHistory) {
    const CompiledGameCode game;  // the entries are refused: clean native text
    cpu.pc = 0;
    // A refused entry still counts, which is why the results of these calls are ignored.
    interpret_at(&cpu, 0x8001A954, 0);
    interpret_at(&cpu, 0x8001A954, 0);
    sched_add_cycles(VBLANK_CYCLES_NTSC);  // one vblank: the next frame
    interpret_at(&cpu, 0x8001A954, 0);
    interpret_at(&cpu, 0x80046264, 0);
    char buf[1024];
    const int32_t n = interp_dispatch_counters_json(buf, sizeof buf);
    // A frame enters max_per_frame and the history once a later frame's entry closes it. 8001A954
    // had two entries in frame 0, so it shows a maximum of 2, while 80046264 has one in the
    // current frame and still shows 0. A cur_frame of 4294967295 belongs to a counter that was
    // never touched.
    const std::string want = std::string("  \"reentry_interp_8001A954\": {\"max_per_frame\":0,\"cur_frame\":4294967295,"
                             "\"cur_count\":0,\"history\":[]},\n") +
                             "  \"dispatch_8001A954\": {\"max_per_frame\":2,\"cur_frame\":1,\"cur_count\":1,"
                             "\"history\":[{\"f\":0,\"n\":2,\"cyc\":" + std::to_string(VBLANK_CYCLES_NTSC) + "}]},\n"
                             "  \"dispatch_80046264\": {\"max_per_frame\":0,\"cur_frame\":1,\"cur_count\":1,"
                             "\"history\":[]},\n";
    EXPECT_EQ(std::string(buf, size_t(n)), want);
    // With a buffer too small for the text, the returned length still stays below its size.
    EXPECT_LT(interp_dispatch_counters_json(buf, 64), 64);
}

// The depth may equal the limit: 32 passes and 33 ends the process, which is why each case runs in
// a child.
TEST_F(InterpTest, RecursionGuardStopsARunawayNesting) {
    struct Case {
        const char* limit;
        int32_t depth;
        int exit_code;
    } const cases[] = {
        {"5", 32, 0},   // values below 32 become 32
        {"5", 33, 1},
        {"", 256, 0},   // empty: 256
        {"", 257, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("limit '") + c.limit + "' depth " + std::to_string(c.depth));
        const vt_test::ChildResult r = vt_test::run_in_child([&] {
            setenv("PSX_RECURSION_LIMIT", c.limit, 1);
            // The limit is read from the environment ahead of time, so the new value has no effect
            // until the switches are read again.
            interp_reread_switches();
            // Stands in for real nesting: the guard looks at this number when the entry is made.
            dispatch_depth = c.depth;
            machine.cpu.pc = 0;
            interpret_at(&machine.cpu, sym("arith_add_wraps"), 0);
        });
        EXPECT_EQ(r.exit_code, c.exit_code);
    }
}

// A run entered from up to four states (after a load into one of several registers, and
// from its branch back) keeps a timing for each; one entered from five takes turns: many
// of those in a short span leave it to the exact steps; the same rounds after resets, or
// spread over a long run, do not.
TEST_F(InterpTest, RunsEnteredFromOtherStatesNowAndThenKeepTheirFastForm) {
    // Address of the run under test, 92 bytes into the routine.
    const uint32_t loop = sym("redecode_rounds") + 92;
    const auto rounds = [&](uint32_t states, uint32_t n, uint32_t passes) {
        cpu.r[4] = n;
        cpu.r[5] = passes;
        // The routine takes the number of states less two: 0 for two, 1 for three, 3 for five.
        cpu.r[6] = states == 5 ? 3 : states == 3 ? 1 : 0;
        ASSERT_EQ(run(sym("redecode_rounds")), 1);
    };
    for (const uint32_t states : {2u, 3u}) {
        rounds(states, 40, 10);
        EXPECT_FALSE(interp_detail::run_none(loop)) << states << " states kept";
        interp_reset();
    }
    // Same routine with one state more than can be kept; 20 rounds of short length fall within the
    // span, and the run is given up.
    rounds(5, 20, 10);
    EXPECT_TRUE(interp_detail::run_none(loop)) << "turns taken";
    interp_reset();
    for (int i = 0; i < 20; ++i) {
        // One round at a time with a reset after it, so the turns never add up. The last round
        // below has no reset before the check, which would otherwise look at a cleared state.
        rounds(5, 1, 10);
        interp_reset();
    }
    rounds(5, 1, 10);
    EXPECT_FALSE(interp_detail::run_none(loop)) << "across resets";
    interp_reset();
    // Again 20 rounds, but 12000 passes instead of 10 in each, which spreads the turns too far
    // apart to count together.
    rounds(5, 20, 12000);  // each round past the span
    EXPECT_FALSE(interp_detail::run_none(loop)) << "over a long run";
}

}  // namespace
