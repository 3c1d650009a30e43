// The BIOS dispatcher: keys, the table, trampolines, return detection and nesting.
#include <vector>

#include "core/bus/code_pages.h"
#include "core/bus/mem.h"
#include "core/bus/mem_hooks.h"
#include "core/dispatch/bios_dispatch.h"
#include "core/dispatch/dispatch_hooks.h"
#include "core/dispatch/mod_sites.h"
#include "core/dispatch/site_tables.h"
#include "core/interp/interp_entry.h"
#include "core/report/freeze_watchdog.h"
#include "core/time/sched.h"
#include "test_module.h"

using namespace dispatch_test;

namespace {

// A pc as a caller may hold it, in whatever segment or mirror, and the table key that has to come
// out of it.
struct KeyCase {
    uint32_t pc, key;
};

TEST_F(DispatchTest, KeysTranslateTheKernelCopyTheShellAndRamMirrors) {
    // Offsets carry over into the translated range. The shell starts at RAM 0x30000, so its last
    // byte 0x43D43 lies 0x13D43 in and gives 0x1FC0A500 + 0x13D43 = 0x1FC1E243. The kernel copy
    // goes the other way, from ROM 0x1FC1E4D4 to RAM 0x500: 0x1FC22B73 lies 0x469F in and gives
    // 0x4B9F. One byte past either range, only the segment bits are dropped.
    const KeyCase cases[] = {
        {0xBFC00000, 0x1FC00000},  // ROM by physical address
        {0x80030000, 0x1FC0A500},  // shell in RAM, KSEG0
        {0x00030000, 0x1FC0A500},  // shell in RAM, KUSEG
        {0x80043D43, 0x1FC1E243},  // last shell byte
        {0x80043D44, 0x00043D44},  // just past the shell
        {0xBFC1E4D4, 0x00000500},  // kernel copy inside the ROM image
        {0x9FC22B73, 0x00004B9F},  // last byte of the kernel copy
        {0xBFC22B74, 0x1FC22B74},  // past it
        {0x80000540, 0x00000540},
        {0x80200540, 0x00000540},  // RAM mirror of a 2 MiB machine
        {0x1F800010, 0x1F800010},  // scratchpad untouched
    };
    for (const KeyCase& c : cases) EXPECT_EQ(bios_dispatch_key(c.pc), c.key) << std::hex << c.pc;
}

// At namespace scope because the hook lambda captures nothing. A crossing adds three values, so a
// second one in the same call would make six and fail the comparison.
std::vector<uint32_t> crossings;

TEST_F(DispatchTest, TableRowsRunAndSegmentCrossingsAreRecorded) {
    dispatch_hooks h{};
    h.segment_crossing = [](uint32_t pc, uint32_t canonical, uint32_t, uint32_t, uint32_t, uint32_t kind) {
        crossings.insert(crossings.end(), {pc, canonical, kind});
    };
    dispatch_set_hooks(&h);
    struct Case {
        uint32_t pc;
        bool crossing;
        uint32_t canonical;
    } const cases[] = {
        {0x80000540, true, 0x00000540},
        {0x00000540, false, 0},
        {0x80030000, false, 0x80030000},  // the shell is known by its KSEG0 address
        {0x00030000, true, 0x80030000},
        {0xBFC00000, false, 0},           // ROM by KSEG1
        {0x9FC00000, true, 0xBFC00000},
    };
    for (const Case& c : cases) {
        crossings.clear();
        const uint64_t hits = static_hits;
        // With ra 0 the called code returns to pc 0, and that ends the dispatch.
        cpu.r[31] = 0;
        bios_call(&cpu, c.pc);
        // Exactly one more hit: the pc was found in the table, and its row ran once.
        EXPECT_EQ(static_hits, hits + 1) << std::hex << c.pc;
        // The current function is kept as the key, so 0x80000540 and 0x00000540 both leave 0x540
        // here.
        EXPECT_EQ(current_func, bios_dispatch_key(c.pc));
        if (c.crossing) {
            EXPECT_EQ(crossings, (std::vector<uint32_t>{c.pc, c.canonical, 1})) << std::hex << c.pc;
        }
        else EXPECT_TRUE(crossings.empty()) << std::hex << c.pc;
        EXPECT_EQ(dispatch_depth, 0);
    }
}

TEST_F(DispatchTest, CallsReturnThroughTheDispatcherToTheCallersLabel) {
    cpu.r[31] = 0;
    bios_call(&cpu, kCaller);
    // The trace is compared whole, so a step that is missing, repeated or out of order fails.
    EXPECT_EQ(trace(), "CLc");
    EXPECT_EQ(cpu.pc, 0u);
    EXPECT_EQ(dispatch_depth, 0);
}

// Four instruction words to plant at a vector, with the address they load and jump to. min_cycles
// counts the instructions up to and including the delay slot of the jr.
struct TrampolineCase {
    const char* name;
    uint32_t vector;
    uint32_t words[4];
    uint32_t target;
    uint32_t min_cycles;
};

TEST_F(DispatchTest, VectorTrampolinesJumpWithoutTheTable) {
    // The low half is sign-extended when it is added. In the second row lui gives 0x80010000 and
    // addiu adds 0xA100 as -0x5F00, which makes 0x8000A100; joining the halves would give
    // 0x8001A100. The third row has no lui, so its target stays in KUSEG.
    const TrampolineCase cases[] = {
        {"lui/addiu/jr/nop", 0xB0, {0x3C088000, 0x25080540, 0x01000008, 0}, 0x80000540, 4},
        {"negative low half", 0xA0, {0x3C088001, 0x2508A100, 0x01000008, 0}, 0x8000A100, 4},
        {"addiu/jr/nop/nop", 0xC0, {0x24080540, 0x01000008, 0, 0}, 0x00000540, 3},
    };
    for (const TrampolineCase& c : cases) {
        reset_machine();
        for (int i = 0; i < 4; ++i) mem_write32(c.vector + 4 * i, c.words[i]);
        uint32_t target = 0, steps = 0;
        // A failed match stops the test here, since target would mean nothing in the checks that
        // follow.
        ASSERT_EQ(bios_trampoline_target(&cpu, c.vector, &target, &steps), 1) << c.name;
        EXPECT_EQ(target, c.target) << c.name;
        cpu.r[31] = 0;
        const uint64_t before = sched_now();
        // The words were written at the plain vector address and are called through KSEG0, so
        // 0x800000B0 has to reach what was stored at 0xB0.
        bios_call(&cpu, 0x80000000 | c.vector);
        // The planted words build the target in t0. Jumping without running them one by one must
        // still leave that value in the register, for code that reads it afterwards.
        EXPECT_EQ(cpu.r[8], c.target) << c.name;
        // Only a lower bound, which leaves room for cycles charged by the target itself.
        EXPECT_GE(sched_now() - before, c.min_cycles) << c.name;
        EXPECT_EQ(trace(), c.target == kRestartTarget ? "P" : "K") << c.name;
    }
}

TEST_F(DispatchTest, VectorWithoutAKnownFormGoesToTheTableAndInterpreter) {
    // The first two words are those of the lui/addiu form that the dispatcher knows. The nop where
    // the jr belongs is what must make the match fail.
    mem_write32(0xB0, 0x3C088000);
    mem_write32(0xB4, 0x25080540);
    mem_write32(0xB8, 0x00000000);  // no jr
    uint32_t target = 0, steps = 0;
    EXPECT_EQ(bios_trampoline_target(&cpu, 0xB0, &target, &steps), 0);
    // Planted only after the form check, so that the interpreter finds code at the vector that
    // returns to ra.
    plant_return(0xB0);
    cpu.r[31] = 0;
    bios_call(&cpu, 0xB0);
    EXPECT_EQ(interpreted_at(0xB0), 1u);
}

// sp is the stack at the call; sp_after and ra_after are what the called routine leaves behind. A
// trace of "S" means the dispatch ended when the routine came back, "ST" that it went on into the
// code at the return target.
struct ReturnCase {
    const char* name;
    uint32_t sp, sp_after, ra_after;
    const char* trace;
};

TEST_F(DispatchTest, ReturnDetectionComparesTheStackAndTheScratchpadRule) {
    const uint32_t ret = kReturnTarget;
    // Reaching the awaited pc is not enough. An equal sp is a return. If sp moved between RAM and
    // scratchpad, as from 0x801FFF00 to 0x1F8003F0, ra must still hold the awaited address: the
    // second row ends, the last one with ra 0x80009999 goes on. Two different stacks in the same
    // memory do not count as a return, even with the right ra.
    const ReturnCase cases[] = {
        {"same stack", 0x801FFF00, 0x801FFF00, ret, "S"},
        {"RAM to scratchpad with ra", 0x801FFF00, 0x1F8003F0, ret, "S"},
        {"scratchpad to RAM with ra", 0x1F800100, 0x801FFF00, ret, "S"},
        {"both RAM, different", 0x801FFF00, 0x801FF000, ret, "ST"},
        {"both scratchpad, different", 0x1F800100, 0x1F800200, ret, "ST"},
        {"scratchpad change without ra", 0x801FFF00, 0x1F8003F0, 0x80009999, "ST"},
    };
    for (const ReturnCase& c : cases) {
        reset_machine();
        cpu.r[29] = c.sp;
        cpu.r[31] = ret;
        // These three globals steer the test routines. They are set for each case after the reset
        // and before the call.
        new_sp = c.sp_after;
        ra_after = c.ra_after;
        restore_sp = c.sp;
        bios_call_until(&cpu, kSpChanger, ret);
        EXPECT_EQ(trace(), c.trace) << c.name;
        // The dispatch leaves pc at 0 when it ends, not at the return address it waited for.
        EXPECT_EQ(cpu.pc, 0u) << c.name;
        // trace[1] is the terminating zero of "S" and the T of "ST". So this asks whether the code
        // at the return target ran, which puts sp back to restore_sp.
        EXPECT_EQ(cpu.r[29], c.trace[1] ? c.sp : c.sp_after) << c.name;
        EXPECT_EQ(dispatch_depth, 0) << c.name;
    }
}

// wrong_ra is where the innermost code returns to. The three counters tell how often a pending
// return was set, taken by the loop waiting for it, or resumed by the outermost loop.
struct NestCase {
    const char* name;
    uint32_t inner_target, wrong_ra;
    const char* trace;
    uint64_t set, matched, resumed_outer;
    uint32_t bail_pc;  // the wild pc the next function entry records (0: no bail)
};

TEST_F(DispatchTest, PendingReturnIsTakenByTheLoopThatWaitsForItOrTheOutermost) {
    // Both rows set one pending return and differ in who settles it. In the first no loop waits
    // for kAfterWrong, so nothing matches and the outermost loop resumes there, adding Z. In the
    // second the address is one that a loop waits for, so it matches and nothing is resumed or
    // recorded as a bail.
    const NestCase cases[] = {
        // The innermost code returns to an r31 nobody waits for: the outer loop goes on there.
        {"unexpected return", kWrongReturn, kAfterWrong, "XYZ", 1, 0, 1, kAfterWrong},
        // Two loops down, the code returns straight to the middle loop's caller.
        {"return to an outer caller", kNestMid, kNestOuterReturn, "XMY", 1, 1, 0, 0},
    };
    for (const NestCase& c : cases) {
        reset_machine();
        nest_target = c.inner_target;
        wrong_ra = c.wrong_ra;
        // The bail count below is exact, 1 in the first case and 0 in the second, so nothing may
        // carry over from an earlier run.
        site_tables_reset();
        watchdog_reset();
        dispatch_hooks h{};
        // The wild pc is recorded at the next function entry, so this test needs the entry hook in
        // place.
        h.function_entry = function_entry_hook;
        dispatch_set_hooks(&h);
        cpu.r[31] = 0;
        bios_call(&cpu, kNestOuter);
        EXPECT_EQ(trace(), c.trace) << c.name;
        // The entry the outer loop resumes at is a wild return: it lands in the bail table.
        const bail_summary bail = bail_top();
        EXPECT_EQ(bail.count, c.bail_pc ? 1u : 0u) << c.name;
        EXPECT_EQ(bail.wild_pc, c.bail_pc) << c.name;
        const bios_return_counters n = bios_return_stats();
        EXPECT_EQ(n.set, c.set) << c.name;
        EXPECT_EQ(n.matched, c.matched) << c.name;
        EXPECT_EQ(n.resumed_outer, c.resumed_outer) << c.name;
        // A pending return or a depth left over would change how the next dispatch ends, so both
        // must be back at 0.
        EXPECT_EQ(bios_return_pending(), 0) << c.name;
        EXPECT_EQ(dispatch_depth, 0) << c.name;
    }
}

TEST_F(DispatchTest, DeliveryClearsAPendingReturn) {
    nest_target = kWrongReturn;
    wrong_ra = kAfterWrong;
    // Run the inner loop alone at depth 1 so the flag stays set.
    dispatch_depth = 1;
    // The loop waits for kNestOuterReturn while its code returns to kAfterWrong. Depth 1 makes it
    // look like an inner loop, so it stops with the return pending and leaves it to an outer loop.
    // At depth 0 it would be the outermost one and go on at kAfterWrong itself.
    bios_call_until(&cpu, kWrongReturn, kNestOuterReturn);
    EXPECT_EQ(bios_return_pending(), 1);
    // The call answers whether there was something to clear: 1, then 0. Only the first one counts
    // as cleared by delivery.
    EXPECT_EQ(bios_clear_return_pending(), 1);
    EXPECT_EQ(bios_clear_return_pending(), 0);
    EXPECT_EQ(bios_return_stats().cleared_by_delivery, 1u);
    // The depth was raised by hand, so no dispatch loop will lower it again.
    dispatch_depth = 0;
}

// Which road a pc takes before the table.
int32_t intact = 1;
bool entry_reached = false;

TEST_F(DispatchTest, PcWithoutARowOrWithStaleKernelCodeGoesToTheInterpreter) {
    dispatch_hooks h{};
    h.kernel_entry_intact = [](uint32_t) { return intact; };
    dispatch_set_hooks(&h);
    mem_hook_table.game_entry_reached = [] { return int(entry_reached); };
    // intact and entry_reached are the answers the two hooks give for this row. The stale kernel
    // row and the shell row after the game's entry have a table row that must not be used, because
    // the RAM may hold other code by then. The ROM row sets both adverse answers and still runs
    // from the table, as neither check applies to ROM.
    struct Case {
        const char* name;
        uint32_t pc;
        int32_t intact;
        bool entry_reached;
        bool interpreted;
        const char* trace;
    } const cases[] = {
        {"no row", 0x80006000, 1, false, true, ""},
        {"kernel row intact", kKernelFn, 1, false, false, "K"},
        {"kernel row stale", kKernelFn, 0, false, true, ""},
        {"shell before the game", 0x80030000, 1, false, false, "H"},
        {"shell area after the game's entry", 0x80030000, 1, true, true, ""},
        {"ROM code with a row", kRomReset, 0, true, false, "O"},
    };
    for (const Case& c : cases) {
        reset_machine();
        // Both hooks are installed again after the reset, so that every case runs with them.
        dispatch_set_hooks(&h);
        mem_hook_table.game_entry_reached = [] { return int(entry_reached); };
        // Only the interpreted cases get a planted return. The others must run their table row
        // with RAM left as the reset made it.
        if (c.interpreted) plant_return(c.pc);
        intact = c.intact;
        entry_reached = c.entry_reached;
        cpu.r[31] = 0;
        bios_call(&cpu, c.pc);
        EXPECT_EQ(interpreted_at(c.pc), c.interpreted ? 1u : 0u) << c.name;
        EXPECT_EQ(trace(), c.trace) << c.name;
    }
}

TEST_F(DispatchTest, UnresolvedPcWithFailFastOffEndsTheDispatchQuietly) {
    setenv("PSX_FAIL_FAST_UNKNOWN_DISPATCH", "0", 1);
    // Static, so that the lambda can reach it without a capture; cleared in case the test is run
    // again in the same process.
    static std::vector<uint32_t> unknown;
    unknown.clear();
    dispatch_hooks h{};
    h.unknown_dispatch = [](uint32_t target, uint32_t phys, uint32_t, uint32_t, uint32_t, uint32_t) {
        unknown.insert(unknown.end(), {target, phys});
    };
    dispatch_set_hooks(&h);
    cpu.r[31] = 0;
    bios_call(&cpu, 0x80006000);  // RAM there is zero: no trampoline form
    // Removed as soon as the call is over, so the setting does not reach the tests that follow.
    unsetenv("PSX_FAIL_FAST_UNKNOWN_DISPATCH");
    EXPECT_EQ(interpreted_at(0x80006000), 0u);  // zero RAM there: not interpretable
    // One report, with the pc as it was called and its physical address: 0x80006000 without the
    // segment bits is 0x6000.
    EXPECT_EQ(unknown, (std::vector<uint32_t>{0x80006000, 0x6000}));
    EXPECT_EQ(cpu.pc, 0u);
    EXPECT_EQ(dispatch_depth, 0);
}

// The mod entry hooks before code the dispatcher hands the interpreter: a skip returns at
// once, anything else lets the interpreter run it.
std::vector<uint32_t> entry_asked;
// What the entry hook answers: nonzero makes the dispatcher skip the code at the pc.
int32_t skip_answer = 0;

TEST_F(DispatchTest, ModEntryHooksAskBeforeTheInterpreterRunsAPc) {
    for (const int32_t skip : {0, 1}) {
        reset_machine();
        plant_return(0x80006000);
        entry_asked.clear();
        skip_answer = skip;
        const mod_site_counts counts{1, 0, 0};
        mod_site_checks checks{};
        // A hook that skips has to move pc itself. It sets pc to ra before it answers 1, and ra 0
        // then ends the dispatch. With answer 0 it leaves pc alone and the interpreter runs the
        // planted return.
        checks.at_entry = [](cpu_state* c, uint32_t pc) {
            entry_asked.push_back(pc);
            if (skip_answer) c->pc = c->r[31];
            return skip_answer;
        };
        mod_sites_publish(&counts, &checks);
        cpu.r[31] = 0;
        bios_call(&cpu, 0x80006000);
        // Withdrawn before counts and checks go out of scope at the end of the pass.
        mod_sites_publish(nullptr, nullptr);
        // Asked exactly once in both passes, whether or not it skips.
        EXPECT_EQ(entry_asked, std::vector<uint32_t>{0x80006000}) << skip;
        EXPECT_EQ(interpreted_at(0x80006000), skip ? 0u : 1u) << skip;
        EXPECT_EQ(dispatch_depth, 0);
    }
}

// Interpreted code a function override or a native hook may take over: the entry the
// dispatcher hands the interpreter, and a taken branch's target inside the block.
std::vector<uint32_t> override_asked, native_asked;
uint32_t override_takes, native_takes;  // the pc each takes (0: none)

TEST_F(DispatchTest, OverridesAndNativeHooksTakeInterpretedEntriesAndBranchTargets) {
    constexpr uint32_t kEntry = 0x80006000, kTarget = 0x80006100, kV0 = 2;
    // The two lists hold the pcs asked about, in order. They also show that the override goes
    // first: when it takes kTarget, the native hook has seen only kEntry, and when it takes the
    // entry of a block run directly, the native hook is not asked at all.
    struct Case {
        const char* name;
        bool through_dispatcher;
        uint32_t override_takes, native_takes;
        std::vector<uint32_t> override_asked, native_asked;
        bool target_ran;
    } const cases[] = {
        // The dispatcher asked the entry's override: the block does not ask it again.
        {"nothing takes", true, 0, 0, {kEntry, kTarget}, {kEntry, kTarget}, true},
        {"a native hook takes the entry", true, 0, kEntry, {kEntry}, {kEntry}, false},
        {"an override takes the target", true, kTarget, 0, {kEntry, kTarget}, {kEntry}, false},
        {"a native hook takes the target", true, 0, kTarget, {kEntry, kTarget}, {kEntry, kTarget}, false},
        {"an entry not from the dispatcher asks its override", false, kEntry, 0, {kEntry}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_machine();
        // The branch offset counts words from the delay slot: 0x80006004 + 0x3F * 4 = 0x80006100.
        // The delay slot itself is zero, a nop.
        mem_write32(kEntry, 0x1000003F);  // beq zero, zero, kTarget
        mem_write32(kTarget, 0x24020007);  // li v0, 7
        plant_return(kTarget + 4);
        // Takes a physical address. The 0x200 bytes from 0x6000 cover the entry as well as the
        // target at 0x6100.
        mem_mark_pages_dirty(kEntry & 0x1FFFFFFF, 0x200);
        override_asked.clear();
        native_asked.clear();
        override_takes = c.override_takes;
        native_takes = c.native_takes;
        // Used both for the dispatcher's hook and for the block's own check, so one list shows the
        // questions of both. It receives a physical address and puts the KSEG0 bit back to compare
        // with kEntry and kTarget. It leaves pc alone: the return to ra is made by the code that
        // asked.
        const auto ask_override = [](cpu_state*, uint32_t phys) {
            override_asked.push_back(phys | 0x80000000u);
            return int32_t(phys == (override_takes & 0x1FFFFFFF));
        };
        dispatch_hooks h{};
        h.mod_bios_override = ask_override;
        dispatch_set_hooks(&h);
        mod_site_checks checks{};
        checks.override_call = ask_override;
        checks.native_hook = [](cpu_state* cpu, uint32_t pc) {
            native_asked.push_back(pc);
            // Unlike the override, a native hook that takes the pc moves it to ra itself.
            if (pc != native_takes) return int32_t(0);
            cpu->pc = cpu->r[31];
            return int32_t(1);
        };
        mod_sites_publish(nullptr, &checks);
        cpu.r[31] = 0;
        cpu.r[kV0] = 0;
        if (c.through_dispatcher) {
            bios_call(&cpu, kEntry);
        } else {
            // Enters the block without the dispatcher, so nobody has asked the entry's override
            // yet and the block must do it. The answer 1 means the pc was handled.
            EXPECT_EQ(interpret_at(&cpu, kEntry, 0), 1);
            EXPECT_EQ(cpu.pc, 0u) << "the override returned to ra";
        }
        mod_sites_publish(nullptr, nullptr);
        EXPECT_EQ(override_asked, c.override_asked);
        EXPECT_EQ(native_asked, c.native_asked);
        // v0 starts at 0 and becomes 7 only if the li at the target was really interpreted.
        EXPECT_EQ(cpu.r[kV0], c.target_ran ? 7u : 0u);
        EXPECT_EQ(dispatch_depth, 0);
    }
}

}  // namespace
