// The settings functions: each setter's rule, the reason the synchronised ones give the
// sync seam, and the queued ones' opcodes in call order, without the render thread (the
// queued ones run at once) and with it (they run there, in order with the draws).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/present/gl_present_internal.h"
#include "renderer_gl/present/gl_wide.h"
#include "renderer_gl/thread/render_thread.h"

namespace {

// Runs one table of setter cases twice, without the render thread and with it. A Case makes its
// call, reads the stored result back as a single int and names the sync it expects. The remaining
// tests mostly follow the log of executed opcodes: its count only grows, so a test notes the count
// first and looks at the entries from there on. Settings belong to the process and outlive a test,
// which is why several tests put values back at the end.
struct Case {
    const char* name;
    std::function<void()> call;
    std::function<int()> stored;
    int want;
    const char* reason;  // null for a queued setter
};

// Built once and shared by both modes. Some cases fold two values into one int: aspect 16:9 is 16
// * 10 + 9 = 169, and a radius still at 160 with strength 0.25 is 16000 * 1000 + 25 = 16000025, so
// the refused radius did not hold back the strength.
const std::vector<Case>& setter_cases() {
    static const std::vector<Case> cases = {
        {"aspect 0:9 gives 4:3", [] { gl_renderer_set_display_aspect(0, 9); },
         [] { return gl_presenter.aspect_n * 10 + gl_presenter.aspect_d; }, 43, "gl_renderer_set_display_aspect"},
        {"aspect 16:9", [] { gl_renderer_set_display_aspect(16, 9); },
         [] { return gl_presenter.aspect_n * 10 + gl_presenter.aspect_d; }, 169, "gl_renderer_set_display_aspect"},
        {"lod anisotropy 0 gives 1", [] { gl_renderer_set_texture_lod(1, 0); }, [] { return gl_settings.anisotropy; },
         1, "gl_renderer_set_texture_lod"},
        {"lod anisotropy 64 gives 16", [] { gl_renderer_set_texture_lod(1, 64); },
         [] { return gl_settings.anisotropy; }, 16, "gl_renderer_set_texture_lod"},
        {"multisampling 1 is off", [] { gl_renderer_set_multisampling(1); }, gl_renderer_get_multisampling, 0,
         "gl_renderer_set_multisampling"},
        {"multisampling 4 asks 4", [] { gl_renderer_set_multisampling(4); }, gl_renderer_get_multisampling, 4,
         "gl_renderer_set_multisampling"},
        {"arena level 7 gives 3", [] { gl_renderer_set_arena_level(7); }, [] { return gl_settings.arena_level; }, 3,
         nullptr},
        {"arena level 0 gives 1", [] { gl_renderer_set_arena_level(0); }, [] { return gl_settings.arena_level; }, 1,
         nullptr},
        {"ssao view 9 gives 0", [] { gl_renderer_set_ssao_view(9); }, [] { return gl_settings.ssao_view; }, 0,
         "gl_renderer_set_ssao_view"},
        {"ssao view 4", [] { gl_renderer_set_ssao_view(4); }, [] { return gl_settings.ssao_view; }, 4,
         "gl_renderer_set_ssao_view"},
        {"probe lighting on", [] { gl_renderer_set_ddgi(1); }, gl_renderer_get_ddgi, 1, "gl_renderer_set_ddgi"},
        {"probe lighting off", [] { gl_renderer_set_ddgi(0); }, gl_renderer_get_ddgi, 0, "gl_renderer_set_ddgi"},
        {"ablation mode 4 gives 0", [] { gl_renderer_set_ws_ablate(4); },
         [] { return int(gl_renderer_get_ws_ablate()); }, 0, "gl_renderer_set_ws_ablate"},
        {"strength clamped to 2", [] { gl_renderer_set_ddgi_strength(5.0f); },
         [] { return int(gl_settings.ddgi_strength * 10); }, 20, "gl_renderer_set_ddgi_strength"},
        {"ssao radius 0 is kept out", [] { gl_renderer_set_ssao_shape(0.0f, 0.25f); },
         [] { return int(gl_renderer_get_ssao_radius() * 100) * 1000 + int(gl_renderer_get_ssao_strength() * 100); },
         16000025, "gl_renderer_set_ssao_shape"},
        {"hidden rows -3 give 0", [] { gl_renderer_set_hidden_rows(-3); }, [] { return gl_presenter.hidden_rows; }, 0,
         nullptr},
        {"arena list clamped to 64 pairs", [] {
             // 200 ints are 100 pairs, more than the 64 kept. Static storage is still there when
             // the queued call runs on the other thread.
             static int32_t pairs[200];
             gl_renderer_set_arena_list(pairs, 100);
         }, [] { return gl_settings.arena_list_count; }, 64, nullptr},
    };
    return cases;
}

TEST(GlSettings, EachSetterStoresWhatItsRuleSays) {
    for (const Case& c : setter_cases()) {
        // Replaces the reason the previous case left. Neighbouring cases share a setter, so one
        // that gave no reason could otherwise pass on the old one.
        gl_render_sync("");
        c.call();
        EXPECT_EQ(c.stored(), c.want) << c.name;
        if (c.reason) {
            EXPECT_STREQ(gl_render_last_sync_reason(), c.reason) << c.name;
        }
    }
    // The table ends with 16:9 and 4 samples set; later tests get 4:3 and no multisampling.
    gl_renderer_set_display_aspect(4, 3);
    gl_renderer_set_multisampling(0);
}

// Under EGL (SDL's offscreen driver) the game's context holds the window, so the presenter
// thread cannot take it: interpolation stays off and says so, the target still worked out.
TEST(GlSettings, InterpolationWhoseThreadCannotTakeTheWindowSaysItIsDisabled) {
    // Kind 0 ignores the 24 and asks for the host's 59.94, and kind 1 turns -5 into -1. Kind 2
    // keeps 120, which is above the host rate; the threaded test below gives it 24 and gets 59.94.
    struct Interp {
        double target;
        int kind;
        double asked;
    } cases[] = {{24.0, 0, 59.94}, {-5.0, 1, -1.0}, {120.0, 2, 120.0}};
    for (const Interp& c : cases) {
        testing::internal::CaptureStdout();
        gl_renderer_set_interpolation(1, 59.94, c.target, c.kind);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("morvelant: GL frame interpolation disabled (host 59.9 Hz)\n"), std::string::npos) << out;
        EXPECT_DOUBLE_EQ(gl_interp_asked_target(), c.asked) << c.target;
        int enabled = -1;
        // Starts at values the status should not return, so the 0 results are known to have been
        // written. The status target is 0 while interpolation is off, although the asked target is
        // kept.
        double host = 0, target = -2;
        gl_renderer_get_interp_status(&enabled, nullptr, nullptr, &host, &target, nullptr);
        EXPECT_EQ(enabled, 0);
        EXPECT_DOUBLE_EQ(host, 59.94);
        EXPECT_EQ(target, 0.0);
        EXPECT_FALSE(gl_renderer_geometry_interp_on());
    }
}

TEST(GlSettings, QueuedSettersRunInCallOrderUnderTheirOpcodes) {
    const uint64_t first = gl_executed_opcode_count();
    gl_renderer_set_arena_enabled(1);
    gl_renderer_set_hidden_rows(2);
    gl_renderer_invalidate_history();
    gl_renderer_suspend_interpolation(1);
    gl_renderer_set_game_mode(13, 1);
    const int32_t source[3] = {1, 2, 3};
    gl_renderer_set_prim_source(source);
    const int want[] = {GL_OP_ARENA_ENABLED, GL_OP_HIDDEN_ROWS, GL_OP_INVALIDATE_HISTORY, GL_OP_SUSPEND_INTERP,
                        GL_OP_GAME_MODE, GL_OP_PRIM_SOURCE};
    // Each of the six calls must run exactly one command. The length is asserted first because the
    // loop then indexes the log by it.
    ASSERT_EQ(gl_executed_opcode_count() - first, std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(gl_executed_opcode(first + i), want[i]) << i;
    EXPECT_EQ(gl_presenter.hidden_rows, 2);
    EXPECT_EQ(gl_presenter.forced, 8);
    int suspended = 0;
    gl_renderer_get_interp_status(nullptr, &suspended, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(suspended, 1);
    gl_renderer_suspend_interpolation(0);
    gl_renderer_set_hidden_rows(0);
    // A null source is stored as no source, which clears the present flag.
    gl_renderer_set_prim_source(nullptr);
    EXPECT_EQ(gl_settings.prim_source_present, 0);
}

TEST(GlSettings, TwoEqualSuspendRequestsQueueOneCommand) {
    // Brings the menu request to a known 0 before the count is taken; otherwise the first request
    // for 1 might equal the current value and queue nothing.
    gl_renderer_suspend_interpolation_menu(0);
    const uint64_t first = gl_executed_opcode_count();
    gl_renderer_suspend_interpolation_menu(1);
    gl_renderer_suspend_interpolation_menu(1);
    EXPECT_EQ(gl_executed_opcode_count() - first, 1u);
    // A changed value is queued again, so only the repeated 1 was dropped.
    gl_renderer_suspend_interpolation_menu(0);
    EXPECT_EQ(gl_executed_opcode_count() - first, 2u);
}

// With the render thread: a synchronised setter takes the context with its own name;
// a queued one takes nothing and its value is there once the thread has run it.
class GlSettingsThreaded : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(gl_test::render_thread_on()); }
    void TearDown() override {
        gl_renderer_set_display_aspect(4, 3);
        gl_renderer_set_multisampling(0);
        gl_test::render_thread_off();
    }
    // The render thread holds the context again.
    static void next_frame() { render_thread_frame_boundary(); }
};

TEST_F(GlSettingsThreaded, EachSetterStoresWhatItsRuleSays) {
    for (const Case& c : setter_cases()) {
        // Gives the context back before each case. If it were still held from the last one, a
        // synchronised setter would find it here and the count would not rise.
        next_frame();
        ASSERT_FALSE(render_thread_held_by_caller()) << c.name;
        const uint64_t syncs = render_thread_sync_count();
        c.call();
        if (c.reason) {
            EXPECT_EQ(render_thread_sync_count(), syncs + 1) << c.name;
            EXPECT_STREQ(render_thread_last_sync(), c.reason) << c.name;
        } else {
            EXPECT_EQ(render_thread_sync_count(), syncs) << c.name << " is queued";
            // Waits until the thread has run the queued setter, so its value can be read. It comes
            // after the count check because it adds a sync of its own.
            render_thread_sync("read");
        }
        EXPECT_EQ(c.stored(), c.want) << c.name;
    }
}

TEST_F(GlSettingsThreaded, InterpolationTakesTheHostRateAndUnderEglSaysItIsDisabled) {
    next_frame();
    testing::internal::CaptureStdout();
    // 24 is below the host rate, so the asked target becomes 59.94.
    gl_renderer_set_interpolation(1, 59.94, 24.0, 2);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_STREQ(render_thread_last_sync(), "gl_renderer_set_interpolation");
    EXPECT_NE(out.find("morvelant: GL frame interpolation disabled (host 59.9 Hz)\n"), std::string::npos) << out;
    EXPECT_DOUBLE_EQ(gl_interp_asked_target(), 59.94);
    EXPECT_FALSE(gl_renderer_geometry_interp_on());
}

TEST_F(GlSettingsThreaded, TwoEqualSuspendRequestsQueueOneCommand) {
    next_frame();
    gl_renderer_suspend_interpolation_menu(0);
    // Whatever the 0 request queued is run before the count is read, so it is not taken for one of
    // the commands below.
    render_thread_sync("read");
    const uint64_t first = gl_executed_opcode_count();
    next_frame();
    gl_renderer_suspend_interpolation_menu(1);
    gl_renderer_suspend_interpolation_menu(1);
    // Lets the queue run out before the count is read; the second request for 1 must not appear in
    // it.
    render_thread_sync("read");
    EXPECT_EQ(gl_executed_opcode_count() - first, 1u);
    int suspended = 0;
    gl_renderer_get_interp_status(nullptr, &suspended, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(suspended, 1);
    gl_renderer_suspend_interpolation_menu(0);  // held: runs here at once
    EXPECT_EQ(gl_executed_opcode_count() - first, 2u);
}

TEST_F(GlSettingsThreaded, AQueuedSetterRunsBetweenTheTwoDrawsItWasQueuedBetween) {
    next_frame();
    gl_test::gp0({0xE3000000u, 0xE4000000u | 511u << 10 | 1023u, 0xE5000000u});
    const std::vector<uint32_t> triangle = {0x200000FFu, gl_test::xy(0, 0), gl_test::xy(8, 0), gl_test::xy(0, 8)};
    const uint64_t first = gl_executed_opcode_count();
    gl_test::gp0(triangle);
    // Had the setter run at once it would come first in the log, and had the two equal triangles
    // been joined there would be two entries instead of three.
    gl_renderer_set_arena_level(2);
    gl_test::gp0(triangle);
    // Nothing so far took the context, so all three commands went through the queue and the sync
    // below runs them.
    EXPECT_FALSE(render_thread_held_by_caller());
    render_thread_sync("read");
    ASSERT_EQ(gl_executed_opcode_count() - first, 3u);
    EXPECT_EQ(gl_executed_opcode(first), GL_OP_DRAW);
    EXPECT_EQ(gl_executed_opcode(first + 1), GL_OP_ARENA_LEVEL);
    EXPECT_EQ(gl_executed_opcode(first + 2), GL_OP_DRAW);
    EXPECT_EQ(gl_settings.arena_level, 2);
}

TEST(GlSettings, TheSunPointsFromItsAngles) {
    // 90 and 0 degrees point along x, within the rounding of the sine and cosine. The fourth
    // component holds the first argument.
    gl_renderer_set_ddgi_sun_hint(1, 90.0f, 0.0f);
    EXPECT_NEAR(gl_settings.sun[0], 1.0f, 1e-6);
    EXPECT_NEAR(gl_settings.sun[1], 0.0f, 1e-6);
    EXPECT_EQ(gl_settings.sun[3], 1.0f);
    // With -1 the angles are not used: x is exactly 0, which 35 and 50 degrees would not give.
    gl_renderer_set_ddgi_sun_hint(-1, 35.0f, 50.0f);
    EXPECT_EQ(gl_settings.sun[0], 0.0f);
    EXPECT_EQ(gl_settings.sun[3], -1.0f);
}

}  // namespace
