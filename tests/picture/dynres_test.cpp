// The dynamic-resolution controllers on scripted samples, and the feeding around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "host/dynres/dynres_controllers.h"
#include "files.h"
#include "host/dynres/dynres_feed.h"
#include "temp_dir.h"

namespace {

constexpr double kBudget = 1.0 / 60;

// Frames of the GPU-timing controller at a load, from time *t on.
int gpu_frames(DynresGpuTimingController* k, double* t, int frames, double load, double interval = kBudget) {
    int level = k->c.level;
    for (int i = 0; i < frames; ++i, *t += kBudget)
        level = dynres_gpu_sample_on(k, *t, DynresGpuSample{kBudget, interval, load * kBudget, 0, 1});
    return level;
}

struct script_case {
    const char* name;
    int floor, ceiling, start;
    double load, seconds;
    int level;
    const char* reason;
};

TEST(Dynres, GpuTimingScripts) {
    const script_case cases[] = {
        {"inert at high load", 4, 4, 4, 0.99, 30, 4, nullptr},
        {"inert at low load", 4, 4, 4, 0.05, 30, 4, nullptr},
        {"two busy windows", 1, 8, 8, 0.95, 1.0, 6, "busy for two windows"},
        {"headroom steps up", 1, 8, 2, 0.3, 6.0, 3, "headroom"},
    };
    for (const auto& c : cases) {
        DynresGpuTimingController k;
        dynres_gpu_init_on(&k, nullptr, c.floor, c.ceiling, c.start);
        double t = 10;
        const int level = gpu_frames(&k, &t, int(std::lround(c.seconds * 60)), c.load);
        EXPECT_EQ(level, c.level) << c.name;
        if (c.reason) {
            EXPECT_STREQ(k.c.last_reason, c.reason) << c.name;
        }
    }
}

TEST(Dynres, GapHoldsOneSecond) {
    DynresGpuTimingController k;
    dynres_gpu_init_on(&k, nullptr, 1, 8, 8);
    double t = 10;
    gpu_frames(&k, &t, 10, 0.95);
    EXPECT_EQ(dynres_gpu_sample_on(&k, t, DynresGpuSample{kBudget, 5 * kBudget, 0.95 * kBudget, 0, 1}), 8);
    EXPECT_STREQ(k.c.last_reason, "gap");
    EXPECT_DOUBLE_EQ(k.c.hold_until, t + 1.0);
    const double held_from = t;
    t += kBudget;
    gpu_frames(&k, &t, 58, 0.95);  // within the hold: nothing counts
    EXPECT_LT(t, held_from + 1.0);
    EXPECT_EQ(k.c.windows, 0u);
    gpu_frames(&k, &t, 120, 0.95);
    EXPECT_EQ(k.c.level, 6);
}

// A down step that does not lower the load is undone and blocks down steps, the block
// doubling up to 480 s and starting over after a long quiet.
TEST(Dynres, UndoneStepsBlockLonger) {
    DynresGpuTimingController k;
    dynres_gpu_init_on(&k, nullptr, 1, 8, 8);
    double t = 10;
    std::vector<double> blocks;
    double seen = k.c.block_until;
    bool undone = false;
    while (blocks.size() < 6 && t < 3000) {
        gpu_frames(&k, &t, 1, 0.95);
        if (k.c.block_until != seen) {
            seen = k.c.block_until;
            blocks.push_back(std::round(k.c.block_until - k.c.last_block));
            EXPECT_STREQ(k.c.last_reason, "down step did not lower the load (not resolution-bound)");
        }
        if (!undone && std::string(k.c.last_reason) == "undo") {
            undone = true;
            EXPECT_EQ(k.c.level, 8);
        }
    }
    EXPECT_TRUE(undone);
    EXPECT_EQ(blocks, (std::vector<double>{30, 60, 120, 240, 480, 30}));
    EXPECT_EQ(k.c.undos, 5u);  // the last block's undo is still to come
}

// A scene whose cost follows the rendered area: light enough to step up from 2x to 3x,
// heavy enough to be busy at 3x. Each fall back within 10 s of stepping up into 3x is a
// relapse that blocks up steps into 3x longer (10, 20 ... 160 s); 60 s spent at 3x
// starts the block over at 10 s.
TEST(Dynres, RelapsesBlockUpStepsLonger) {
    DynresGpuTimingController k;
    dynres_gpu_init_on(&k, nullptr, 1, 3, 2);
    double t = 10;
    const auto run_until = [&](double load_at_3, int level, double most_s) {
        const double end = t + most_s;
        while (k.c.level != level && t < end) {
            const double area = double(k.c.level) * k.c.level / 9.0;
            dynres_gpu_sample_on(&k, t, DynresGpuSample{kBudget, kBudget, load_at_3 * area * kBudget, 0, 1});
            t += kBudget;
        }
        return k.c.level == level;
    };
    const auto relapse_block = [&] {
        if (!run_until(0.675, 3, 300) || !run_until(0.95, 2, 30)) return -1.0;
        EXPECT_STREQ(k.c.last_reason, "busy for two windows");
        return std::round(dynres_up_block_remaining_on(k.c, 3, t));
    };
    std::vector<double> blocks;
    for (int i = 0; i < 6; ++i) blocks.push_back(relapse_block());
    EXPECT_EQ(blocks, (std::vector<double>{10, 20, 40, 80, 160, 160}));
    EXPECT_EQ(k.c.relapses, 6u);
    // 60 s at 3x, then a fall that is no relapse, and the next relapse blocks 10 s again.
    ASSERT_TRUE(run_until(0.675, 3, 300));
    run_until(0.675, 0, 61);
    ASSERT_TRUE(run_until(0.95, 2, 30));
    EXPECT_EQ(k.c.relapses, 6u);
    EXPECT_EQ(relapse_block(), 10);
}

TEST(Dynres, QueueFullStepsDownAtOnce) {
    DynresRenderCostController k;
    dynres_cost_init_on(&k, nullptr, 1, 8, 8);
    int level = 8;
    double t = 10;
    for (int i = 0; i < 15; ++i, t += kBudget)
        level = dynres_cost_sample_on(&k, t, DynresCostSample{kBudget, kBudget, 1, 0.3 * kBudget, 0.05 * kBudget, 0, 0});
    EXPECT_EQ(level, 7);
    EXPECT_STREQ(k.c.last_reason, "queue full (render thread behind)");
    EXPECT_EQ(k.c.windows, 1u);
}

TEST(Dynres, ForceClampsAndReleases) {
    DynresGpuTimingController g;
    dynres_gpu_init_on(&g, nullptr, 1, 8, 4);
    EXPECT_EQ(dynres_gpu_force_on(&g, 40), 8);
    EXPECT_STREQ(g.c.last_reason, "forced");
    double t = 10;
    EXPECT_EQ(gpu_frames(&g, &t, 120, 0.99), 8);  // forced levels never move
    dynres_gpu_force_on(&g, 0);
    EXPECT_STREQ(g.c.last_reason, "force released");
    EXPECT_EQ(g.c.forced, 0);
    DynresRenderCostController c;
    dynres_cost_init_on(&c, nullptr, 2, 8, 4);
    EXPECT_EQ(dynres_cost_force_on(&c, 1), 2);
    EXPECT_EQ(dynres_cost_force_on(&c, 0), 2);
    EXPECT_STREQ(c.c.last_reason, "force released");
    EXPECT_DOUBLE_EQ(dynres_gpu_predict_on(&g, 0.5, 2, 4), (4.0 * 0.6 + 0.4) * 0.5);
    EXPECT_DOUBLE_EQ(dynres_gpu_predict_on(&g, 0.5, 0, 4), 0.5);
}

int accept_scale(int) { return 1; }

TEST(Dynres, FeedOffAndOn) {
    dynres_shutdown();
    EXPECT_EQ(host_dynres_force(3), -1);
    dynres_setup s;
    s.requested = true, s.floor = 2, s.ceiling = 6, s.start = 6;
    testing::internal::CaptureStdout();
    dynres_configure(s);  // no live scale
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "morvelant: dynamic resolution off: the internal scale is fixed here (1x, the high-resolution window, "
              "or dual raster)\n");
    EXPECT_EQ(host_dynres_force(3), -1);

    dynres_set_scale_applier(accept_scale);
    s.live_scale = true;
    testing::internal::CaptureStdout();
    dynres_configure(s);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "morvelant: dynamic resolution on: 2x..6x (480..1440 lines)\n");
    EXPECT_EQ(host_dynres_force(40), 6);
    EXPECT_EQ(host_dynres_force(3), 3);
    EXPECT_EQ(dynres_state().applied, 3);
    EXPECT_EQ(host_dynres_force(0), 3);
    dynres_set_scale_applier([](int) { return 0; });
    EXPECT_FALSE(dynres_apply_level(4));  // a renderer that refuses leaves the level
    EXPECT_EQ(dynres_state().applied, 3);
    EXPECT_EQ(dynres_state().deferred, 1u);
    dynres_set_scale_applier(nullptr);
    dynres_shutdown();
}

// PSX_DYNRES_FORCE turns it on by itself and forces its level; PSX_DYNRES_TRACE gets a
// line per fed frame.
TEST(Dynres, ForceAndTraceFromTheEnvironment) {
    vt_test::TempDir dir;
    const std::string trace = dir.path() + "/dynres.csv";
    setenv("PSX_DYNRES_FORCE", "3", 1);
    setenv("PSX_DYNRES_TRACE", trace.c_str(), 1);
    dynres_set_scale_applier(accept_scale);
    dynres_setup s;
    s.live_scale = true, s.floor = 1, s.ceiling = 4, s.start = 4;
    testing::internal::CaptureStdout();
    dynres_configure(s);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(dynres_state().enabled);
    EXPECT_EQ(dynres_state().applied, 3);
    for (int i = 0; i < 4; ++i) dynres_frame_sample(10 + i * kBudget, kBudget, kBudget, 0.5 * kBudget, 1, i ? nullptr : "boot");
    dynres_shutdown();
    unsetenv("PSX_DYNRES_FORCE");
    unsetenv("PSX_DYNRES_TRACE");
    dynres_set_scale_applier(nullptr);
    const std::string text = vt_test::read_file(trace);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
    EXPECT_NE(text.find(",direct,"), std::string::npos);
    EXPECT_NE(text.find(",boot,3,"), std::string::npos);
}

}  // namespace
