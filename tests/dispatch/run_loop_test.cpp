// sched_run: completion, exit requests and restarts unwinding to it, and guest thread
// switches in both modes against TCB words seeded in RAM.
#include <string>
#include <vector>

#include "core/bus/datashard.h"
#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/dispatch/parity_trace.h"
#include "core/dispatch/run_loop.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"
#include "platform/fiber.h"
#include "test_module.h"

using namespace dispatch_test;

namespace {

TEST_F(DispatchTest, RunCompletesWhenTheTopLevelDispatchReturns) {
    cpu.pc = kCaller;
    // A return address of 0 makes the outermost guest return land at pc 0, which ends the run.
    cpu.r[31] = 0;
    sched_run(&cpu);
    EXPECT_EQ(trace(), "CLc");
    EXPECT_EQ(sched_run_state(), uint32_t(SCHED_COMPLETED));
    EXPECT_EQ(sched_exit_requested(), 0);
}

TEST_F(DispatchTest, ExitRequestUnwindsToTheRunLoopAtOnce) {
    sched_request_exit();  // outside the loop: only the flag
    EXPECT_EQ(sched_exit_requested(), 1);
    sched_clear_exit_request();
    // Set to a nonzero value so that the check for 0 below proves that the unwind cleared it.
    sched_state.deferred = 3;
    cpu.pc = kExiter;
    sched_run(&cpu);
    EXPECT_EQ(trace(), "E");  // nothing after the request ran
    EXPECT_EQ(sched_exit_requested(), 1);
    EXPECT_EQ(sched_run_state(), uint32_t(SCHED_EXIT));
    // The unwind skips the normal returns of the dispatch calls, so the depth has to be put back
    // separately.
    EXPECT_EQ(dispatch_depth, 0);
    EXPECT_EQ(sched_state.deferred, 0u);
}

TEST_F(DispatchTest, RestartUnwindsAndRunsFromTheRestartPc) {
    restart_to = kRestartTarget;
    cpu.pc = kRestarter;
    sched_run(&cpu);
    EXPECT_EQ(trace(), "RP");
    // The flag outlives the run and stays set until it is cleared explicitly.
    EXPECT_EQ(sched_restarted_by_load(), 1);
    sched_clear_restart_flag();
    EXPECT_EQ(sched_restarted_by_load(), 0);
    EXPECT_EQ(sched_run_state(), uint32_t(SCHED_COMPLETED));
}

// Starts each test with two runnable threads, A being the current one. The saved SR words are
// 0x404, which is the running value 0x401 with its mode bits shifted left by two, as on exception
// entry.
class ThreadTest : public DispatchTest {
protected:
    void SetUp() override {
        DispatchTest::SetUp();
        seed_threads(2, kTcbA);
        seed_tcb(kTcbA, TCB_IN_USE, kThreadA, 0x404);
        seed_tcb(kTcbB, TCB_IN_USE, kThreadB, 0x404);
        cpu.cop0[COP0_SR] = 0x401;
    }
    // The ring's operations in order, with the TCB of each.
    static std::vector<uint32_t> ring_ops() {
        // Flattened into op, tcb pairs so that a whole run compares against one list. Op 0 is a
        // save and op 1 a restore.
        std::vector<uint32_t> ops;
        for (uint64_t i = 0; i < tcb_ring_total(); ++i) {
            const tcb_transfer_record* r = tcb_ring_entry(i);
            ops.push_back(r->op);
            ops.push_back(r->tcb);
        }
        return ops;
    }
};

TEST_F(ThreadTest, DeterministicSwitchUnwindsRunsTheTargetAndReturnsToTheCaller) {
    ASSERT_EQ(hle_scheduler_enabled(), 1);
    sched_run(&cpu);
    // There is no "a" here, unlike in fiber mode: the switch unwinds A's host frames, so A goes on
    // from its label and not inside the interrupted call.
    EXPECT_EQ(trace(), "ABr");
    EXPECT_EQ(hle_current_tcb(&cpu), uint32_t(kTcbA));
    EXPECT_EQ(sched_switch_target(), uint32_t(kTcbB));
    EXPECT_EQ(mem_read32(kTcbA + 136), uint32_t(kThreadALabel));  // resumes after the call
    EXPECT_EQ(cpu.r[16], 0xAAAAu);                                 // A's registers came back
    EXPECT_EQ(cpu.r[26], uint32_t(kThreadALabel));                 // k0 holds the resume pc
    // Read in pairs: restore A, save A, restore B, restore A. B is not saved, because its code
    // returned and did not switch away.
    EXPECT_EQ(ring_ops(), (std::vector<uint32_t>{1, kTcbA, 0, kTcbA, 1, kTcbB, 1, kTcbA}));
    EXPECT_EQ(mem_read32(kTcbA + 148), 0x404u);  // SR saved with the mode stack pushed
    EXPECT_EQ(cpu.cop0[COP0_SR], 0x401u);        // and popped again on restore
}

// While the thread-transition trace is armed, the deterministic switch is a "yield"
// record naming the thread switched to, which is already the current one.
TEST_F(ThreadTest, TheThreadTransitionTraceRecordsTheSwitch) {
    parity_trace_configure(0, 0, 136, 0, nullptr, 0);
    // Armed first and then emptied, so the records below come from this run alone.
    parity_trace_arm(1);
    parity_trace_reset();
    sched_run(&cpu);
    // Room for 16 records, cut down to the number actually copied, so no blank entries are
    // examined.
    std::vector<parity_record> records(16);
    records.resize(parity_trace_copy(records.data(), 16));
    // Disarmed and emptied before the checks, so that a failure here does not leave a running
    // trace to later tests.
    parity_trace_arm(0);
    parity_trace_reset();
    std::vector<uint32_t> switches;
    for (const parity_record& r : records)
        if (r.kind == PARITY_YIELD) switches.insert(switches.end(), {r.target, r.cur_tcb});
    EXPECT_EQ(switches, (std::vector<uint32_t>{kTcbB, kTcbB}));
    EXPECT_STREQ(parity_kind_name(PARITY_YIELD), "yield");
}

TEST_F(ThreadTest, FiberModeRunsTheTargetOnItsOwnFiberAndComesBack) {
    // This has to come before anything asks for the mode, because the first answer is cached and
    // later defaults are ignored.
    hle_scheduler_set_default(0);
    ASSERT_EQ(hle_scheduler_enabled(), 0);
    sched_run(&cpu);
    // The extra "a" is A going on inside its own host frame, which was kept on its fiber while B
    // ran.
    EXPECT_EQ(trace(), "ABar");
    EXPECT_EQ(hle_current_tcb(&cpu), uint32_t(kTcbA));
    EXPECT_EQ(cpu.r[16], 0xAAAAu);
    // Converting a thread that is already a fiber returns its main fiber, so equality means that
    // the run loop ended on the main one.
    EXPECT_EQ(psx_fiber_current(), psx_fiber_convert_thread());
    // B's code returned, so its next activation starts a fresh fiber from its TCB.
    seed_tcb(kTcbA, TCB_IN_USE, kThreadA);
    // The trace adds up over both runs, so the expected text is the first run's "ABar" followed by
    // the same again.
    sched_run(&cpu);
    EXPECT_EQ(trace(), "ABarABar");
}

// Thread creation poisons a data-shard recording: the new thread's code reads what the
// stretch never noted.
TEST_F(ThreadTest, AThreadsNewFiberPoisonsADataShardRecording) {
    hle_scheduler_set_default(0);
    datashard_reset();
    // Armed before the run, so that B's new fiber is created while the recording is open.
    datashard_arm_for_test(0x1234);
    sched_run(&cpu);
    EXPECT_EQ(trace(), "ABar");
    char stats[1024];
    datashard_stats(stats, sizeof stats);
    EXPECT_NE(std::string(stats).find("\"poison_thread\":1,"), std::string::npos) << stats;
    // Ends the recording so that it does not carry over into other tests.
    datashard_reset();
}

TEST_F(ThreadTest, ExitRequestedOnAThreadFiberUnwindsOnTheMainFiber) {
    struct Case {
        const char* name;
        int32_t hle;
    } const cases[] = {{"deterministic", 1}, {"fibers", 0}};
    for (const Case& c : cases) {
        // Run again for each case, because the previous run has changed the TCBs and the
        // registers.
        SetUp();
        hle_scheduler_set_default(c.hle);
        b_exits = true;
        sched_run(&cpu);
        EXPECT_EQ(trace(), "AB") << c.name;
        EXPECT_EQ(sched_run_state(), uint32_t(SCHED_EXIT)) << c.name;
        EXPECT_EQ(sched_exit_requested(), 1) << c.name;
        EXPECT_EQ(dispatch_depth, 0) << c.name;
        // In fiber mode the request is made on B's stack, while the run loop's frame lives on the
        // main fiber. The unwind therefore has to switch back first, and the loop must end there.
        if (!c.hle) {
            EXPECT_EQ(psx_fiber_current(), psx_fiber_convert_thread()) << c.name;
        }
    }
}

TEST_F(ThreadTest, FreeThreadIsSavedButNotRestoredOnTheWayBack) {
    hle_scheduler_set_default(0);
    struct Case {
        uint32_t status;
        size_t restores_of_a_after_save;
    } const cases[] = {{TCB_IN_USE, 2}, {TCB_FREE, 1}};
    for (const Case& c : cases) {
        SetUp();
        hle_scheduler_set_default(0);
        seed_tcb(kTcbA, c.status, kThreadA);
        mem_write32(0x114, 2 * 192);
        // With pc 0 the run starts from the pc saved in the current TCB, so A begins through a
        // restore.
        cpu.pc = 0;
        sched_run(&cpu);
        size_t restores = 0;
        bool saved = false;
        for (uint64_t i = 0; i < tcb_ring_total(); ++i) {
            const tcb_transfer_record* r = tcb_ring_entry(i);
            if (r->tcb != kTcbA) continue;
            // Restores before A's first save belong to its start and are not counted. After it an
            // A in use gets two and a free A only one, which is the skipped way back.
            if (r->op == 0) saved = true;
            else if (saved) ++restores;
        }
        EXPECT_TRUE(saved) << std::hex << c.status;
        EXPECT_EQ(restores, c.restores_of_a_after_save) << std::hex << c.status;
    }
}

// The handler changes the current TCB while A is interrupted. Where A was stopped decides whether
// the switch happens at once or waits for the next slice, which shows as the extra "q" in the
// trace.
TEST_F(ThreadTest, SwitchMadeByAnInterruptHandlerUnwindsToTheRunLoop) {
    struct Case {
        const char* name;
        uint32_t target;     // where the interrupted thread was stopped
        const char* trace;
        uint32_t a_resume;   // what A's TCB holds afterwards
    } const cases[] = {
        {"kernel-area stop: switch at once", 0x80005904, "QIB", kIrqThread},
        {"deferred to the next slice", 0x80020000, "QIqB", 0x80020010},
    };
    for (const Case& c : cases) {
        SetUp();
        seed_tcb(kTcbA, TCB_IN_USE, kIrqThread, 0x404);
        // The two words form the handler's address, 0x80000000 + 0x5800 = 0x80005800.
        mem_write32(0x80, 0x3C1A8000);  // lui k0,0x8000
        mem_write32(0x84, 0x275A5800);  // addiu k0,k0,0x5800
        // Vertical blank is the only source let through, so the switch can come from no other
        // interrupt.
        irq_write_mask(1u << IRQ_VBLANK, 0xFFFF, 16);
        checkpoint_target = c.target;
        sched_run(&cpu);
        EXPECT_EQ(trace(), c.trace) << c.name;
        EXPECT_EQ(sched_switch_target(), uint32_t(kTcbB)) << c.name;
        EXPECT_EQ(hle_current_tcb(&cpu), uint32_t(kTcbB)) << c.name;
        // After the switch at once A keeps its seeded resume pc. In the deferred case it holds
        // 0x80020010, 0x10 past the point where it was stopped.
        EXPECT_EQ(mem_read32(kTcbA + 136), c.a_resume) << c.name;
        EXPECT_EQ(dispatch_depth, 0) << c.name;
        // The handler is left by an unwind and not by its own return, so both the depth and this
        // flag have to be put back on the way out.
        EXPECT_EQ(irq_in_handler(), 0) << c.name;
    }
}

// One call made directly, outside the run loop. a0 selects the call and a1 is the TCB to switch
// to. With result 0 the pc is left at 0; with result 1 it holds the address to go on from.
struct SyscallCase {
    const char* name;
    bool hle;
    uint32_t a0, a1;
    uint32_t table_size;
    uint32_t current;
    int32_t result;
    uint32_t pc, sr;
};

TEST_F(ThreadTest, SystemCallsOutsideAThreadSwitch) {
    const SyscallCase cases[] = {
        {"enter critical section", true, 1, 0, 2 * 192, kTcbA, 0, 0, 0x400},
        {"exit critical section", true, 2, 0, 2 * 192, kTcbA, 0, 0, 0x401},
        {"switch to the current thread", true, 3, kTcbA, 2 * 192, kTcbA, 0, 0, 0x401},
        {"switch to the current thread, fibers", false, 3, kTcbA, 2 * 192, kTcbA, 0, 0, 0x401},
        {"table size 0, no current TCB: EPC", true, 3, kTcbB, 0, 0, 1, 0x80004444, 0x401},
        {"target not in use resumes the current", true, 3, kTcbB + 192, 3 * 192, kTcbA, 1, kThreadA, 0x401},
    };
    for (const SyscallCase& c : cases) {
        SetUp();
        hle_scheduler_set_default(c.hle);
        mem_write32(0x114, c.table_size);
        mem_write32(kPcb, c.current);
        // Each start value makes the change visible: leaving a critical section begins with
        // interrupts off, and without a current TCB the mode bits begin pushed, so 0x404 must be
        // popped to 0x401. The other cases begin at 0x401.
        cpu.cop0[COP0_SR] = c.a0 == 2 ? 0x400 : c.current ? 0x401 : 0x404;
        mem_write32(kTcbA + 148, 0x404);
        // Differs from the pc set below, so the case without a current TCB shows that execution
        // goes on from EPC.
        cpu.cop0[COP0_EPC] = 0x80004444;
        cpu.r[4] = c.a0;
        cpu.r[5] = c.a1;
        cpu.pc = 0x80004440;
        // Read before the call, since entering a critical section clears the bit and returns its
        // old value in register 2.
        const uint32_t ie_before = cpu.cop0[COP0_SR] & 1;
        EXPECT_EQ(hle_syscall(&cpu), c.result) << c.name;
        EXPECT_EQ(cpu.pc, c.pc) << c.name;
        EXPECT_EQ(cpu.cop0[COP0_SR], c.sr) << c.name;
        if (c.a0 == 1) {
            EXPECT_EQ(cpu.r[2], ie_before) << c.name;
        }
        // None of these calls changes the current thread, not even the refused switch to a TCB
        // that is not in use.
        EXPECT_EQ(hle_current_tcb(&cpu), c.current) << c.name;
    }
}

TEST_F(ThreadTest, OtherSystemCallsEnterTheGuestExceptionHandler) {
    mem_write32(0x80, 0x3C1A0000);  // a handler is installed
    cpu.cop0[COP0_SR] = 0x401;
    // All bits of the exception code are set beforehand, so the check fails if the new code is
    // merely ORed in. The expected 0x20 is code 8, a system call, shifted left by two.
    cpu.cop0[COP0_CAUSE] = 0x7C;
    cpu.r[4] = 7;
    cpu.r[31] = 0;
    cpu.pc = 0x80004440;
    EXPECT_EQ(hle_syscall(&cpu), 1);
    EXPECT_EQ(trace(), "V");
    EXPECT_EQ(cpu.cop0[COP0_EPC], 0x80004440u);
    EXPECT_EQ(cpu.cop0[COP0_CAUSE], 0x20u | (0x7Cu & ~0x7Cu));
    // The mode bits are pushed on entry: 0x401 becomes 0x404, which leaves interrupts off in the
    // handler.
    EXPECT_EQ(cpu.cop0[COP0_SR], 0x404u);
}

TEST_F(DispatchTest, TcbValidityFollowsTheTableWords) {
    // Three entries of 192 bytes make offsets 0, 192 and 384 valid. 576 is one past the end, and
    // an offset of 4 falls inside an entry.
    seed_threads(3, kTcbA);
    struct Case {
        uint32_t tcb;
        int32_t valid;
    } const cases[] = {{kTcbA, 1}, {kTcbA + 192, 1}, {kTcbA + 384, 1}, {kTcbA + 576, 0},
                       {kTcbA + 4, 0}, {kTcbA - 192, 0}, {0, 0}};
    for (const Case& c : cases) EXPECT_EQ(tcb_is_valid(&cpu, c.tcb), c.valid) << std::hex << c.tcb;
    mem_write32(kTcbA + 192, TCB_IN_USE);
    EXPECT_EQ(tcb_status(&cpu, kTcbA + 192), TCB_IN_USE);
    // The word in RAM does say "in use", but the address is outside the table, so the status must
    // still read 0.
    mem_write32(kTcbA + 576, TCB_IN_USE);
    EXPECT_EQ(tcb_status(&cpu, kTcbA + 576), 0u);  // outside the table
    EXPECT_EQ(sched_pc_dispatchable(0), 0);
    // The exception sentinel is refused as a resume pc although it is nonzero, while the nearby
    // 0x80000050 is accepted.
    EXPECT_EQ(sched_pc_dispatchable(0x80000048), 0);
    EXPECT_EQ(sched_pc_dispatchable(0x80000050), 1);
}

TEST_F(DispatchTest, ThreadModeSwitchIsReadOnceAndEmptyMeansUnset) {
    struct Case {
        const char* value;  // null = unset
        int32_t fallback;
        int32_t enabled;
    } const cases[] = {{nullptr, 1, 1}, {nullptr, 0, 0}, {"", 0, 0}, {"0", 1, 0}, {"no", 0, 1}, {"1", 0, 1}};
    for (const Case& c : cases) {
        // Drops the cached mode, so that the environment is read again for each case.
        run_loop_reset();
        if (c.value) setenv("PSX_HLE_SCHEDULER", c.value, 1);
        else unsetenv("PSX_HLE_SCHEDULER");
        // The default counts only when the variable is unset or empty. Otherwise "0" turns the
        // deterministic mode off, and the other values tried, even "no", turn it on.
        hle_scheduler_set_default(c.fallback);
        EXPECT_EQ(hle_scheduler_enabled(), c.enabled) << (c.value ? c.value : "(unset)");
        // Turning the default round after the first question must change nothing, because the
        // answer has been cached.
        hle_scheduler_set_default(!c.fallback);
        EXPECT_EQ(hle_scheduler_enabled(), c.enabled) << "cached";
    }
    unsetenv("PSX_HLE_SCHEDULER");
    EXPECT_STREQ(hle_scheduler_name(), "HLE (deterministic TCB)");  // the cached answer of the last case
}

}  // namespace
