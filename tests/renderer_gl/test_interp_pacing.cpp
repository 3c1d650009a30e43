// The presenter thread's pacing: the period of a target rate, the schedule between
// wake-ups, and the wait for the earliest swap time, which must leave interp_mutex free
// so that a capture arriving meanwhile goes through.
#include <string.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "gl_fixture.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/interp/interp_frame.h"
#include "renderer_gl/interp/interp_pacing.h"
#include "renderer_gl/interp/interp_slots.h"

namespace gl_test {
namespace {

// Checks periods and deadlines as plain arithmetic on clock ticks, then runs a real wait on a
// second thread while the test thread submits a capture. That thread enters the wait with
// interp_mutex held. held_wait raises waiting, the test submits and raises captured, and held_wait
// returns, setting gave_up if the capture did not come through in time.
constexpr uint64_t kFreq = 1200000;

TEST(InterpPacing, ARateGivesItsPeriodSlowOnesPaceAt60) {
    // At 1200000 ticks a second, 120 gives 10000 ticks and 30 gives 40000; 20 and 0 fall back to
    // 60, so 20000. A negative rate gives 0, which means unpaced, so a huge rate must stop at 1
    // tick instead of rounding down to 0.
    const struct {
        double rate;
        uint64_t period;
    } cases[] = {{120.0, kFreq / 120}, {30.0, kFreq / 30}, {20.0, kFreq / 60}, {0.0, kFreq / 60}, {-1.0, 0},
                 {1e9, 1}};
    for (const auto& c : cases) EXPECT_EQ(interp_present_period(c.rate, kFreq), c.period) << c.rate;
}

TEST(InterpPacing, TheScheduleMovesAPeriodOnUnlessAWakeUpOrItsHoldStands) {
    const uint64_t p = 100;
    // The four numbers of before are next_due, wake, hold and the hold's generation. A wake-up
    // that is followed leaves next_due at 1000. A hold counts only while its generation and the
    // phase period still match; otherwise the schedule moves on to 1000 + 100.
    struct Case {
        const char* name;
        InterpSchedule before;
        uint64_t now, generation, phase_period, deadline, next_due;
    } cases[] = {
        {"no wake-up: a period on", {1000, 0, 0, 0}, 1050, 1, p, 1100, 1100},
        {"fallen behind: now", {1000, 0, 0, 0}, 5000, 1, p, 5000, 5000},
        {"a wake-up without a hold", {1000, 1030, 0, 0}, 1010, 1, p, 1030, 1000},
        {"a hold that stands", {1000, 1060, 1060, 4}, 1010, 4, p, 1060, 1000},
        {"a hold of an old history", {1000, 1060, 1060, 3}, 1010, 4, p, 1100, 1100},
        {"a hold of another period", {1000, 1060, 1060, 4}, 1010, 4, 2 * p, 1100, 1100},
        {"unpaced", {1000, 1060, 1060, 4}, 1010, 4, p, 1010, 1010},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t period = strcmp(c.name, "unpaced") == 0 ? 0 : p;
        InterpSchedule s = c.before;
        EXPECT_EQ(interp_schedule_deadline(&s, c.now, period, c.generation, c.phase_period), c.deadline);
        EXPECT_EQ(s.next_due, c.next_due);
        // When the stored wake-up was not followed, its hold must be gone too, or it would be
        // weighed again at the next deadline.
        if (c.deadline != c.before.wake) {
            EXPECT_EQ(s.hold, 0u);
        }
    }
}

// The presenter's wait held by the test until its capture is through (or 5 s passed).
std::atomic<int> waiting{0}, captured{0}, gave_up{0};
uint64_t held_wait(uint64_t, uint64_t, uint64_t) {
    waiting = 1;
    // The limit turns a capture blocked on the mutex into a failed check instead of a hang: the
    // wait ends, the lock is released and the submit can finish.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!captured && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    gave_up = !captured;
    return 0;
}

// On the renderer's own presenter context, as the captures run in the program.
class InterpEarliestWait : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(presenter_on(320, 240, 1));
        interp_frame_configure(1, 0, 120.0, 60.0);
        interp_set_paced_wait(held_wait);
    }
    void TearDown() override {
        interp_set_paced_wait(nullptr);
        interp_frame_configure(0, 0, 0.0, 60.0);
        interp_slots_release(1);
    }
};

TEST_F(InterpEarliestWait, ACaptureGoesThroughWhileThePresenterWaitsAndAResetIsSeen) {
    // 320 matches the first capture, so the history goes on; 256 is another size, which resets it
    // while the presenter waits.
    for (int width : {320, 256}) {
        SCOPED_TRACE(width);
        interp_frame_reset();
        ASSERT_FALSE(interp_frame_submit(gl.scaled_fbo, 0, 0, 320, 240, 0, 0, 0, -1));
        waiting = captured = gave_up = 0;
        bool same = false;
        std::thread presenter([&] {
            std::unique_lock<std::mutex> held(interp_mutex);
            same = interp_wait_earliest(held, interp_now() + 1, 1);
        });
        while (!waiting) std::this_thread::yield();
        const bool taken = interp_frame_submit(gl.scaled_fbo, 0, 0, width, 240, 0, 0, 0, -1) != 0;
        captured = 1;
        presenter.join();
        EXPECT_FALSE(gave_up) << "the capture waited for the presenter's wait";
        EXPECT_EQ(taken, width == 320);
        EXPECT_EQ(same, width == 320) << "a reset during the wait has the present decided again";
    }
}

}  // namespace
}  // namespace gl_test
