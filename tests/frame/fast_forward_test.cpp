// Fast forward frame by frame on a fake clock: which frames present, the pacer step,
// the speed rules and the toggle logic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "config/settings/display_codes.h"
#include "core/dispatch/site_tables.h"
#include "core/report/present_timing.h"
#include "host/frame/fast_forward.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_pacing.h"

namespace {

// Time moves only when the pacer reads the clock or sleeps, so deadlines do not depend on the
// machine. One tick is a microsecond, matching the frequency of 1000000 given in SetUp. Reading
// has to advance it, or a loop spinning towards a deadline would never end.
struct FakeClock {
    static inline uint64_t now = 0;
    static uint64_t read() { return now++; }  // a read costs a microsecond of spinning
    static void sleep(uint32_t us) { now += us; }
};

class FastForward : public ::testing::Test {
protected:
    void SetUp() override {
        FakeClock::now = 5000000;
        const host_pacing_clock clock{FakeClock::read, 1000000, FakeClock::sleep};
        host_pacing_set_clock(&clock);
        host_frame_state() = host_frame_record{};
        // A headless frame neither paces nor presents, which would leave nothing to measure.
        host_frame_state().headless = false;
        host_pacing() = host_pacing_period{};
        fast_forward_state() = fast_forward_record{};
        unsetenv("PSX_FAST_FORWARD_SPEED");
        // Marks the game as entered; TearDown takes it back.
        game_entry_restore(1);
    }
    void TearDown() override {
        host_pacing_set_clock(nullptr);
        unsetenv("PSX_FAST_FORWARD_SPEED");
        game_entry_restore(0);
        fast_forward_state() = fast_forward_record{};
        host_frame_state() = host_frame_record{};
    }
    // Frames run with the lock on: 'X' presented, '.' skipped; the deadline's last step.
    std::string run(int frames, uint64_t* last_step) {
        fast_forward_state().lock = true;
        std::string got;
        // Taken again after every frame, so the caller ends up with the last frame's step alone.
        uint64_t before = host_pacing().deadline;
        for (int i = 0; i < frames; ++i) {
            run_host_frame();
            got += host_frame_state().presented ? 'X' : '.';
            EXPECT_TRUE(host_frame_state().fast_forward);
            *last_step = host_pacing().deadline - before;
            before = host_pacing().deadline;
        }
        return got;
    }
};

TEST_F(FastForward, SpeedsPresentOneFrameInCeilSpeedAtAFractionOfThePeriod) {
    const double period_us = kNtscFramePeriodMs * 1000.0;
    const struct {
        double setting;
        const char* env;
        const char* frames;
        double step_us;  // 0: no waits
    } cases[] = {
        {4.0, nullptr, "...X...X", period_us / 4},
        {2.5, nullptr, "..X..X..", period_us / 2.5},
        {1.0, nullptr, "XXXXXXXX", period_us},
        {4.0, "max", "...X...X", 0},
        {2.0, "20", ".X.X.X.X", period_us / 2},
        {2.0, "8", ".......X", period_us / 8},
    };
    for (const auto& c : cases) {
        // Run by hand for each row, because the frame counter, the deadline and the environment
        // variable would carry over.
        SetUp();
        fast_forward_state().setting = c.setting;
        if (c.env) setenv("PSX_FAST_FORWARD_SPEED", c.env, 1);
        uint64_t step = 0;
        EXPECT_EQ(run(8, &step), c.frames) << c.setting << " " << (c.env ? c.env : "");
        // Deadlines are whole microseconds, so a step may differ slightly from the exact quotient.
        EXPECT_NEAR(double(step), c.step_us, 2.0) << c.setting << " " << (c.env ? c.env : "");
    }
}

TEST_F(FastForward, StoppingRestartsTheCounter) {
    uint64_t step = 0;
    EXPECT_EQ(run(2, &step), "..");
    fast_forward_state().lock = false;
    run_host_frame();
    EXPECT_TRUE(host_frame_state().presented);
    EXPECT_FALSE(host_frame_state().fast_forward);
    // The default speed presents every fourth frame. Had the two frames skipped earlier still
    // counted, the X would come second.
    EXPECT_EQ(run(4, &step), "...X");
}

// A paced fast-forward frame stamps its pacing in the present timing ring, whether it
// presents or not; an unthrottled one waits for nothing and stamps nothing.
TEST_F(FastForward, APacedFrameStampsThePresentTimingRing) {
    for (const char* env : {"4", "max"}) {
        SetUp();
        setenv("PSX_FAST_FORWARD_SPEED", env, 1);
        uint64_t step = 0;
        run(1, &step);  // skipped at either speed
        present_timing_record r{};
        // The ring's newest record is at the total minus one.
        ASSERT_TRUE(present_timing_read(present_timing_total() - 1, &r));
        EXPECT_EQ(r.stage[1] != 0, std::string(env) == "4") << env;
    }
}

// A setting is rounded to tenths and held between 1 and 5: 2.46 gives 2.5 and 7 gives 5. Values
// that are not finite give 4.0, not the nearer bound.
TEST(FastForwardSpeed, TheOneClamp) {
    const struct {
        double in, out;
    } cases[] = {{7.0, 5.0}, {NAN, 4.0}, {0.3, 1.0}, {2.46, 2.5}, {INFINITY, 4.0}, {1.04, 1.0}};
    for (const auto& c : cases) EXPECT_EQ(clamp_fast_forward_speed(c.in), c.out) << c.in;
    unsetenv("PSX_FAST_FORWARD_SPEED");
    fast_forward_state().setting = 7.0;
    EXPECT_EQ(fast_forward_speed(), 5.0);
    const struct {
        const char* env;
        // -1 stands for unthrottled, from "max" in either case or "0". The variable may go up to
        // 16, beyond the setting's 5; "16.1", "3x" and an empty text fall back to the setting, 7.0
        // held to 5.0.
        double speed;
    } envs[] = {{"MAX", -1}, {"0", -1}, {"16", 16}, {"12.34", 12.3}, {"16.1", 5.0}, {"3x", 5.0}, {"", 5.0}};
    for (const auto& e : envs) {
        setenv("PSX_FAST_FORWARD_SPEED", e.env, 1);
        EXPECT_EQ(fast_forward_speed(), e.speed) << e.env;
    }
    unsetenv("PSX_FAST_FORWARD_SPEED");
    // This suite has no fixture, so it resets the shared record itself.
    fast_forward_state() = fast_forward_record{};
}

}  // namespace
