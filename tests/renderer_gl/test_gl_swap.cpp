// The swap watch through its seam: a driver and a counter of the test's own.
#include <gtest/gtest.h>

#include <string>

#include "renderer_gl/present/gl_swap.h"

namespace {

struct FakeDriver {
    int interval = 1;
    bool stuck = false;
    bool sticks = false;  // a request of 0 leaves the driver at 2 until released
    uint64_t before = 0, elapsed = 0;
    int reads = 0;  // counter readings of the current swap
} driver;

int set_interval(int interval) {
    if (interval == 0 && driver.sticks && !driver.stuck) driver.stuck = true, driver.interval = 2;
    // A stuck driver reports success without taking the request, so only reading the interval back
    // reveals the mismatch.
    if (driver.stuck) return 1;
    // A negative request is refused (result 0) but still leaves interval 1.
    driver.interval = interval < 0 ? 1 : interval;
    return interval >= 0;
}
int get_interval(int* interval) {
    *interval = driver.interval;
    return 1;
}
void swap(platform_sdl_window*) {}
// The first reading of a swap is `before`, the second `before + elapsed`.
uint64_t counter() { return driver.reads++ % 2 == 0 ? driver.before : driver.before + driver.elapsed; }
// At 10,000,000 ticks a second one tick is 100 ns, so a quarter second is 2,500,000 ticks.
uint64_t frequency() { return 10000000; }

class GlSwap : public ::testing::Test {
  protected:
    void SetUp() override {
        driver = FakeDriver{};
        const GlSwapSeam seam = {set_interval, get_interval, swap, counter, frequency, 1};
        gl_swap_set_seam(&seam);
        gl_swap_watch_reset();
        testing::internal::CaptureStdout();
        ASSERT_TRUE(gl_swap_apply(&gl_swap_game, 1));
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override { gl_swap_set_seam(nullptr); }
    // One swap of `ticks`; what it printed on standard error.
    static std::string swap_of(uint64_t ticks) {
        driver.elapsed = ticks;
        // Restarting the count makes the next reading the earlier one of the pair; an odd leftover
        // would swap the two.
        driver.reads = 0;
        driver.before += 1000;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        gl_swap_and_watch(&gl_swap_game, nullptr);
        testing::internal::GetCapturedStdout();
        return testing::internal::GetCapturedStderr();
    }
};

const char kPacer[] = "morvelant: repeated slow NVIDIA GL swaps; using the wall-clock pacer for this session\n";

TEST_F(GlSwap, AQuarterSecondIsNotSlowOneTickMoreIs) {
    struct Case {
        // The count is cumulative: the third swap, exactly at the limit, leaves it at 1 instead of
        // clearing it, and the fourth raises it to 2, one short of giving up vsync.
        uint64_t ticks;
        uint32_t count;
    } cases[] = {{2500000, 0}, {2500001, 1}, {2500000, 1}, {9000000, 2}};
    for (const Case& c : cases) {
        swap_of(c.ticks);
        EXPECT_EQ(gl_slow_swap_count(), c.count) << c.ticks;
    }
    EXPECT_FALSE(gl_swap_interval_held_off());
}

TEST_F(GlSwap, TheThirdSlowSwapTurnsVsyncOffAndPrintsOnce) {
    EXPECT_EQ(swap_of(3000000), "");
    EXPECT_EQ(swap_of(3000000), "");
    EXPECT_EQ(driver.interval, 1);
    EXPECT_EQ(swap_of(3000000), kPacer);
    EXPECT_TRUE(gl_swap_interval_held_off());
    EXPECT_EQ(driver.interval, 0);
    // A fourth slow swap prints nothing and leaves the count at 3.
    EXPECT_EQ(swap_of(3000000), "");
    EXPECT_EQ(gl_slow_swap_count(), 3u);
    // Every later apply uses 0.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(gl_swap_apply(&gl_swap_game, 1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "morvelant: GL game swap interval 0 (requested 0)\n");
}

TEST_F(GlSwap, ADriverLeftAtAnotherIntervalIsRecheckedEvery32Presents) {
    driver.sticks = true;
    // The third slow swap requests 0, which the driver accepts but answers with 2, so the interval
    // does not count as held off and a recheck is armed.
    for (int i = 0; i < 3; ++i) swap_of(3000000);
    EXPECT_FALSE(gl_swap_interval_held_off());
    EXPECT_TRUE(gl_swap_recheck_pending(2));
    EXPECT_EQ(gl_swap_held_mask(), 1u);
    for (int i = 0; i < 32; ++i) swap_of(0);
    EXPECT_TRUE(gl_swap_recheck_pending(2)) << "re-armed while the driver still reports 2";
    // Both flags must go: with `sticks` still set, another request for 0 would jam the driver at 2
    // again.
    driver.stuck = driver.sticks = false;
    for (int i = 0; i < 31; ++i) swap_of(0);
    EXPECT_TRUE(gl_swap_recheck_pending(2));
    // The 32nd present since the re-arming does the recheck; the driver ends at 1 and the hold is
    // gone.
    swap_of(0);
    EXPECT_EQ(driver.interval, 1);
    EXPECT_FALSE(gl_swap_recheck_pending(2));
    EXPECT_EQ(gl_swap_held_mask(), 0u);
}

TEST_F(GlSwap, ApplyingNeverArmsAWatchByItself) {
    driver.sticks = true;
    driver.stuck = true;
    // The driver stays at 0 although 1 is requested, yet this mismatch arms no recheck because no
    // slow swaps led to it.
    driver.interval = 0;
    EXPECT_TRUE(gl_swap_apply(&gl_swap_game, 1));
    EXPECT_FALSE(gl_swap_recheck_pending(2));
}

TEST_F(GlSwap, AnAdaptiveRequestFallsBackToOne) {
    testing::internal::CaptureStdout();
    EXPECT_TRUE(gl_swap_apply(&gl_swap_game, -1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "morvelant: GL game swap interval 1 (requested -1)\n");
    EXPECT_FALSE(gl_swap_recheck_pending(2));
}

TEST_F(GlSwap, WithoutTheVendorFlagNothingIsMeasured) {
    const GlSwapSeam seam = {set_interval, get_interval, swap, counter, frequency, 0};
    gl_swap_set_seam(&seam);
    // Four swaps of 0.9 s would be more than enough to trip the watch if they were measured.
    for (int i = 0; i < 4; ++i) swap_of(9000000);
    EXPECT_EQ(gl_slow_swap_count(), 0u);
}

// The presenter's pacing and its in-between scheduling run on the time a swap returns:
// the reading after the swap, measured or not.
TEST_F(GlSwap, APresenterSwapGivesTheTimeAfterTheSwap) {
    for (int nvidia : {1, 0}) {
        SCOPED_TRACE(nvidia);
        const GlSwapSeam seam = {set_interval, get_interval, swap, counter, frequency, nvidia};
        gl_swap_set_seam(&seam);
        // An odd count makes the single unmeasured reading return 5000 + 40, the same 5040 that
        // the second measured reading gives.
        driver.reads = nvidia ? 0 : 1;  // unmeasured, the one reading is the later one
        driver.before = 5000, driver.elapsed = 40;
        EXPECT_EQ(gl_presenter_swap(GL_PRESENTER_INTERP), 5040u);
    }
}

TEST_F(GlSwap, EachPresenterKeepsTheIntervalItsDriverReportsApart) {
    testing::internal::CaptureStdout();
    EXPECT_TRUE(gl_presenter_set_swap_interval(GL_PRESENTER_INTERP, 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "morvelant: GL presenter swap interval 0 (requested 0)\n");
    EXPECT_EQ(gl_swap_presenter.interval_read, 0);
    // The driver itself now stands at 0, but the game's record keeps the 1 read back in the
    // fixture's set-up.
    EXPECT_EQ(gl_swap_game.interval_read, 1);
}

}  // namespace
