// The host's video answers to the debug commands: the request as applied, the window's
// geometry, the wide state, native wide, the display aspect, the netplay stub and the VR
// statistics at their reset; and the one start-up line of dynamic resolution.
#include <gtest/gtest.h>

#include <string>

#include "host/display_settings.h"
#include "host/display_values.h"
#include "host/dynres/dynres_feed.h"
#include "host/host_services.h"
#include "host/netplay/netplay_config.h"
#include "host/queries/host_video_queries.h"

namespace {

// Both tests work on the shared display record that host_display() returns by reference: they copy
// it, write the fields a case needs, call the host functions and put the copy back at the end. The
// first goes through the video queries in one sequence, so later blocks run with what earlier ones
// wrote, such as opengl set to false. The second starts and shuts down dynamic resolution once per
// case and searches the captured output.
TEST(HostVideoQueries, ValuesAndRefusals) {
    host_display_record saved = host_display();
    host_display_record& d = host_display();
    // An internal_resolution of -2 must come back as preset -1, while requested_scale must be the
    // 3 stored in scale.
    d.internal_resolution = -2, d.internal_resolution_override = 0, d.reference_lines = 240, d.scale = 3;
    host_video_geometry_values g;
    host_video_geometry(&g);
    EXPECT_EQ(g.preset, -1);
    EXPECT_EQ(g.requested_scale, 3);
    EXPECT_EQ(g.window_w + g.window_h + g.drawable_w + g.drawable_h, 0);  // no window

    // A software run: the services' request as applied, no live change.
    int32_t res = 0, ss = 0;
    // Both flags start at -1, which neither check below accepts, so the zeros must have been
    // written by the call.
    int live = -1, restart = -1;
    d.opengl = false;
    host_services_new_run();
    host_video_request_status(&res, &ss, &live, &restart);
    EXPECT_EQ(res, 0);
    EXPECT_EQ(ss, 1000);
    EXPECT_EQ(live, 0);
    EXPECT_EQ(restart, 0);
    testing::internal::CaptureStdout();
    host_request_internal_scale(720, false, 1500);
    testing::internal::GetCapturedStdout();
    host_video_request_status(&res, &ss, &live, &restart);
    EXPECT_EQ(res, 0) << "not applied";
    EXPECT_EQ(restart, 1) << "a relaunch is due";
    host_services_new_run();
    dynres_shutdown();

    dynres_shutdown();
    // Ones in the fields make an untouched struct sum to 4 and fail the check.
    host_wide_values w{1, 1, 1, 1};
    host_wide_status(&w);
    EXPECT_EQ(w.dynamic + w.level + w.alloc_scale + w.floor, 0);

    // Set to 2 so that the -1 checked below can only come from host_native_wide_set.
    d.last_mode = 2;
    host_native_wide_set(1);
    EXPECT_EQ(host_native_wide_get(), 1);
    EXPECT_EQ(d.last_mode, -1);  // decided afresh
    host_native_wide_set(0);
    EXPECT_EQ(host_native_wide_get(), 0);

    // The pair 0:0 is refused with adaptive 0 and accepted with adaptive 1, so the flag takes part
    // in the decision. In adaptive mode 1:2 (0.5) and 100:9 (about 11.1) are both refused.
    const struct {
        int n, d, adaptive, accepted;
    } aspects[] = {{16, 9, 0, 1}, {4, 3, 0, 1}, {3, 4, 0, 0}, {0, 0, 0, 0}, {40000, 9, 0, 0}, {-16, 9, 0, 0}, {0, 0, 1, 1}, {21, 9, 1, 1},
                   {1, 2, 1, 0}, {100, 9, 1, 0}};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (const auto& c : aspects) EXPECT_EQ(host_debug_display_aspect(c.n, c.d, c.adaptive), c.accepted) << c.n << ":" << c.d;
    // The last accepted row was 21:9 adaptive, so a fixed 16:9 is set again to give the word below
    // a known value.
    host_debug_display_aspect(16, 9, 0);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(host_display_aspect_word(), pack_display_aspect(16, 9, false));

    char state[8] = "xxxxxxx";
    uint32_t a = 5, b = 6;
    EXPECT_EQ(netplay_status_stub(state, sizeof state, &a, &b), 0);
    EXPECT_EQ(std::string(state), "off");
    EXPECT_EQ(a + b, 0);
    char small[2];
    // Two bytes hold one letter and the terminator, so "off" is cut to "o"; the null counters must
    // be tolerated.
    netplay_status_stub(small, sizeof small, nullptr, nullptr);
    EXPECT_EQ(std::string(small), "o");

    vr_render_pass_snapshot p;
    vr_render_pass_read(&p);
    EXPECT_EQ(p.plans + p.passes + p.refused + p.aborted, 0u);
    EXPECT_EQ(p.last_pass_frame, -1);
    vr_stereo_snapshot s;
    vr_stereo_read(&s);
    EXPECT_EQ(s.attempts + s.pairs, 0u);
    EXPECT_EQ(s.last_eye, -1);
    EXPECT_EQ(s.last_failed_eye, -1);
    // d is a reference, so this assignment writes the saved values back into the shared record.
    d = saved;
}

// A software (or headless) run asked for dynamic resolution says once that it is off.
TEST(HostVideoQueries, DynamicResolutionOffLineOnce) {
    host_display_record saved = host_display();
    const std::string off = "morvelant: dynamic resolution off: the internal scale is fixed here";
    const struct {
        int32_t requested;
        bool opengl;
        int off_lines;
        bool enabled;
    } cases[] = {{1, false, 1, false}, {0, false, 0, false}, {0, true, 0, false}, {1, true, 0, true}};
    // Hands back the scale it is given, so no renderer is needed.
    dynres_set_scale_applier([](int s) { return s; });
    for (const auto& c : cases) {
        host_display().opengl = c.opengl;
        host_display().scale = 2;
        testing::internal::CaptureStdout();
        dynres_init(c.requested);
        const std::string out = testing::internal::GetCapturedStdout();
        int n = 0;
        // The search resumes one character after each hit, so a line printed twice gives n = 2 and
        // fails.
        for (size_t at = out.find(off); at != std::string::npos; at = out.find(off, at + 1)) ++n;
        EXPECT_EQ(n, c.off_lines) << out;
        EXPECT_EQ(dynres_state().enabled, c.enabled);
        dynres_shutdown();
    }
    dynres_set_scale_applier(nullptr);
    host_display() = saved;
}

}  // namespace
