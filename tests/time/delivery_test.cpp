// Interrupt delivery to a fake BIOS backend: the exception entry at the BEV and RAM
// vectors, the EPC rules, holds, nesting, the exits and the restore policy.
#include <algorithm>
#include <functional>

#include "core/bus/mem.h"
#include "core/dispatch/run_loop.h"
#include "core/report/report_sources.h"
#include "core/time/event_ring.h"
#include "time_fixture.h"

namespace time_test {
namespace {

constexpr uint32_t kTarget = 0x80010000;
constexpr uint32_t kSrEnabled = 0x401;  // interrupts on, hardware line enabled

// The hook is entered with just the CPU and a pc, so the log and the script are static rather than
// members of the fixture. An empty script returns at once and leaves pc and SR as the delivery set
// them.
struct FakeBackend {
    static inline std::vector<uint32_t> entered;
    static inline std::function<void(cpu_state*)> script;
    static void enter(cpu_state* cpu, uint32_t pc) {
        entered.push_back(pc);
        if (script) script(cpu);
    }
};

// What a handler ending in RFE and a jump back to EPC leaves behind.
void return_from_exception(cpu_state* cpu) {
    uint32_t& sr = cpu->cop0[COP0_SR];
    // Pops the interrupt-enable stack as RFE does: the low four bits take the values two places up
    // and the rest of SR stays. 0x404 gives 0x400 | 1 = 0x401.
    sr = (sr & ~0xFu) | ((sr >> 2) & 0xF);
    cpu->pc = cpu->cop0[COP0_EPC];
}

// The handler acknowledges every pending line.
void acknowledge() { irq_acknowledge(0); }

void write_vector(uint32_t w0, uint32_t w1) {
    // The exception vector in RAM; the delivery inspects these two words to find the handler.
    mem_write32(0x80000080, w0);
    mem_write32(0x80000084, w1);
}

class DeliveryTest : public TimeTest {
protected:
    Guest g;
    slice_hooks hooks{};

    void SetUp() override {
        TimeTest::SetUp();
        irq_set_cause_pointer(&g.cpu.cop0[COP0_CAUSE]);
        slice_set_context(&g.cpu);
        // The log and script are static and would otherwise carry over from the previous test.
        FakeBackend::entered.clear();
        FakeBackend::script = [](cpu_state* cpu) { return_from_exception(cpu); };
        hooks.backend_enter = FakeBackend::enter;
        slice_set_hooks(&hooks);
        // The pair forms 0x80010000 + 0x2340, so handlers are entered at 0x80012340 unless a test
        // writes another vector.
        write_vector(0x3C1A8001, 0x275A2340);  // lui k0,0x8001; addiu k0,k0,0x2340
        g.cpu.cop0[COP0_SR] = kSrEnabled;
        // VBLANK alone is enabled; a test that uses another line has to write the mask again.
        irq_write_mask(1u << IRQ_VBLANK, 0xFFFF, 16);
        sched_add_cycles(1);
    }
    void TearDown() override {
        FakeBackend::script = nullptr;
        TimeTest::TearDown();
    }
    void raise_vblank_line() { irq_raise(IRQ_VBLANK, 0); }
};

struct VectorCase {
    const char* name;
    // OR-ed into SR. Bit 22 is BEV, which sends the exception to 0xBFC00180, leaves the RAM vector
    // unused and loads no register.
    uint32_t sr_extra;
    uint32_t w0, w1;
    // ADDIU sign-extends its low half: 0x80020000 with 0x8000 gives 0x80018000. ORI does not:
    // 0x80010000 with 0x8000 also gives 0x80018000, by plain OR.
    uint32_t handler;
    int reg;  // register loaded with the handler address, -1 for none
};

class VectorTest : public DeliveryTest, public ::testing::WithParamInterface<VectorCase> {};

TEST_P(VectorTest, HandlerAddressComesFromTheVectorOrBev) {
    const VectorCase& c = GetParam();
    write_vector(c.w0, c.w1);
    g.cpu.cop0[COP0_SR] |= c.sr_extra;
    // A pattern in every slot, r0 included, makes a stray register write by the delivery visible.
    for (uint32_t& r : g.cpu.r) r = 0x5A5A5A5A;
    static uint32_t regs_in_handler[32];
    FakeBackend::script = [](cpu_state* cpu) {
        std::copy(cpu->r, cpu->r + 32, regs_in_handler);
        return_from_exception(cpu);
    };
    raise_vblank_line();
    sched_checkpoint(&g.cpu, kTarget);
    ASSERT_EQ(FakeBackend::entered, std::vector<uint32_t>{c.handler});
    for (int i = 0; i < 32; ++i) {
        // When the two vector words are decoded instead of run, the handler must still find its
        // address in the register LUI would have loaded. Everything else has to arrive untouched.
        EXPECT_EQ(regs_in_handler[i], i == c.reg ? c.handler : 0x5A5A5A5Au) << "register " << i;
    }
}

// A vector other than LUI r followed by ADDIU or ORI of r into r is entered at 0x80000080,
// where its stub runs as guest code.
INSTANTIATE_TEST_SUITE_P(
    Vectors, VectorTest,
    ::testing::Values(
        VectorCase{"lui_addiu", 0, 0x3C1A8001, 0x275A2340, 0x80012340, 26},
        VectorCase{"addiu_negative_low_half", 0, 0x3C1B8002, 0x277B8000, 0x80018000, 27},
        VectorCase{"ori_zero_extends", 0, 0x3C1A8001, 0x375A8000, 0x80018000, 26},
        VectorCase{"lui_then_other_word", 0, 0x3C088003, 0x00000010, 0x80000080, -1},
        VectorCase{"addiu_from_zero_then_jr", 0, 0x241A0C80, 0x03400008, 0x80000080, -1},
        VectorCase{"j_to_the_handler", 0, 0x08000320, 0x00000000, 0x80000080, -1},
        VectorCase{"addiu_into_another_register", 0, 0x3C1A8001, 0x275B2340, 0x80000080, -1},
        VectorCase{"addiu_from_another_register", 0, 0x3C1A8001, 0x277A2340, 0x80000080, -1},
        VectorCase{"lui_of_r0", 0, 0x3C008001, 0x24002340, 0x80000080, -1},
        VectorCase{"bev", 1u << 22, 0x3C1A8001, 0x275A2340, 0xBFC00180, -1},
        VectorCase{"bev_without_vector", 1u << 22, 0, 0, 0xBFC00180, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeliveryTest, ExceptionEntryPushesSrAndSetsCauseAndEpc) {
    static uint32_t sr_in, cause_in, epc_in;
    static int32_t in_handler, depth;
    // Exception code 9 in bits 2 to 6. An interrupt has code 0, so entry must clear the old bits
    // and not OR into them.
    g.cpu.cop0[COP0_CAUSE] = 0x24;  // a stale exception code
    g.cpu.r[2] = 0x1111;
    FakeBackend::script = [](cpu_state* cpu) {
        sr_in = cpu->cop0[COP0_SR];
        cause_in = cpu->cop0[COP0_CAUSE];
        epc_in = cpu->cop0[COP0_EPC];
        in_handler = irq_in_handler();
        depth = irq_delivery_depth();
        cpu->r[2] = 0x2222;
        return_from_exception(cpu);
    };
    raise_vblank_line();
    sched_checkpoint(&g.cpu, kTarget);
    // Entry shifts the enable stack up two places: 0x401 becomes 0x404, with bit 0 clear, so
    // interrupts are off inside the handler.
    EXPECT_EQ(sr_in, 0x404u);
    EXPECT_EQ(cause_in & 0x7C, 0u);
    EXPECT_TRUE(cause_in & 0x400) << "hardware interrupt pending in CAUSE";
    EXPECT_EQ(epc_in, kTarget);
    EXPECT_EQ(in_handler, 1);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(g.cpu.cop0[COP0_SR], kSrEnabled);
    EXPECT_EQ(irq_in_handler(), 0);
    EXPECT_EQ(g.cpu.r[2], 0x1111u) << "returned to EPC: registers restored";
    EXPECT_EQ(irq_handler_entries(), 1u);
    const irq_ring_record* rec = irq_ring_newest();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->epc, kTarget);
    EXPECT_EQ(rec->vblank_pending, 1u);
    // The ring record keeps both values of r2: the one the handler left and the one saved at
    // entry, which the restore put back.
    EXPECT_EQ(rec->r2_exit, 0x2222u);
    EXPECT_EQ(rec->r2_saved, 0x1111u);
}

TEST_F(DeliveryTest, SrIsPoppedWhenTheHandlerDidNotReturnItself) {
    // Returns to EPC without the RFE step, so SR is still 0x404 when the handler ends and the
    // delivery has to pop it. It must not pop after a handler that did so itself: a second pop of
    // 0x401 would give 0x400 and leave interrupts off.
    FakeBackend::script = [](cpu_state* cpu) { cpu->pc = cpu->cop0[COP0_EPC]; };
    raise_vblank_line();
    sched_checkpoint(&g.cpu, kTarget);
    EXPECT_EQ(g.cpu.cop0[COP0_SR], kSrEnabled);
}

struct EpcCase {
    const char* name;
    uint32_t target;
    // Zero means no forced slice; another value is set as a forced slice of kind 1.
    uint32_t forced;
    int32_t resume_allowed;
    // The CPU's own pc at the time of the checkpoint, considered only when the slice has no pc and
    // the hook permits resuming there.
    uint32_t context_pc;
    uint32_t epc;
};

class EpcTest : public DeliveryTest, public ::testing::WithParamInterface<EpcCase> {};

TEST_P(EpcTest, EpcIsChosenAndCheckedBeforeEntry) {
    const EpcCase& c = GetParam();
    // The hook lambda captures nothing and reads this static, so the value is copied from the case
    // on each run.
    static int32_t resume;
    resume = c.resume_allowed;
    hooks.resume_at_pc_allowed = [] { return resume; };
    slice_set_hooks(&hooks);
    // A marker in the sentinel word shows afterwards whether the delivery cleared it, which it
    // should do only when EPC is the sentinel.
    mem_write32(SLICE_EXC_SENTINEL, 0xDEADBEEF);
    sched_set_forced_slice(c.forced, c.forced ? 1 : 0);
    g.cpu.pc = c.context_pc;
    g.cpu.r[2] = 0x1111;
    static uint32_t epc_in;
    FakeBackend::script = [](cpu_state* cpu) {
        epc_in = cpu->cop0[COP0_EPC];
        cpu->r[2] = 0x2222;
        return_from_exception(cpu);
        // Ending away from EPC normally keeps the handler's registers. Doing so in every case
        // singles out the sentinel, where the saved registers must return anyway.
        cpu->pc = 0x80055550;  // leaves somewhere else
    };
    raise_vblank_line();
    sched_checkpoint(&g.cpu, c.target);
    ASSERT_EQ(FakeBackend::entered.size(), 1u);
    EXPECT_EQ(epc_in, c.epc);
    EXPECT_EQ(irq_epc_copy(), c.epc);
    uint32_t word;
    ASSERT_TRUE(mem_peek32(SLICE_EXC_SENTINEL, &word));
    if (c.epc == SLICE_EXC_SENTINEL) {
        EXPECT_EQ(word, 0u) << "the sentinel word is cleared";
        EXPECT_EQ(g.cpu.r[2], 0x1111u) << "an unresumable EPC always restores the registers";
        EXPECT_EQ(irq_ring_newest()->exit_kind, 3u);
    } else {
        EXPECT_EQ(word, 0xDEADBEEFu);
        EXPECT_EQ(g.cpu.r[2], 0x2222u) << "left away from EPC: the handler's registers stand";
    }
}

// The forced pc is preferred, then the slice pc, then the context pc if allowed. The choice must
// be word-aligned and in RAM or BIOS, otherwise the sentinel stands in: 0x80010002 fails on
// alignment and 0x1F800000 on region. Permission does not waive the check, as the context pc in
// the scratchpad shows.
INSTANTIATE_TEST_SUITE_P(
    Rules, EpcTest,
    ::testing::Values(EpcCase{"slice_pc_in_ram", kTarget, 0, 0, 0, kTarget},
                      EpcCase{"forced_pc_wins", kTarget, 0x80020000, 0, 0, 0x80020000},
                      EpcCase{"bios_pc_accepted", 0xBFC01000, 0, 0, 0, 0xBFC01000},
                      EpcCase{"no_pc_no_permission", 0, 0, 0, 0x80030000, SLICE_EXC_SENTINEL},
                      EpcCase{"no_pc_resume_at_context_pc", 0, 0, 1, 0x80030000, 0x80030000},
                      EpcCase{"context_pc_outside_ram", 0, 0, 1, 0x1F800010, SLICE_EXC_SENTINEL},
                      EpcCase{"misaligned", 0x80010002, 0, 0, 0, SLICE_EXC_SENTINEL},
                      EpcCase{"scratchpad", 0x1F800000, 0, 0, 0, SLICE_EXC_SENTINEL},
                      EpcCase{"low_ram_pc", 0x80000040, 0, 0, 0, 0x80000040}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeliveryTest, SamePendingInterruptIsHeldFor8192Cycles) {
    FakeBackend::script = [](cpu_state* cpu) { return_from_exception(cpu); };  // no acknowledge
    raise_vblank_line();
    sched_checkpoint(&g.cpu, kTarget);
    ASSERT_EQ(FakeBackend::entered.size(), 1u);
    const uint64_t exit_cycle = sched_now();
    // The line is still pending at exit, so the long hold is counted from the exit and not from
    // the entry.
    EXPECT_EQ(irq_hold_until(), exit_cycle + IRQ_HOLD_SAME_PENDING);
    // One cycle short of the end is still held; one more delivers, so the cycle returned by
    // irq_hold_until() is itself the first free one.
    sched_add_cycles(IRQ_HOLD_SAME_PENDING - 1);
    sched_checkpoint(&g.cpu, kTarget);
    EXPECT_EQ(FakeBackend::entered.size(), 1u);
    EXPECT_EQ(irq_delivery_state(), uint32_t(IRQ_DELIVERY_HELD));
    sched_add_cycles(1);
    sched_checkpoint(&g.cpu, kTarget);
    EXPECT_EQ(FakeBackend::entered.size(), 2u);
}

// Each change of the gate's state goes to the event ring once; each exit adds to the
// totals of the lines pending at its delivery, or to "sw" when none was.
TEST_F(DeliveryTest, GateChangesAreEventsAndExitsAreCountedBySource) {
    FakeBackend::script = [](cpu_state* cpu) {
        sched_add_cycles(40);
        return_from_exception(cpu);
    };
    // Remembering the total first leaves out events that the setup may have written.
    const uint64_t from = event_ring_total();
    raise_vblank_line();
    for (int i = 0; i < 3; ++i) sched_checkpoint(&g.cpu, kTarget);  // delivered, then held twice
    std::vector<uint32_t> gate;
    for (uint64_t n = from; n < event_ring_total(); ++n)
        if (const event_ring_record* r = event_ring_entry(n); r && r->kind == EVENT_IRQ_GATE) gate.push_back(r->aux);
    // Three checkpoints give two events: the third finds the gate still held, and an unchanged
    // state is not written again.
    EXPECT_EQ(gate, (std::vector<uint32_t>{IRQ_DELIVERY_DELIVERING, IRQ_DELIVERY_HELD}));

    irq_acknowledge(0);
    // Waits out the hold left by the first delivery; without this the software interrupt below
    // would be refused.
    sched_add_cycles(IRQ_HOLD_SAME_PENDING);
    // Bit 8 in SR enables the software interrupt and bit 8 in CAUSE requests it. With VBLANK
    // acknowledged no hardware line is pending, so this delivery is counted in the last slot.
    g.cpu.cop0[COP0_SR] |= 0x100;     // software interrupt 0 enabled
    g.cpu.cop0[COP0_CAUSE] |= 0x100;  // and requested
    sched_checkpoint(&g.cpu, kTarget);
    ASSERT_EQ(FakeBackend::entered.size(), 2u);
    irq_exit_totals x{};
    irq_exit_stats(&x);
    EXPECT_EQ(x.deliveries, 2u);
    EXPECT_EQ(x.exits, 2u);
    EXPECT_EQ(x.count[IRQ_VBLANK], 1u);
    EXPECT_EQ(x.count[IRQ_EXIT_SOURCES - 1], 1u) << "no enabled line pending: sw";
    EXPECT_GE(x.line_cycles[IRQ_VBLANK], 40u);
    // Just two sources were delivered, so their cycles must add up to the total; an exit counted
    // under two sources or none would break the sum.
    EXPECT_EQ(x.cycles, x.line_cycles[IRQ_VBLANK] + x.line_cycles[IRQ_EXIT_SOURCES - 1]);
}

TEST_F(DeliveryTest, AcknowledgedInterruptHoldsOnly128Cycles) {
    FakeBackend::script = [](cpu_state* cpu) {
        acknowledge();
        return_from_exception(cpu);
    };
    raise_vblank_line();
    sched_checkpoint(&g.cpu, kTarget);
    // The handler adds no cycles and nothing runs after it, so the clock still shows the exit
    // cycle. Acknowledging the line is what shortens the hold.
    EXPECT_EQ(irq_hold_until(), sched_now() + IRQ_HOLD_SHORT);
    // The line is up again during the hold, so the refusal below comes from the hold and not from
    // a lack of pending work.
    raise_vblank_line();
    sched_add_cycles(IRQ_HOLD_SHORT - 1);
    sched_checkpoint(&g.cpu, kTarget);
    EXPECT_EQ(FakeBackend::entered.size(), 1u);
    sched_add_cycles(1);
    sched_checkpoint(&g.cpu, kTarget);
    EXPECT_EQ(FakeBackend::entered.size(), 2u);
}

TEST_F(DeliveryTest, SerialInterruptServedLeavesNoHold) {
    // SIO is masked by the fixture's setup, so the mask is widened before the line is raised.
    irq_write_mask((1u << IRQ_VBLANK) | (1u << IRQ_SIO), 0xFFFF, 16);
    FakeBackend::script = [](cpu_state* cpu) {
        acknowledge();
        return_from_exception(cpu);
    };
    irq_raise(IRQ_SIO, 0);
    sched_checkpoint(&g.cpu, kTarget);
    ASSERT_EQ(FakeBackend::entered.size(), 1u);
    // Zero means no hold at all: the second SIO interrupt is delivered without a single cycle
    // added in between.
    EXPECT_EQ(irq_hold_until(), 0u);
    irq_raise(IRQ_SIO, 0);
    sched_checkpoint(&g.cpu, kTarget);
    EXPECT_EQ(FakeBackend::entered.size(), 2u);
}

TEST_F(DeliveryTest, InterruptWithSrDisabledIsNotDeliveredButServicesStillRun) {
    static int services;
    services = 0;
    hooks.debug_service = [](cpu_state*, uint32_t) { ++services; };
    slice_set_hooks(&hooks);
    g.cpu.cop0[COP0_SR] = 0x400;  // interrupt enable bit clear
    raise_vblank_line();
    // Exactly 16384 slices, with the pc alternating between kTarget and kTarget + 4. The pending
    // but disabled interrupt must neither enter the handler nor stop the periodic services.
    for (int i = 0; i < 16384; ++i) sched_checkpoint(&g.cpu, kTarget + 4 * (i & 1));
    EXPECT_TRUE(FakeBackend::entered.empty());
    EXPECT_EQ(services, 1) << "only the 16384th slice runs the safe-point services";
    EXPECT_EQ(sched_slice_counter(), 16384u);
}

TEST_F(DeliveryTest, NothingPendingRunsServicesOnlyPeriodicallyOrForAPendingSave) {
    static int services, saves;
    static int32_t save_wanted;
    services = saves = 0;
    save_wanted = 0;
    hooks.debug_service = [](cpu_state*, uint32_t) { ++services; };
    hooks.savestate_service = [](cpu_state*, uint32_t pc) {
        EXPECT_EQ(pc, kTarget);
        ++saves;
        // Clearing the request inside the service is what makes it a single save; save_pending
        // would otherwise keep answering yes.
        save_wanted = 0;
    };
    hooks.save_pending = [] { return save_wanted; };
    slice_set_hooks(&hooks);
    // 100 slices stay far below the 16384 at which the periodic services run, so none is expected.
    for (int i = 0; i < 100; ++i) sched_checkpoint(&g.cpu, kTarget);
    EXPECT_EQ(services, 0);
    save_wanted = 1;
    sched_checkpoint(&g.cpu, kTarget);
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(FakeBackend::entered.empty());
}

TEST_F(DeliveryTest, NestedDeliveryStopsAtDepthTwo) {
    static std::vector<int32_t> depths;
    depths.clear();
    FakeBackend::script = [](cpu_state* cpu) {
        depths.push_back(irq_delivery_depth());
        // Entry cleared bit 0; without setting it again the nested checkpoint would do nothing and
        // depth 2 would never be reached.
        cpu->cop0[COP0_SR] |= 1;  // the handler enables interrupts again
        // Depth 1 checkpoints at 0x80012408 and is interrupted by the still pending line. Depth 2
        // checkpoints at 0x80012410 and is refused, so the recursion ends there.
        sched_checkpoint(cpu, 0x80012400 + 8 * uint32_t(depths.size()));
        // Depth is read after the inner checkpoint has returned, so the check applies to the
        // innermost handler, whose request was the refused one.
        if (irq_delivery_depth() == 2) {
            EXPECT_EQ(irq_delivery_state(), uint32_t(IRQ_DELIVERY_BLOCKED_IN_HANDLER));
        }
        return_from_exception(cpu);
    };
    raise_vblank_line();
    sched_checkpoint(&g.cpu, kTarget);
    EXPECT_EQ(depths, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(FakeBackend::entered.size(), 2u);
    EXPECT_EQ(irq_delivery_depth(), 0);
    EXPECT_EQ(irq_in_handler(), 0);
    // The watchdog's sample counts the refused third delivery and sees the hold that
    // follows the handlers' exits, until it runs out.
    watchdog_counters c;
    watchdog_gather(&c);
    EXPECT_EQ(c.exception_reentry_blocks, 1u);
    EXPECT_EQ(c.post_exception_cooldown, 1);
    // The line was never acknowledged, so the long hold applies; one cycle past its length the
    // sample no longer reports a cooldown.
    sched_add_cycles(IRQ_HOLD_SAME_PENDING + 1);
    watchdog_gather(&c);
    EXPECT_EQ(c.post_exception_cooldown, 0);
}

TEST_F(DeliveryTest, SliceInsideHandlerWithInterruptsOffDoesNothing) {
    static int nested_entries;
    nested_entries = 0;
    FakeBackend::script = [](cpu_state* cpu) {
        // The line is still pending during the nested checkpoint, so a delivery that ignored the
        // cleared enable bit would come through here at depth 2.
        if (irq_delivery_depth() > 1) ++nested_entries;
        sched_checkpoint(cpu, 0x80012400);  // SR bit 0 is clear after the push
        return_from_exception(cpu);
    };
    raise_vblank_line();
    sched_checkpoint(&g.cpu, kTarget);
    EXPECT_EQ(nested_entries, 0);
    EXPECT_EQ(sched_slice_nesting(), 0);
}

TEST_F(DeliveryTest, LeaveHandlerJumpsOutOfTheHandlersFrames) {
    static bool after_leave;
    after_leave = false;
    FakeBackend::script = [](cpu_state* cpu) {
        return_from_exception(cpu);
        // Does not return to the script: control goes straight back to the delivery, and the flag
        // on the next line has to stay false.
        irq_leave_handler();
        after_leave = true;
    };
    raise_vblank_line();
    sched_checkpoint(&g.cpu, kTarget);
    EXPECT_FALSE(after_leave);
    EXPECT_EQ(irq_in_handler(), 0);
    // The script popped SR before leaving, so this also shows that the forced exit does not pop it
    // again.
    EXPECT_EQ(g.cpu.cop0[COP0_SR], kSrEnabled);
}

TEST_F(DeliveryTest, UnwindContinuesTheHandlerAtTheContextPc) {
    FakeBackend::script = [](cpu_state* cpu) {
        // The script runs twice within one delivery. The log tells the passes apart: its size is 1
        // on the first pass and 2 after the unwind has entered the backend again.
        if (FakeBackend::entered.size() == 1) {
            cpu->pc = 0x80012500;
            // A depth left by the abandoned frames; the second pass expects 0, because the unwind
            // has to reset it along with dropping those frames.
            dispatch_depth = 3;
            irq_unwind_forced_exit();
            ADD_FAILURE() << "unwind returned";
        }
        EXPECT_EQ(dispatch_depth, 0);
        return_from_exception(cpu);
    };
    raise_vblank_line();
    sched_checkpoint(&g.cpu, kTarget);
    EXPECT_EQ(FakeBackend::entered, (std::vector<uint32_t>{0x80012340, 0x80012500}));
    // Two backend entries, but one delivery with one unwind in its ring record.
    EXPECT_EQ(irq_ring_newest()->unwinds, 1u);
}

TEST_F(DeliveryTest, MarkedExitLeavesAtTheNextDispatchCheck) {
    static bool after_check;
    after_check = false;
    g.cpu.r[3] = 0x3333;
    FakeBackend::script = [](cpu_state* cpu) {
        // Sets exit kind 1 and leaves at once nowhere: the exit happens at a later
        // irq_check_marked_exit() whose pc is not the sentinel.
        irq_mark_forced_exit();
        EXPECT_EQ(irq_exit_kind(), 1);
        cpu->pc = SLICE_EXC_SENTINEL;
        irq_check_marked_exit(cpu);  // at the sentinel: not here
        return_from_exception(cpu);
        cpu->r[3] = 0x4444;
        irq_check_marked_exit(cpu);
        after_check = true;
    };
    raise_vblank_line();
    sched_checkpoint(&g.cpu, kTarget);
    EXPECT_FALSE(after_check);
    EXPECT_EQ(irq_ring_newest()->exit_kind, 1u);
    EXPECT_EQ(g.cpu.r[3], 0x3333u) << "returned to EPC with kind 1: restored";
    // Kind and mark must be cleared once the delivery is over, or the next handler would be taken
    // for one that is being forced out.
    EXPECT_EQ(irq_exit_kind(), 0);
    EXPECT_EQ(irq_exit_mark(), 0);
}

// Every exit that leaves a handler with a status tells the overlay shadow run, once,
// with the handler entries so far; a handler that simply returns tells it nothing.
TEST_F(DeliveryTest, LeavingWithAStatusFlushesTheShadowRunOnce) {
    static std::vector<uint64_t> flushes;
    // The cases must keep this order. The expected number is the running count of handler entries,
    // so the first three expect 1, 2 and 3. The unwind case enters the backend twice but still
    // counts as one entry and one flush.
    const struct {
        const char* name;
        void (*script)(cpu_state*);
        std::vector<uint64_t> expected;
    } cases[] = {
        {"leave", [](cpu_state* cpu) { return_from_exception(cpu), irq_leave_handler(); }, {1}},
        {"marked exit",
         [](cpu_state* cpu) {
             irq_mark_forced_exit();
             return_from_exception(cpu);
             irq_check_marked_exit(cpu);
         },
         {2}},
        {"unwind then return",
         [](cpu_state* cpu) {
             if (FakeBackend::entered.size() == 1) {
                 cpu->pc = 0x80012500;
                 irq_unwind_forced_exit();
             }
             return_from_exception(cpu);
         },
         {3}},
        {"plain return", [](cpu_state* cpu) { return_from_exception(cpu); }, {}},
    };
    hooks.shadow_flush = [](uint64_t entries) { flushes.push_back(entries); };
    slice_set_hooks(&hooks);
    for (const auto& c : cases) {
        flushes.clear();
        // The unwind script looks at the size of the log to find its first pass, so each case has
        // to start with an empty one.
        FakeBackend::entered.clear();
        FakeBackend::script = c.script;
        raise_vblank_line();
        sched_add_cycles(20000);  // past any hold the previous case left
        sched_checkpoint(&g.cpu, kTarget);
        EXPECT_EQ(flushes, c.expected) << c.name;
        // Acknowledges whatever the script left pending, so the next case begins with a fresh
        // line.
        irq_acknowledge(0);
    }
}

TEST_F(DeliveryTest, HandlerLeavingAwayFromEpcKeepsItsRegistersInModeOne) {
    FakeBackend::script = [](cpu_state* cpu) {
        return_from_exception(cpu);
        // The pc no longer equals EPC, so the delivery takes the new stack pointer and pc as the
        // state to go on with. Restoring the saved registers here would mix one thread's stack
        // with another's code.
        cpu->pc = 0x80040000;  // resumed another thread
        cpu->r[29] = 0x801FFF00;
    };
    g.cpu.r[29] = 0x801FFFF0;
    raise_vblank_line();
    sched_checkpoint(&g.cpu, kTarget);
    EXPECT_EQ(g.cpu.r[29], 0x801FFF00u);
    EXPECT_EQ(g.cpu.pc, 0x80040000u);
    EXPECT_EQ(irq_ring_newest()->restored, 0u);
}

TEST_F(DeliveryTest, WouldDeliverAnswersForPendingEnabledInterrupts) {
    EXPECT_EQ(irq_would_deliver(), 0);
    raise_vblank_line();
    EXPECT_EQ(irq_would_deliver(), 1);
    // The line is still pending and unmasked; clearing SR's enable bit alone turns the answer to
    // no.
    g.cpu.cop0[COP0_SR] = 0x400;
    EXPECT_EQ(irq_would_deliver(), 0);
    g.cpu.cop0[COP0_SR] = kSrEnabled;
    sched_defer_switch(1, 2);
    EXPECT_EQ(irq_would_deliver(), 1);
}

// Each answer is counted under its own reason: a hold after an exit apart from a refusal
// inside a handler, which the event ring gives as one.
TEST_F(DeliveryTest, WouldDeliverCountsEachAnswerByItsReason) {
    const auto counts = [] {
        irq_check_counts c;
        irq_check_counters(&c);
        // The order fixes the indexes used below: 0 deferred switch, 1 delivery, 2 nothing
        // pending, 3 SR off, 4 hold, 5 nested.
        return std::vector<uint64_t>{c.need_defer,  c.need_delivery, c.skip_none,
                                     c.skip_sr,     c.skip_cooldown, c.skip_nested};
    };
    EXPECT_EQ(counts(), (std::vector<uint64_t>{0, 0, 0, 0, 0, 0}));
    irq_would_deliver();  // nothing pending
    raise_vblank_line();
    irq_would_deliver();  // delivers
    g.cpu.cop0[COP0_SR] = 0x400;
    irq_would_deliver();  // SR's enable off
    g.cpu.cop0[COP0_SR] = kSrEnabled;
    static uint64_t nested_inside;
    FakeBackend::script = [](cpu_state* cpu) {
        irq_mark_forced_exit();
        // Turns interrupts back on, so the refusal is counted as nested and not under SR.
        cpu->cop0[COP0_SR] |= 1;
        const uint64_t before = [] {
            irq_check_counts c;
            irq_check_counters(&c);
            return c.skip_nested;
        }();
        irq_would_deliver();  // inside the handler with an exit marked
        irq_check_counts c;
        irq_check_counters(&c);
        // Stores the difference, so the figure covers this one question and not what was counted
        // before it.
        nested_inside = c.skip_nested - before;
        return_from_exception(cpu);
    };
    sched_checkpoint(&g.cpu, kTarget);  // the delivery; the line stays pending: a hold follows
    ASSERT_EQ(FakeBackend::entered.size(), 1u);
    EXPECT_EQ(nested_inside, 1u);
    // Taken after the delivery, since the checkpoint may count answers of its own. The comparison
    // that follows then allows a change in the hold counter and in no other.
    const std::vector<uint64_t> after_delivery = counts();
    irq_would_deliver();  // held
    std::vector<uint64_t> held = after_delivery;
    ++held[4];
    EXPECT_EQ(counts(), held);
    sched_defer_switch(1, 2);
    irq_would_deliver();
    EXPECT_EQ(counts()[0], 1u) << "a deferred switch";
    EXPECT_EQ(counts()[2], 1u);
    EXPECT_EQ(counts()[3], 1u);
    EXPECT_EQ(counts()[5], 1u);
}

// Kernel tables for the thread-switch cases: PCB at 0x100 (pointer at 0x108).
constexpr uint32_t kPcb = 0x80000100, kTcbA = 0x80002000, kTcbB = 0x800020C0;

// Sets up just enough kernel state for a thread switch: the pointer at 0x108 leads to the PCB,
// whose first word names the current TCB. The handler script changes that word from A to B. The
// hooks only record: escape_to_switch returns to its caller here, so the test can look at the
// state afterwards.
class ThreadSwitchTest : public DeliveryTest {
protected:
    static inline std::vector<uint32_t> escapes, saved_at;
    void SetUp() override {
        DeliveryTest::SetUp();
        escapes.clear();
        saved_at.clear();
        mem_write32(0x108, kPcb);
        mem_write32(kPcb, kTcbA);
        mem_write32(kTcbA, 0x4000);
        mem_write32(kTcbB, 0x4000);
        hooks.hle_scheduler_enabled = [] { return 1; };
        hooks.escape_to_switch = [](uint32_t tcb) { escapes.push_back(tcb); };
        hooks.save_context_to_tcb = [](cpu_state*, uint32_t tcb, uint32_t pc) {
            // Each save adds two entries, the TCB and then the pc, so one save is compared as a
            // pair.
            saved_at.push_back(tcb);
            saved_at.push_back(pc);
        };
        slice_set_hooks(&hooks);
        FakeBackend::script = [](cpu_state* cpu) {
            cpu->write32(kPcb, kTcbB);  // the handler switched the kernel's thread
            return_from_exception(cpu);
        };
    }
};

TEST_F(ThreadSwitchTest, SwitchMadeByTheHandlerEscapesAtOnce) {
    raise_vblank_line();
    sched_checkpoint(&g.cpu, kTarget);
    // With no dispatcher loop active the switch is carried out within the same checkpoint and
    // nothing is left for the next slice.
    EXPECT_EQ(escapes, std::vector<uint32_t>{kTcbB});
    EXPECT_EQ(sched_switch_deferred(), 0);
}

TEST_F(ThreadSwitchTest, SwitchInsideADispatcherLoopIsDeferredToTheNextSlice) {
    // A non-zero depth marks a dispatcher loop in progress, which is what makes the delivery put
    // off the switch.
    dispatch_depth = 1;
    g.cpu.r[4] = 0x4444;
    FakeBackend::script = [](cpu_state* cpu) {
        cpu->write32(kPcb, kTcbB);
        cpu->r[4] = 0;
        acknowledge();
        return_from_exception(cpu);
        cpu->pc = 0x80077770;
    };
    raise_vblank_line();
    sched_checkpoint(&g.cpu, kTarget);
    EXPECT_TRUE(escapes.empty());
    EXPECT_EQ(sched_switch_deferred(), 1);
    // Deferring undoes the handler's visible effects: pc returns to the slice pc instead of
    // 0x80077770, r4 is restored and the kernel's current thread is A again. The interrupted
    // thread can then run on until the switch is possible.
    EXPECT_EQ(g.cpu.pc, kTarget);
    EXPECT_EQ(g.cpu.r[4], 0x4444u);
    EXPECT_EQ(hle_current_tcb(&g.cpu), kTcbA);
    dispatch_depth = 0;
    sched_checkpoint(&g.cpu, kTarget + 0x40);
    // The deferred switch saves thread A at the pc of the slice that carries it out, kTarget +
    // 0x40, not at the pc where the interrupt came. A would otherwise repeat the code it ran in
    // between.
    EXPECT_EQ(saved_at, (std::vector<uint32_t>{kTcbA, kTarget + 0x40}));
    EXPECT_EQ(escapes, std::vector<uint32_t>{kTcbB});
    EXPECT_EQ(hle_current_tcb(&g.cpu), kTcbB);
    EXPECT_EQ(sched_switch_deferred(), 0);
}

TEST_F(DeliveryTest, SavestatePointsAreRestrictedDuringForcedSlices) {
    EXPECT_EQ(savestate_point_allowed(0x80010000), 1);
    sched_set_forced_slice(0x80010000, 5);
    EXPECT_EQ(savestate_point_allowed(0x80010000), 0) << "kind 5 is not a save point";
    // A forced slice of kind 2 permits saving, but only at its own pc: 0xA0010000 matches once the
    // segment bits are dropped, while 0x80010004 is refused.
    sched_set_forced_slice(0x80010000, 2);
    EXPECT_EQ(savestate_point_allowed(0x80010000), 1);
    EXPECT_EQ(savestate_point_allowed(0xA0010000), 1) << "segments do not matter";
    EXPECT_EQ(savestate_point_allowed(0x80010004), 0);
    dispatch_depth = 2;
    // Same pc and kind as the allowed case; the dispatch depth alone refuses it.
    EXPECT_EQ(savestate_point_allowed(0x80010000), 0);
}

TEST_F(DeliveryTest, VblankWaitsWhileTheHandlerRuns) {
    static uint64_t vblanks_in_handler;
    FakeBackend::script = [](cpu_state* cpu) {
        // Goes 10 cycles past the VBLANK and then flushes, so the event is due while the handler
        // is still active and must be held back.
        sched_add_cycles(timers_cycles_to_vblank() + 10);
        sched_flush_before_io();
        vblanks_in_handler = vblank_count();
        return_from_exception(cpu);
    };
    // Only the timer line is unmasked, so the late VBLANK cannot start a delivery of its own and
    // disturb the count.
    irq_write_mask(1u << IRQ_TIMER0, 0xFFFF, 16);
    irq_raise(IRQ_TIMER0, 0);
    sched_checkpoint(&g.cpu, kTarget);
    EXPECT_EQ(vblanks_in_handler, 0u);
    sched_add_cycles(1);
    sched_flush_before_io();
    // The VBLANK held back during the handler is not lost: the first flush after the exit runs it,
    // once.
    EXPECT_EQ(vblank_count(), 1u);
}

// The kernel's current thread stays the same through the handler.
class SameThreadTest : public DeliveryTest {
protected:
    void SetUp() override {
        DeliveryTest::SetUp();
        mem_write32(0x108, kPcb);
        mem_write32(kPcb, kTcbA);
        mem_write32(kTcbA, 0x4000);
        // Known values in r26 (k0) and r2 let each test see which registers the exit restored.
        g.cpu.r[26] = 0xAAAA;
        g.cpu.r[2] = 0x1111;
    }
};

TEST_F(SameThreadTest, ForcedExitBackAtEpcKeepsTheHandlersK0) {
    FakeBackend::script = [](cpu_state* cpu) {
        cpu->r[2] = 0x2222;
        irq_mark_forced_exit();
        return_from_exception(cpu);
        cpu->r[26] = 0xBBBB;  // k0 as the handler's exit path left it
        // Leaves with kind 1 at EPC. The restore puts r2 back but lets k0 through as the handler
        // left it, unlike the plain return in the next test.
        irq_check_marked_exit(cpu);
    };
    raise_vblank_line();
    sched_checkpoint(&g.cpu, kTarget);
    EXPECT_EQ(g.cpu.r[2], 0x1111u);
    EXPECT_EQ(g.cpu.r[26], 0xBBBBu);
}

TEST_F(SameThreadTest, PlainReturnRestoresK0Too) {
    FakeBackend::script = [](cpu_state* cpu) {
        return_from_exception(cpu);
        cpu->r[26] = 0xBBBB;
    };
    raise_vblank_line();
    sched_checkpoint(&g.cpu, kTarget);
    EXPECT_EQ(g.cpu.r[26], 0xAAAAu);
}

TEST_F(SameThreadTest, SelfCheckModeRestoresOnlyAfterAnExit) {
    hooks.selfcheck_running = [] { return 1; };
    slice_set_hooks(&hooks);
    FakeBackend::script = [](cpu_state* cpu) {
        cpu->r[2] = 0x2222;
        return_from_exception(cpu);
    };
    raise_vblank_line();
    sched_checkpoint(&g.cpu, kTarget);
    // Outside self-check mode this same return to EPC would restore r2.
    EXPECT_EQ(g.cpu.r[2], 0x2222u) << "a plain return (kind 0) keeps the handler's registers";
    acknowledge();
    // The first delivery left its line pending and so a long hold; without waiting it out the
    // second interrupt would not be delivered.
    sched_add_cycles(IRQ_HOLD_SAME_PENDING);
    FakeBackend::script = [](cpu_state* cpu) {
        cpu->r[2] = 0x3333;
        return_from_exception(cpu);
        irq_set_exit_kind(2);
        irq_leave_handler();
    };
    // r2 still holds 0x2222 from the first half, so it is set again to give the restore a
    // recognisable value.
    g.cpu.r[2] = 0x1111;
    raise_vblank_line();
    sched_checkpoint(&g.cpu, kTarget);
    EXPECT_EQ(g.cpu.r[2], 0x1111u) << "kind 2 on the same thread restores";
}

TEST_F(SameThreadTest, ExitAtTheSentinelResumesAtTheSlicePcWhenAllowed) {
    static int32_t resume;
    hooks.resume_at_pc_allowed = [] { return resume; };
    slice_set_hooks(&hooks);
    FakeBackend::script = [](cpu_state* cpu) {
        cpu->r[2] = 0x2222;
        irq_mark_forced_exit();
        return_from_exception(cpu);  // back at the sentinel
        irq_set_exit_kind(1);
        irq_leave_handler();
    };
    // Both answers run in one test, so each round acknowledges the line and waits out the hold of
    // the round before.
    for (const int32_t allowed : {1, 0}) {
        resume = allowed;
        acknowledge();
        sched_add_cycles(IRQ_HOLD_SAME_PENDING);
        raise_vblank_line();
        sched_checkpoint(&g.cpu, 0x80010002);  // misaligned: EPC becomes the sentinel
        ASSERT_EQ(irq_epc_copy(), SLICE_EXC_SENTINEL);
        // With permission the CPU goes on at the slice pc, even though that pc was refused as an
        // EPC for its alignment. Without it the pc becomes 0. The registers are restored and the
        // record says returned in both rounds.
        EXPECT_EQ(g.cpu.pc, allowed ? 0x80010002u : 0u);
        EXPECT_EQ(g.cpu.r[2], 0x1111u);
        EXPECT_EQ(irq_ring_newest()->returned, 1u);
    }
}

}  // namespace
}  // namespace time_test
