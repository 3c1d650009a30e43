// The horizon wait-skip in compiled game code: the vsync wait program run through its
// generated tables with the wait-skip armed at its query routine, against the program
// interpreted with the wait-skip idle. The CD-ROM stands in as one interrupt line that
// rises at a known cycle and a reading answer the test gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../guest/vsync_wait/vsync_wait.h"
#include "core/accel/wait_skip.h"
#include "core/bus/irq.h"
#include "core/dispatch/run_loop.h"
#include "core/time/sched.h"
#include "machine.h"

using namespace recomp_test;

namespace {

constexpr uint64_t kLineAt = 20000;  // the drive's interrupt, in guest cycles from the reset

struct Drive {
    bool raised = false;
    int32_t reading = 0;
    uint64_t first_ask = 0;  // guest time the wait-skip first asked whether the drive reads
} drive;

uint32_t drive_next(uint32_t mask) {
    if (drive.raised || !(mask & (1u << IRQ_CDROM))) return SCHED_NO_EVENT;
    const uint64_t now = sched_now();
    return now < kLineAt ? uint32_t(kLineAt - now) : 0;
}
void drive_advance(uint32_t) {
    if (!drive.raised && sched_now() >= kLineAt) drive.raised = true, irq_raise(IRQ_CDROM, 0);
}
int32_t drive_reading() {
    if (!drive.first_ask) drive.first_ask = sched_now();
    return drive.reading;
}
const sched_device_ops kDrive = {drive_next, drive_advance, nullptr, nullptr, nullptr, nullptr};

uint32_t symbol(const char* name) { return guest_symbol("vsync_wait.sym", name); }

const GameExe& vsync_exe() {
    static const GameExe exe = vt_test::read_guest_exe(guest_file("vsync_wait.exe"));
    return exe;
}

wait_skip_trigger trigger() {
    return {symbol("vsync_query"), VW_COUNTER, VW_GPUSTAT_PTR, VW_TIMER1_PTR, VW_TIMER1_CACHE};
}

wait_skip_counters counters() {
    wait_skip_counters c;
    wait_skip_get_counters(&c);
    return c;
}

struct Case {
    const char* name;
    uint32_t select;  // 1: the program's GPU status pointer is not the GPU's
    int32_t reading;
    bool listed;      // the waiting call's return address is in the horizon list
    uint64_t hits;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class WaitSkipGame : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        machine_set_devices([] { sched_register_device(SCHED_DEV_CDROM, &kDrive); });
        ASSERT_NE(symbol("vsync_query"), 0u);
        ASSERT_NE(symbol("wait_return"), 0u);
    }
    void TearDown() override {
        wait_skip_reset();
        machine_set_devices(nullptr);
    }
    GuestRun run(bool native, uint32_t select) {
        drive.raised = false;
        drive.first_ask = 0;
        const game_tables& t = vt_vsyncwait_game_tables;
        return run_exe(vsync_exe(), native ? t : hooks_only(t), select);
    }
    // The wait-skip as start-up arms it from the game description.
    void arm(const Case& c) {
        wait_skip_reset();
        const wait_skip_trigger t = trigger();
        wait_skip_set_trigger(&t, 0);
        const uint32_t site = symbol("wait_return") + (c.listed ? 0 : 8);
        wait_skip_set_sites(0, &site, 1);
        wait_skip_set_probes(drive_reading, nullptr);
        drive.reading = c.reading;
    }
};

// The program's routine is the one the wait-skip runs natively, word for word.
TEST(WaitSkipGameFixture, RoutineIsTheNativeForm) {
    uint32_t words[WAIT_SKIP_ROUTINE_WORDS];
    const wait_skip_trigger t = trigger();
    wait_skip_routine_words(&t, words);
    const GameExe& exe = vsync_exe();
    const uint32_t at = (t.func & 0x1FFFFFFF) - exe.load;
    ASSERT_LE(at + sizeof words, exe.text.size());
    for (uint32_t i = 0; i < WAIT_SKIP_ROUTINE_WORDS; ++i) {
        uint32_t w;
        std::memcpy(&w, exe.text.data() + at + 4 * i, 4);
        EXPECT_EQ(w, words[i]) << "word " << i;
    }
}

TEST_P(WaitSkipGame, EndsAsTheInterpretedRun) {
    const Case& c = GetParam();
    wait_skip_reset();
    const GuestRun interp = run(false, c.select);
    ASSERT_EQ(interp.state, uint32_t(SCHED_COMPLETED));
    EXPECT_EQ(counters().calls, 0u);  // nothing compiled: the dispatcher never asks
    ASSERT_GT(interp.cycles, kLineAt);

    arm(c);
    const GuestRun native = run(true, c.select);
    ASSERT_EQ(native.state, uint32_t(SCHED_COMPLETED));
    const wait_skip_counters n = counters();
    EXPECT_EQ(ram_word(native, VW_OUT), 2u * VW_COUNTER_VALUE);
    EXPECT_LT(native.interpreted * 10, interp.interpreted) << "the program ran natively";
    // Registers, RAM and the routine's stack frame as interpreted; the time too unless it skipped.
    EXPECT_EQ(state_difference(interp, native, c.hits != 0), "");
    const uint32_t frame = vsync_exe().stack - 16 - 32;  // below the start's and main's frames
    for (uint32_t off : {20u, 24u, 28u})
        EXPECT_EQ(ram_word(native, frame + off), ram_word(interp, frame + off)) << "frame word " << off;
    EXPECT_EQ(ram_word(native, frame + 28), symbol("wait_return"));
    if (c.hits) {
        EXPECT_NE(difference(interp, native), "");
        // The first waiting call jumps to the drive's interrupt; the wait ends at that pass.
        EXPECT_EQ(drive.first_ask + n.horizon_cycles, kLineAt);
        EXPECT_GT(native.cycles, kLineAt);
        EXPECT_EQ(n.calls, 2u);
    } else {
        EXPECT_EQ(difference(interp, native), "");
        EXPECT_GT(n.calls, 2u);
    }
    // The first call asks in another mode; every waiting call is handled unless the layout is refused.
    EXPECT_EQ(n.fallback_mode, 1u);
    EXPECT_EQ(n.fallback_layout, c.select ? n.calls - 1 : 0u);
    EXPECT_EQ(n.handled, c.select ? 0u : n.calls - 1);
    EXPECT_EQ(n.horizon_hits, c.hits);
    EXPECT_EQ(n.extra_horizon_hits, 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, WaitSkipGame,
                         ::testing::Values(Case{"idle_drive", 0, 0, true, 0}, Case{"reading_listed_site", 0, 1, true, 1},
                                           Case{"reading_unlisted_site", 0, 1, false, 0},
                                           Case{"reading_refused_layout", 1, 1, true, 0}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
