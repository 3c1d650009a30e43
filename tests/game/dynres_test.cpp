// The dynamic-resolution policy over its own controller, fed frame by frame on a fake clock
// and renderer: the chosen scale as ceiling, PSX_DYNRES, the long frame after a late one,
// the holds, the scale changes with their lines, and one driver at a time.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/timing/dynres.h"
#include "timing_fake.h"

namespace {

namespace dr = vantorque::dynamic_resolution;
// Feeds the dynamic-resolution policy one host frame at a time and checks the sample it passes on,
// the scale it asks for and the lines it prints. frame() moves the fake clock and the GPU total
// forward and then calls dynres_frame, so a test must call start() first to give the policy a time
// to measure from. Results are read from last_sample, the controller and the timing_fake
// variables. kBudget is the time one frame may take, in seconds, about 16.7 ms.
constexpr double kBudget = 0.016683350016683352;

struct Dynres : ::testing::Test {
    // The fake and the policy keep their state outside the fixture, so tests with several cases
    // call this again by hand. The scale and clock are set after the resets, which could otherwise
    // overwrite them.
    void SetUp() override {
        timing_fake::reset();
        dr::reset();
        timing_fake::scale = 4;
        timing_fake::seconds = 100;
    }
    void TearDown() override {
        unsetenv("PSX_DYNRES");
        unsetenv("PSX_VANTORQUE_CAPSULE_REPLAY");
    }
    static void start(int scale = 4) {
        ASSERT_TRUE(dr::set_scale(scale));
        dr::set_enabled(true);
        dynres_frame();  // the restart only records the time
    }
    // One host frame of dt seconds with one presented frame taking gpu seconds.
    static void frame(double dt, double gpu, uint32_t frames = 1) {
        timing_fake::seconds += dt;
        timing_fake::gpu_ms += gpu * 1000 * frames;
        timing_fake::gpu_frames = frames;
        dynres_frame();
    }
    // GPU-bound late frames until the scale changes or 200 have gone.
    static std::string busy_until_change() {
        testing::internal::CaptureStdout();
        const int before = timing_fake::scale;
        for (int i = 0; i < 200 && timing_fake::scale == before; ++i) {
            frame(0.02, 0.02);
            // A refusal leaves the scale as it was, so the loop condition can't see it. Its hold
            // of 10 s is more than 5 s ahead, and stopping on that very frame lets the caller
            // compare hold_until with the current clock.
            if (dr::controller().gpu.c.hold_until > timing_fake::seconds + 5) break;  // a refusal's hold
        }
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(Dynres, TheChosenScaleOneDoesNothing) {
    start(1);
    for (int i = 0; i < 100; ++i) frame(0.05, 0.05);
    EXPECT_EQ(dr::last_sample().budget, 0.0) << "no sample fed";
    EXPECT_EQ(timing_fake::scale, 1);
}

TEST_F(Dynres, PsxDynresOverridesTheSettings) {
    struct Case {
        const char* value;
        bool asked, enabled;
    };
    for (const Case& c : {Case{"0", true, false}, Case{"1", false, true}}) {
        SetUp();
        setenv("PSX_DYNRES", c.value, 1);
        dr::read_environment();
        dr::set_enabled(c.asked);
        EXPECT_EQ(dr::enabled(), c.enabled) << c.value;
        EXPECT_EQ(timing_fake::gpu_timing, c.enabled ? 1 : -1) << c.value;
    }
}

TEST_F(Dynres, ALongGpuBoundFrameAfterALateOneCountsAsFourBudgets) {
    struct Case {
        const char* what;
        double before_dt, before_gpu, dt, gpu, fed;
    };
    // The cut needs a late GPU-bound frame followed by another GPU-bound one: then 4 x 0.01668 =
    // 0.0667 s is fed in place of 0.1. Each other row breaks one of these conditions and 0.1
    // passes unchanged.
    const Case cases[] = {
        {"after a late frame", 0.02, 0.02, 0.1, 0.1, 4 * kBudget},
        {"after an early frame", kBudget, 0.005, 0.1, 0.1, 0.1},
        {"after a late frame, itself not GPU-bound", 0.02, 0.02, 0.1, 0.01, 0.1},
        {"after a slow frame that was not GPU-bound", 0.02, 0.001, 0.1, 0.1, 0.1},
    };
    for (const Case& c : cases) {
        SetUp();
        start();
        frame(c.before_dt, c.before_gpu);
        frame(c.dt, c.gpu);
        EXPECT_NEAR(dr::last_sample().frame_time, c.fed, 1e-9) << c.what;
        EXPECT_NEAR(dr::last_sample().gpu_time, c.gpu, 1e-9) << c.what;
        EXPECT_EQ(dr::last_sample().frames, 1) << c.what;
    }
    SetUp();
    start();
    frame(kBudget, 0, 0);
    EXPECT_EQ(dr::last_sample().frames, -1) << "no frame presented";
    EXPECT_EQ(dr::last_sample().gpu_time, 0.0);
}

TEST_F(Dynres, SamplesAreHeldWhileThePictureIsNotLivePlay) {
    struct Case {
        const char* what;
        void (*set)();
    };
    const Case cases[] = {
        {"a captured frame slot", [] { timing_fake::capture_state = 1; }},
        {"a menu frame", [] { timing_fake::capture_kind = 2; }},
        {"the pause byte 3", [] { fake::write8(0x8007145Cu, 3); }},
        {"the settings menu", [] { timing_fake::menu_bits = 0x11; }},
        {"the menu as a layer of its own", [] { timing_fake::menu_bits = 0x10; }},
    };
    for (const Case& c : cases) {
        SetUp();
        start();
        // The condition is set after start(), since SetUp would clear it, and it is the only thing
        // that can cause the hold.
        c.set();
        frame(kBudget, 0.005);
        EXPECT_TRUE(dr::last_sample().hold) << c.what;
    }
    SetUp();
    start();
    // 0x30 is the holding value 0x10 with bit 0x20 added, and that bit lifts the hold.
    timing_fake::menu_bits = 0x30;
    frame(kBudget, 0.005);
    EXPECT_FALSE(dr::last_sample().hold) << "a captured overlay layer does not hold";

    SetUp();
    start();
    timing_fake::capture_state = 1;
    frame(kBudget, 0.005);
    timing_fake::capture_state = 0;
    frame(kBudget, 0.005);
    EXPECT_DOUBLE_EQ(dr::controller().gpu.c.hold_until, timing_fake::seconds + 1.0) << "leaving the slot holds 1 s";
}

TEST_F(Dynres, UnderLoadTheScaleStepsDownWithItsLine) {
    start();
    const std::string out = busy_until_change();
    EXPECT_EQ(timing_fake::scale, 2);
    // The load is GPU time over budget: 0.02 / 0.01668 = 1.20. The step goes from 4x straight to
    // 2x.
    EXPECT_NE(out.find("vantorque: dynamic resolution 4x to 2x, GPU load 1.20, busy with late frames, 0.0 ms\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(dr::set_scale(3));
    EXPECT_EQ(dr::chosen_scale(), 3);
    EXPECT_EQ(dr::controller().gpu.c.ceiling, 3) << "restarted at the new choice";
}

TEST_F(Dynres, ARefusedScaleHasItsLineAndHoldsTenSeconds) {
    start();
    timing_fake::refused_scales = {2};
    const std::string out = busy_until_change();
    EXPECT_EQ(out, "vantorque: dynamic resolution 2x refused, staying at 4x\n");
    EXPECT_EQ(timing_fake::scale, 4);
    EXPECT_EQ(dr::controller().level(), 4);
    EXPECT_DOUBLE_EQ(dr::controller().gpu.c.hold_until, timing_fake::seconds + 10.0);

    // Switching off tries to go back to the chosen 4x. With the scale put at 2 by hand and 4 now
    // refused, the policy has to stay where it is and say so.
    timing_fake::refused_scales = {4};
    timing_fake::scale = 2;
    testing::internal::CaptureStdout();
    dr::set_enabled(false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "vantorque: dynamic resolution off, the scale 4x was refused, 2x stays\n");
}

TEST_F(Dynres, AReplayHoldsEverySample) {
    setenv("PSX_VANTORQUE_CAPSULE_REPLAY", "1", 1);
    // The variable is read here and not per frame, so it must be set before this call.
    dr::read_environment();
    start();
    for (int i = 0; i < 200; ++i) {
        frame(0.02, 0.02);
        ASSERT_TRUE(dr::last_sample().hold) << i;
    }
    EXPECT_EQ(timing_fake::scale, 4);
}

TEST_F(Dynres, ThePolicyIsTheOneDriver) {
    timing_fake::host_feed = 1;
    testing::internal::CaptureStdout();
    start();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "vantorque: dynamic resolution follows the game's policy; the host's own feed is off\n");
    EXPECT_EQ(timing_fake::feed_offs, 1);
    // The feed is turned off again from within an ordinary frame, not only at the start, so a host
    // that switches its own back on does not end up driving as well.
    timing_fake::host_feed = 1;  // the host configured its own again
    testing::internal::CaptureStdout();
    frame(kBudget, 0.005);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(timing_fake::feed_offs, 2);

    SetUp();
    timing_fake::awake = 0;
    timing_fake::host_feed = 1;
    start();
    frame(kBudget, 0.005);
    EXPECT_EQ(timing_fake::feed_offs, 0) << "another disc: the host's feed drives";
    EXPECT_EQ(dr::last_sample().budget, 0.0);
}

}  // namespace
