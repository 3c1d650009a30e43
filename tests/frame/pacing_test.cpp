// The pacing clocks and the present cadence on a fake clock and a fake panel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/frame/host_pacing.h"
#include "host/frame/present_cadence.h"

namespace {

// A microsecond counter that moves only when the pacer sleeps or spins.
struct FakeClock {
    // Static, because read and sleep go to the pacer as plain functions with no object to carry
    // state. The tests share this one clock, so SetUp has to put it back.
    static inline uint64_t now = 0;
    static inline std::vector<uint32_t> sleeps;
    static inline int reads = 0;
    static uint64_t read() {
        ++reads;
        // The value returned is the one before the step, so after a reading now stands one past
        // it. Tests that predict a deadline from a reading subtract that 1.
        return now++;  // every read costs a microsecond of spinning
    }
    static void sleep(uint32_t us) {
        sleeps.push_back(us);
        now += us;
    }
};

// The refresh the fake panel reports; 0 stands for a refresh that is not known.
double panel_hz = 0;
bool probe_window() { return true; }
int probe_display() { return 0; }
double probe_refresh(int) { return panel_hz; }
// Milliseconds of the same fake clock, but asking for them does not advance it. Adding 1000000 to
// now moves this by 1000.
uint64_t probe_ms() { return FakeClock::now / 1000; }

class Pacing : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts well above zero, since a deadline of 0 means none is set and the tests also form
        // times slightly before now.
        FakeClock::now = 1000000;
        FakeClock::sleeps.clear();
        const host_pacing_clock clock{FakeClock::read, 1000000, FakeClock::sleep};
        host_pacing_set_clock(&clock);
        // Pacing and cadence are process-wide, so what the test before left in them must go.
        host_pacing() = host_pacing_period{};
        host_cadence_reset();
        static const host_display_probe probe{probe_window, probe_display, probe_refresh, probe_ms};
        host_set_display_probe(&probe);
        // An override inherited from the shell would win over panel_hz.
        unsetenv("PSX_HOST_REFRESH_HZ");
    }
    void TearDown() override {
        host_pacing_set_clock(nullptr);
        host_set_display_probe(nullptr);
        unsetenv("PSX_HOST_REFRESH_HZ");
    }
    // sync_to_host_refresh with force and the cadence line, as start-up runs them.
    std::string retime(double hz) {
        // Order matters: the sync reads panel_hz through the probe, and the cadence is then chosen
        // from the pacing the sync left. One capture spans both, so the text returned holds the
        // lines of both.
        panel_hz = hz;
        testing::internal::CaptureStdout();
        sync_to_host_refresh(true, true);
        rule = choose_present_cadence();
        return testing::internal::GetCapturedStdout();
    }
    // The last choice: 1 is vsync owning the clock, 3 the pacer with synchronized swaps, 4 and 5
    // the vsync setting 2 with a known and an unknown refresh.
    int rule = 0;
};

// The sleep stops 200 us short of the deadline, and the spin covers the rest at 1 us a reading.
// The readings themselves may carry the wait up to 2 us over. A deadline already past, or 0, waits
// nothing.
TEST_F(Pacing, A10msEarlyDeadlineSleeps9800usThenSpins) {
    const uint64_t deadline = FakeClock::now + 10000;
    const uint64_t waited = host_paced_wait(deadline, 1000000, 16667);
    ASSERT_EQ(FakeClock::sleeps.size(), 1u);
    EXPECT_EQ(FakeClock::sleeps[0], 9800u);
    EXPECT_GE(FakeClock::now, deadline);
    EXPECT_GE(waited, 10000u);
    EXPECT_LE(waited, 10002u);
    EXPECT_EQ(host_paced_wait(FakeClock::now - 5, 1000000, 16667), 0u);
    EXPECT_EQ(host_paced_wait(0, 1000000, 16667), 0u);
}

// Eleven periods late, the deadline moves on by one period from its old place, to start - 110000 +
// 10000, so it is still ten periods behind and later frames can catch up. At twelve the backlog is
// dropped and the next deadline is one period from now.
TEST_F(Pacing, ElevenPeriodsLateAdvancesOneAndTwelveRestart) {
    const double period = 10.0;  // 10,000 ticks
    struct Case {
        uint64_t late_ticks;
        bool restarts;
    };
    for (const Case c : {Case{11 * 10000, false}, Case{12 * 10000, true}}) {
        uint64_t deadline = FakeClock::now;
        FakeClock::now += c.late_ticks;
        const uint64_t start = FakeClock::now;
        EXPECT_EQ(host_deadline_step(&deadline, period), 0u) << "a late frame waits nothing";
        EXPECT_TRUE(FakeClock::sleeps.empty());
        if (c.restarts) EXPECT_EQ(deadline, start + 10000);
        else EXPECT_EQ(deadline, start - c.late_ticks + 10000);
    }
    // A deadline of 0 has no schedule to continue, so the first one lies a period after the step's
    // reading, which is now - 1.
    uint64_t unset = 0;
    host_deadline_step(&unset, period);
    EXPECT_EQ(unset, FakeClock::now - 1 + 10000);
    // An early frame's wait, in ns of the megahertz clock: the frame report adds it up.
    const uint64_t waited = host_deadline_step(&unset, period);
    // 10,000 ticks of 1 us are 10,000,000 ns; the upper bound leaves two ticks for readings.
    EXPECT_GE(waited, 9000000u);
    EXPECT_LE(waited, 10002000u);
}

TEST_F(Pacing, A60HzPanelPacesAtItsOwnPeriod) {
    const std::string out = retime(60.0);
    EXPECT_NE(out.find("morvelant: sync-to-host-refresh: pacing to 60.0 Hz panel (16.6667 ms/frame)\n"),
              std::string::npos)
        << out;
    // 1000 / 60, the panel's period and not the guest's 16.6834 ms.
    EXPECT_NEAR(host_pacing().pacer_ms, 16.6667, 1e-4);
    EXPECT_TRUE(host_vsync_owns_clock());
    EXPECT_EQ(rule, 1);
}

// The presenters' slow-swap watch holding the interval at 0 takes the clock from vsync
// and the interval from the driver.
TEST_F(Pacing, AHeldOffSwapIntervalLeavesTheClockToThePacer) {
    retime(60.0);
    // Static so that the lambda can read it without a capture and still convert to a plain
    // function pointer.
    static bool held = false;
    const host_swap_targets targets{nullptr, nullptr, [] { return held; }};
    host_set_swap_targets(&targets);
    held = false;
    EXPECT_TRUE(host_vsync_owns_clock());
    EXPECT_EQ(host_swap_interval_request(), 1);
    held = true;
    EXPECT_FALSE(host_vsync_owns_clock());
    EXPECT_EQ(host_swap_interval_request(), 0);
    // TearDown does not clear the swap targets, and held is still true here, which would keep the
    // interval at 0 in later tests.
    host_set_swap_targets(nullptr);
}

// Swaps still wait for the panel, interval 1, but the pacer sets the frame time: 1000 / 59.94 =
// 16.6834 ms.
TEST_F(Pacing, A75HzPanelKeepsTheGuestPeriodWithSynchronizedSwaps) {
    const std::string out = retime(75.0);
    EXPECT_NE(out.find("morvelant: host panel 75.0 Hz does not match guest cadence; keeping 59.94 Hz pacing\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(host_swap_interval_request(), 1);
    EXPECT_FALSE(host_vsync_owns_clock());
    EXPECT_EQ(rule, 3);
    EXPECT_NE(out.find("morvelant: present cadence: wall-clock pacer (16.6834 ms/frame); synchronized swaps on 75 Hz "
                       "panel\n"),
              std::string::npos)
        << out;
}

TEST_F(Pacing, VrrNeverAsksForSwaps) {
    // Set after SetUp's cadence reset; retime leaves it alone, so it holds for all three cases.
    // Even 60 Hz, which gives rule 1 otherwise, gives 4 here.
    host_cadence().vsync = 2;
    struct Case {
        double hz;
        int rule;
    };
    for (const Case c : {Case{60.0, 4}, Case{144.0, 4}, Case{0.0, 5}}) {
        retime(c.hz);
        EXPECT_EQ(host_swap_interval_request(), 0) << c.hz;
        EXPECT_EQ(rule, c.rule) << c.hz;
    }
}

TEST_F(Pacing, ARefreshOverrideOf50KeepsNtscPacing) {
    // The override replaces the 60 Hz the panel reports, so the message names 50.
    setenv("PSX_HOST_REFRESH_HZ", "50", 1);
    const std::string out = retime(60.0);
    EXPECT_NE(out.find("morvelant: host panel 50.0 Hz does not match guest cadence; keeping 59.94 Hz pacing\n"),
              std::string::npos)
        << out;
    EXPECT_DOUBLE_EQ(host_pacing().pacer_ms, kNtscFramePeriodMs);
    setenv("PSX_HOST_REFRESH_HZ", "fast", 1);  // no number: the panel's own refresh
    EXPECT_NE(retime(60.0).find("pacing to 60.0 Hz panel"), std::string::npos);
}

TEST_F(Pacing, ThePanelIsQueriedAtMostOncePerSecond) {
    retime(60.0);
    // The new refresh goes unnoticed at first: the unforced sync comes within a second of the
    // forced one and prints nothing. It is seen once the clock has moved 1000 ms.
    panel_hz = 75.0;
    testing::internal::CaptureStdout();
    sync_to_host_refresh(false, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    FakeClock::now += 1000000;
    testing::internal::CaptureStdout();
    sync_to_host_refresh(false, false);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("host panel 75.0 Hz"), std::string::npos);
}

TEST_F(Pacing, UnknownRefreshAndNoPacer) {
    EXPECT_NE(retime(0.0).find("morvelant: host refresh unknown; keeping 59.94 Hz pacing\n"), std::string::npos);
    EXPECT_EQ(host_swap_interval_request(), 0);
    // Cleared after the sync, which has just set the 59.94 Hz period; with no period and no swaps
    // to wait for, the choice is 6.
    host_pacing().pacer_ms = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(choose_present_cadence(), 6);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "morvelant: present cadence: uncapped (no pacer, no vsync)\n");
}

}  // namespace
