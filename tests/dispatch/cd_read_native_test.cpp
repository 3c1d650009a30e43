// The native ROM CD sector read, driven through the dispatcher from its entry with a
// scripted kernel: the frame it builds, the kernel calls it makes and where they come
// back, its exits, the fallback to the routine's own code, and the idle wait between
// polling passes.
#include <gtest/gtest.h>

#include <vector>

#include "cd_read_kernel.h"
#include "core/bios/bios_cd_read.h"
#include "core/bus/mem.h"
#include "core/dispatch/bios_dispatch.h"
#include "core/time/sched.h"
#include "test_module.h"

using namespace dispatch_test;
using vt_test::a_call;
using vt_test::b_call;
using vt_test::cd_read_kernel;
using vt_test::KernelCall;
using vt_test::ship_b_dispatcher;

namespace {

constexpr uint32_t kEntry = BIOS_CD_READ_ENTRY;
// The routine lowers sp by 64 bytes, so its frame starts at 0x801FFEC0. Offsets of 64 and more
// from there lie in the caller's frame.
constexpr uint32_t kSp = 0x801FFF00, kFrameSp = kSp - 64;
constexpr uint32_t kCallerRa = 0x80001234;
constexpr uint32_t kBuffer = 0x80100000;
constexpr uint32_t kCount = 7;
// Three different handles, so that the script and the expected log can tell the events apart.
constexpr uint32_t kDone = 0xF1000001, kError = 0xF1000002, kError2 = 0xF1000003;
constexpr uint32_t kBodyLabel = 0xBFC03B00;  // a label of the routine the native steps do not know
// As a distance to the next device event this is the largest value, so the device never comes
// near.
constexpr uint32_t kNone = 0xFFFFFFFF;

// Where the routine's kernel calls come back.
enum : uint32_t {
    // The script tells by these addresses which wait is polling, and the table below has a row for
    // each, since the routine is entered again there after the call.
    kSeekIssued = 0xBFC03B78, kSeekDone = 0xBFC03B9C, kReadIssued = 0xBFC03BC4, kReadDone = 0xBFC03BE8,
    kReadError = 0xBFC03BFC, kReadError2 = 0xBFC03C10, kSeekError = 0xBFC03C78, kRetryLeft = 0xBFC03CD0,
    kFailSeek = 0xBFC03C38, kFailEvent = 0xBFC03C90, kFailRead = 0xBFC03CB0, kFailRetries = 0xBFC03CE4,
};

// The routine's generated function as the recompiler shapes it: the native step first,
// then its own body (which here only notes where it started and returns).
std::vector<uint32_t> body_at;
// The row for the entry calls this directly with pc at 0, while the label rows store their address
// in pc first. So pc tells a fresh call from a resumption. A nonzero answer from the native step
// means it did the work and set up where to go next.
void routine(cpu_state* c) {
    if (bios_cd_read_native(c)) return;
    body_at.push_back(c->pc);
    c->pc = c->r[31];
}
// A row's function receives only the cpu. One instance per label puts the address it stands for
// into pc.
template <uint32_t Label>
void label(cpu_state* c) {
    c->pc = Label;
    routine(c);
}

// The keys are the labels' physical addresses, 0xBFC03B78 giving 0x1FC03B78, and stand in
// ascending order. A label named in the enum without a row here could not be resumed.
const bios_dispatch_row rows[] = {
    {0x1FC03A78, 0, routine},
    {0x1FC03B00, 0, label<kBodyLabel>},
    {0x1FC03B78, 0, label<kSeekIssued>},
    {0x1FC03B90, 0, label<0xBFC03B90>},
    {0x1FC03B9C, 0, label<kSeekDone>},
    {0x1FC03BC4, 0, label<kReadIssued>},
    {0x1FC03BDC, 0, label<0xBFC03BDC>},
    {0x1FC03BE8, 0, label<kReadDone>},
    {0x1FC03BFC, 0, label<kReadError>},
    {0x1FC03C10, 0, label<kReadError2>},
    {0x1FC03C38, 0, label<kFailSeek>},
    {0x1FC03C78, 0, label<kSeekError>},
    {0x1FC03C90, 0, label<kFailEvent>},
    {0x1FC03CB0, 0, label<kFailRead>},
    {0x1FC03CD0, 0, label<kRetryLeft>},
    {0x1FC03CE4, 0, label<kFailRetries>},
};

// A device whose next event is a set number of cycles away.
uint32_t device_event = kNone;
// Answers the same distance whenever it is asked, so each idle wait sees the event equally far
// away. The second callback does nothing.
const sched_device_ops kDevice = {[](uint32_t) { return device_event; }, [](uint32_t) {}, nullptr, nullptr, nullptr, nullptr};

// TestEvent answers by handle and by the label the call comes back to; other calls succeed.
struct Events {
    // With 2 the first two polls find nothing and the third succeeds. read_done_after works the
    // same way for the read, counted from the seek's success.
    uint32_t seek_done_after = 0;  // TestEvent(done) polls of the seek that answer 0 first
    uint32_t read_done_after = 0;
    bool never_done = false;
    bool seek_error = false, read_error = false, read_error2 = false;
    bool seek_fails = false, read_refused = false;
};

// earlier counts the done polls so far, across both waits. With seek_done_after 2 and
// read_done_after 3, polls 0 and 1 fail and poll 2 ends the seek. The read then needs earlier >= 2
// + 1 + 3, so polls 3 to 5 fail and poll 6 succeeds.
vt_test::KernelScript script(Events e) {
    return [e](const KernelCall& c, uint64_t earlier) -> uint32_t {
        if (c.vector == 0xA0 && c.fn == 0x78) return e.seek_fails ? 0 : 1;
        if (c.vector == 0xA0 && c.fn == 0x7E) return e.read_refused ? 0 : 1;
        if (c.vector != 0xB0) return 0;
        const uint32_t h = c.args[0];
        // The first error event is polled in both waits under one handle; the return address tells
        // which wait is asking.
        if (h == kError) return c.ra == kSeekError ? e.seek_error : e.read_error;
        if (h == kError2) return e.read_error2;
        // Checked after the error handles, so that an error can still be reported while the done
        // event never comes.
        if (e.never_done) return 0;
        if (c.ra == kSeekDone) return earlier >= e.seek_done_after;
        return earlier >= e.seek_done_after + 1 + e.read_done_after;
    };
}

// The argument is the address of the three position bytes, which the routine builds 16 bytes into
// its frame.
KernelCall seek() { return a_call(0x78, {kFrameSp + 16}, kSeekIssued); }
KernelCall read_sector() { return a_call(0x7E, {kCount, kBuffer, 0x80}, kReadIssued); }
KernelCall test_event(uint32_t handle, uint32_t back) { return b_call(0x0B, {handle}, back); }
KernelCall error_report(uint32_t code, uint32_t back) { return a_call(0xA1, {0x44, code}, back); }

class CdReadNative : public DispatchTest {
protected:
    void SetUp() override {
        DispatchTest::SetUp();
        // Replaces the table that the base fixture set up, so it has to come after
        // DispatchTest::SetUp.
        bios_dispatch_use(&test_descriptor, rows, sizeof rows / sizeof rows[0]);
        bios_cd_read_reset();
        body_at.clear();
        // The routine takes the event handles from these words in RAM, so they must be there
        // before it runs.
        mem_write32(BIOS_CD_EVENT_DONE, kDone);
        mem_write32(BIOS_CD_EVENT_ERROR, kError);
        mem_write32(BIOS_CD_EVENT_ERROR2, kError2);
        // Puts the words of the B0 dispatcher in RAM. Without them the idle wait would charge
        // single passes and never skip ahead.
        ship_b_dispatcher();
        device_event = kNone;
        sched_register_device(SCHED_DEV_CDROM, &kDevice);
    }
    // Undoes what outlives a test: the registered device, a divisor that would scale later tests,
    // and the hook the scripted kernel runs through. The base class comes last.
    void TearDown() override {
        sched_register_device(SCHED_DEV_CDROM, nullptr);
        sched_set_cycle_divisor(1);
        bios_dispatch_set_hle_hook(nullptr);
        DispatchTest::TearDown();
    }

    // The caller's side of a read of `sector` into the buffer; runs to the return.
    void read(uint32_t sector, Events e = {}) {
        // Installing also starts a new log, so after a read the log holds the calls of that read
        // alone.
        vt_test::install_cd_read_kernel(script(e));
        // s0 to s7 get eight different values, so a register that is lost or swapped with another
        // shows up at the return.
        for (int i = 0; i < 8; ++i) cpu.r[16 + i] = 0x5000 + i;
        cpu.r[4] = kCount;
        cpu.r[5] = sector;
        cpu.r[6] = kBuffer;
        cpu.r[29] = kSp;
        cpu.r[31] = kCallerRa;
        bios_call_until(&cpu, kEntry, kCallerRa);
    }
    uint8_t byte_at(uint32_t a) { return uint8_t(mem_read8(a)); }
    // The caller's view after any exit, good or bad: the result in v0, with sp, ra and s0 to s7 as
    // they were before the call.
    void expect_returned(uint32_t value) {
        EXPECT_EQ(cpu.r[2], value);
        EXPECT_EQ(cpu.r[29], kSp);
        EXPECT_EQ(cpu.r[31], kCallerRa);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(cpu.r[16 + i], 0x5000u + i) << "s" << i;
        EXPECT_EQ(dispatch_depth, 0);
    }
};

TEST_F(CdReadNative, ASuccessfulReadSeeksReadsWaitsAndReturnsTheCount) {
    read(0);
    // By default each wait succeeds at its first poll, so the error events are never asked and
    // four calls are enough.
    const std::vector<KernelCall> want = {seek(), test_event(kDone, kSeekDone), read_sector(),
                                          test_event(kDone, kReadDone)};
    EXPECT_EQ(cd_read_kernel.log, want);
    expect_returned(kCount);
    // The frame as the ROM routine leaves it.
    EXPECT_EQ(mem_read32(kFrameSp + 60), kCallerRa);
    // The saved registers fill offsets 28 to 56, with ra above them at 60, the last word of the
    // 64-byte frame.
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(mem_read32(kFrameSp + 28 + 4 * i), 0x5000u + i) << "s" << i;
    // Offset 72 is 8 bytes above the caller's sp, the home slot of the third argument.
    EXPECT_EQ(mem_read32(kFrameSp + 72), kBuffer);
    EXPECT_TRUE(body_at.empty());
    const bios_cd_read_counters n = bios_cd_read_stats();
    EXPECT_EQ(n.entries, 1u);
    EXPECT_EQ(n.returns, 1u);
    EXPECT_EQ(n.failures, 0u);
}

TEST_F(CdReadNative, ThePositionIsStoredAsBcdMinutesSecondsFrames) {
    // The position is sector + 150, at 75 frames a second. 1234 + 150 = 1384 = 18 * 75 + 34, so 18
    // seconds and 34 frames. 333000 + 150 = 333150 is 4442 seconds, or 74 minutes and 2 seconds.
    // The digits are stored as they read in decimal, 74 as 0x74.
    struct Case {
        uint32_t sector;
        uint8_t msf[3];
    } const cases[] = {
        {0, {0x00, 0x02, 0x00}},       // the 150-sector lead-in: 2 seconds
        {1234, {0x00, 0x18, 0x34}},
        {4350, {0x01, 0x00, 0x00}},
        {333000, {0x74, 0x02, 0x00}},
    };
    for (const Case& c : cases) {
        read(c.sector);
        // The routine has returned by now, but its bytes still stand in RAM below the caller's sp.
        for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(byte_at(kFrameSp + 16 + i), c.msf[i]) << c.sector << " byte " << i;
        EXPECT_EQ(cpu.r[2], kCount);
    }
    // The counters run on from read to read; only the fixture's setup resets them.
    EXPECT_EQ(bios_cd_read_stats().entries, 4u);
}

// Past the sectors whose position the native step computes, the routine's own code runs.
TEST_F(CdReadNative, SectorsPastTheNativeRangeRunTheGeneratedBody) {
    // 0x7FFFFF69 + 150 = 0x7FFFFFFF still fits a signed 32-bit word. One sector more gives
    // 0x80000000, and the native step leaves it to the body.
    read(0x7FFFFF69);
    EXPECT_TRUE(body_at.empty()) << "the last sector the native step takes";
    EXPECT_EQ(bios_cd_read_stats().entries, 1u);
    read(0x7FFFFF6A);
    // The 0 is the pc of a fresh entry: the body starts from its beginning, not at a label.
    EXPECT_EQ(body_at, std::vector<uint32_t>{0});
    EXPECT_TRUE(cd_read_kernel.log.empty());
    EXPECT_EQ(bios_cd_read_stats().entries, 1u);
    // The native step must decline before it touches sp, since the body builds the frame itself.
    EXPECT_EQ(cpu.r[29], kSp) << "no frame";
}

TEST_F(CdReadNative, ALabelTheStepsDoNotKnowRunsTheBodyAfterOneScaledStep) {
    // The step costs 32 cycles before scaling, so a divisor of 2 leaves 16.
    const struct {
        uint32_t divisor, cycles;
    } cases[] = {{1, 32}, {2, 16}};
    for (const auto& c : cases) {
        sched_set_cycle_divisor(c.divisor);
        body_at.clear();
        cpu.r[31] = 0;
        const uint64_t before = sched_now();
        bios_call(&cpu, kBodyLabel);
        EXPECT_EQ(body_at, std::vector<uint32_t>{kBodyLabel});
        EXPECT_EQ(sched_now() - before, c.cycles) << "divisor " << c.divisor;
    }
}

// Only the end of the log is compared, because a failing read may make a long run of calls before
// it gives up.
struct Failure {
    const char* name;
    Events events;
    std::vector<KernelCall> tail;  // the last calls, ending with the error report
};

class CdReadFailures : public CdReadNative, public ::testing::WithParamInterface<Failure> {};

TEST_P(CdReadFailures, ReportTheCodeAndReturnMinusOne) {
    const Failure& f = GetParam();
    read(0, f.events);
    const std::vector<KernelCall>& log = cd_read_kernel.log;
    // Without this check a log shorter than the tail would put the start iterator before begin().
    ASSERT_GE(log.size(), f.tail.size());
    EXPECT_EQ(std::vector<KernelCall>(log.end() - f.tail.size(), log.end()), f.tail);
    expect_returned(0xFFFFFFFF);
    const bios_cd_read_counters n = bios_cd_read_stats();
    // A failed read still returns to its caller, so it counts in both numbers.
    EXPECT_EQ(n.returns, 1u);
    EXPECT_EQ(n.failures, 1u);
}

// Lets a row of the suite below change single fields of a default Events inside one expression.
Events with(void (*set)(Events&)) {
    Events e;
    set(e);
    return e;
}

// The report code tells the exits apart: 0x0B for a seek that never starts, 0x17 for the second
// error event, 0x0C for a seek error, a refused read or used-up retries. The second-error row
// holds the done event back for 1000 polls, so the pass gets as far as the third handle. The names
// are joined with underscores because they become part of the test names.
INSTANTIATE_TEST_SUITE_P(
    Exits, CdReadFailures,
    ::testing::Values(
        Failure{"seek_never_starts", with([](Events& e) { e.seek_fails = true; }),
                {a_call(0x78, {kFrameSp + 16}, kSeekIssued, 99999), error_report(0x0B, kFailSeek)}},
        Failure{"seek_error_event", with([](Events& e) { e.never_done = e.seek_error = true; }),
                {seek(), test_event(kDone, kSeekDone), test_event(kError, kSeekError), error_report(0x0C, kFailEvent)}},
        Failure{"read_never_starts", with([](Events& e) { e.read_refused = true; }),
                {seek(), test_event(kDone, kSeekDone), a_call(0x7E, {kCount, kBuffer, 0x80}, kReadIssued, 99999),
                 error_report(0x0C, kFailRead)}},
        Failure{"second_error_event", with([](Events& e) { e.read_done_after = 1000, e.read_error2 = true; }),
                {read_sector(), test_event(kDone, kReadDone), test_event(kError, kReadError),
                 test_event(kError2, kReadError2), error_report(0x17, kFailEvent)}},
        Failure{"read_error_after_ten_reads", with([](Events& e) { e.read_done_after = 1000, e.read_error = true; }),
                {test_event(kError, kReadError), error_report(0x16, kRetryLeft), error_report(0x0C, kFailRetries)}}),
    [](const ::testing::TestParamInfo<Failure>& i) { return std::string(i.param.name); });

// Each error event while reading reports 0x16 and starts the whole read again, ten times.
TEST_F(CdReadNative, AReadErrorRetriesTheWholeReadTenTimes) {
    Events e;
    // The done count runs on through the retries. The tenth read polls with 19 earlier ones, far
    // below the 1001 it would need, so each read ends with the error event.
    e.read_done_after = 1000;
    e.read_error = true;
    read(0, e);
    std::vector<KernelCall> want;
    for (int i = 0; i < 10; ++i) {
        want.push_back(seek());
        want.push_back(test_event(kDone, kSeekDone));
        want.push_back(read_sector());
        want.push_back(test_event(kDone, kReadDone));
        want.push_back(test_event(kError, kReadError));
        want.push_back(error_report(0x16, kRetryLeft));
    }
    // The tenth error still reports 0x16 like the others, and only then comes the final 0x0C: 10 *
    // 6 + 1 = 61 calls.
    want.push_back(error_report(0x0C, kFailRetries));
    EXPECT_EQ(cd_read_kernel.log, want);
    // The retries loop inside one call of the routine and do not count as new entries.
    EXPECT_EQ(bios_cd_read_stats().entries, 1u);
}

// A poll that finds nothing waits: the seek polls done and the first error event, the
// read all three, and both go on with the next pass.
TEST_F(CdReadNative, EveryEmptyPollingPassIsAnIdleWait) {
    // The device stays 500 cycles away, so each wait skips exactly that much.
    device_event = 500;
    Events e;
    e.seek_done_after = 2;
    e.read_done_after = 3;
    read(0, e);
    std::vector<KernelCall> want = {seek()};
    for (int i = 0; i < 2; ++i) {
        want.push_back(test_event(kDone, kSeekDone));
        want.push_back(test_event(kError, kSeekError));
    }
    want.push_back(test_event(kDone, kSeekDone));
    want.push_back(read_sector());
    for (int i = 0; i < 3; ++i) {
        want.push_back(test_event(kDone, kReadDone));
        want.push_back(test_event(kError, kReadError));
        want.push_back(test_event(kError2, kReadError2));
    }
    want.push_back(test_event(kDone, kReadDone));
    EXPECT_EQ(cd_read_kernel.log, want);
    expect_returned(kCount);
    const bios_cd_read_counters n = bios_cd_read_stats();
    // Two empty passes of the seek and three of the read; the polls that succeed do not wait. At
    // 500 cycles each that makes 2500.
    EXPECT_EQ(n.idle_skips, 5u);
    EXPECT_EQ(n.idle_cycles, 5u * 500);
}

TEST_F(CdReadNative, AChangedKernelDispatcherWaitsOnePassAtATime) {
    mem_write32(0xB4, 0);  // the B0 vector patched
    device_event = 500;
    Events e;
    // Three empty passes. Skipping to the device event would cost at least 1500 cycles, which is
    // the bound checked below.
    e.seek_done_after = 3;
    const uint64_t before = sched_now();
    read(0, e);
    EXPECT_EQ(cpu.r[2], kCount);
    EXPECT_EQ(bios_cd_read_stats().idle_skips, 0u);
    EXPECT_LT(sched_now() - before, 3u * 500) << "no pass skipped ahead";
}

// The idle wait alone: the skip reaches the next device event, 1..0x4000 cycles, in real
// cycles whatever the clock divisor.
TEST_F(CdReadNative, TheIdleWaitSkipsToTheNextDeviceEvent) {
    const struct {
        // The last three rows show the limits: an event due now still advances 1 cycle, so a
        // waiting loop cannot stand still, and 0x9000 is cut to 0x4000. The second row shows that
        // the divisor does not change the distance.
        uint32_t event, divisor, cycles;
    } cases[] = {{1000, 1, 1000}, {1000, 2, 1000}, {0, 1, 1}, {1, 1, 1}, {0x9000, 1, 0x4000}};
    uint64_t skips = 0, skipped = 0;
    for (const auto& c : cases) {
        device_event = c.event;
        sched_set_cycle_divisor(c.divisor);
        if (c.event > 0x4000) {
            // A nearer event from another source would shorten the skip and hide the upper limit.
            ASSERT_GE(next_event_bound(), 0x4000u) << "no other event nearer";
        }
        const uint64_t before = sched_now();
        // Cleared so that the check below proves the wait itself sets pc to the label where
        // polling goes on.
        cpu.pc = 0;
        bios_event_idle_wait(&cpu, 0xBFC03BDC);
        EXPECT_EQ(sched_now() - before, c.cycles) << c.event << " / " << c.divisor;
        EXPECT_EQ(cpu.pc, 0xBFC03BDCu);
        ++skips;
        skipped += c.cycles;
    }
    const bios_cd_read_counters n = bios_cd_read_stats();
    EXPECT_EQ(n.idle_skips, skips);
    EXPECT_EQ(n.idle_cycles, skipped);
}

TEST_F(CdReadNative, TheIdleWaitChargesOnePassUnlessTheShippedDispatcherIsThere) {
    // Each row changes one word that the wait compares before it trusts the dispatcher. One wrong
    // word is enough to prevent the skip.
    const struct {
        const char* name;
        uint32_t addr, value;
    } cases[] = {
        {"B0 vector target", 0xB0, 0x24082AA4},
        {"B0 vector jump", 0xB4, 0x01000009},
        {"B0 vector slot", 0xB8, 0x24080000},
        {"TestEvent entry elsewhere", 0x49F8, 0xBFC05750},
        {"table base", 0x2AA4, 0x250849D0},
        {"dispatcher's last word", 0x2ABC, 0x00000001},
    };
    device_event = 1000;
    for (const auto& c : cases) {
        // Restores all the words first, so that just the one of this row differs.
        ship_b_dispatcher();
        mem_write32(c.addr, c.value);
        for (uint32_t divisor : {1u, 2u}) {
            sched_set_cycle_divisor(divisor);
            const uint64_t before = sched_now();
            bios_event_idle_wait(&cpu, 0xBFC03B90);
            // The full 32 cycles at both divisors: this charge is in real cycles, unlike the
            // scaled step of an unknown label.
            EXPECT_EQ(sched_now() - before, 32u) << c.name << " / " << divisor;
            EXPECT_EQ(cpu.pc, 0xBFC03B90u);
        }
    }
    EXPECT_EQ(bios_cd_read_stats().idle_skips, 0u);
    // The entry's segment does not matter, only its low 29 bits.
    ship_b_dispatcher();
    // 0x9FC0574C is the same ROM address as seen through KSEG0, so the wait skips again. The skip
    // counter was checked before this, because this call raises it.
    mem_write32(0x49F8, 0x9FC0574C);
    const uint64_t before = sched_now();
    bios_event_idle_wait(&cpu, 0xBFC03B90);
    EXPECT_EQ(sched_now() - before, 1000u);
}

}  // namespace
