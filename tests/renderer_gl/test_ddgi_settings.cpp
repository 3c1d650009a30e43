// Probe lighting's switches: the PSX_DDGI_ overrides act once and only when allowed
// (a switch only for "1", strengths clamped), a failed start says so and keeps every
// switch off while frames go on showing, a pose is lit once into the other buffer, and
// the sun goes with the last lighting switch.
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "ddgi_fixture.h"
#include "ddgi_level_fixture.h"
#include "gl_fixture.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/ddgi_gl/ddgi_gl_common.h"
#include "renderer_gl/ddgi_gl/ddgi_gl_level.h"
#include "renderer_gl/ddgi_gl/ddgi_lamp.h"
#include "renderer_gl/ddgi_gl/ddgi_render.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/thread/render_thread.h"

namespace {

const char* const kVariables[] = {"PSX_DDGI_STRENGTH", "PSX_DDGI_LIGHT", "PSX_DDGI_SHADOW_STRENGTH",
                                  "PSX_DDGI_LAMP_STRENGTH", "PSX_DDGI_SHADOWS", "PSX_DDGI_LAMPS",
                                  "PSX_DDGI_SUN", "PSX_DDGI_LAMP_VIEW"};

void switches_off() {
    gl_renderer_set_ddgi(0);
    gl_renderer_set_ddgi_lamps(0);
    gl_renderer_set_ddgi_shadows(0);
    gl_renderer_set_ddgi_sun(0);
}

class DdgiSettings : public ddgi_test::DdgiCapture {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl_test::presenter_on(320, 240, 1));
        DdgiCapture::SetUp();
        for (const char* v : kVariables) unsetenv(v);
        ddgi_render_reset();
        switches_off();
        gl_renderer_set_ddgi_environment(1);
        gl_renderer_set_ddgi_strength(1.0f);
        gl_renderer_set_ddgi_lamp_strength(1.5f);
    }
    void TearDown() override {
        for (const char* v : kVariables) unsetenv(v);
        ddgi_inject_program_fault(0);
        ddgi_render_reset();
        switches_off();
        gl_renderer_set_ddgi_strength(1.0f);
        gl_renderer_set_ddgi_lamp_strength(1.5f);
        DdgiCapture::TearDown();
    }
};

TEST_F(DdgiSettings, OverridesActOnceThroughTheirSetters) {
    gl_renderer_set_ddgi_shadows(1);
    setenv("PSX_DDGI_STRENGTH", "3", 1);
    setenv("PSX_DDGI_LAMP_STRENGTH", "-1", 1);
    setenv("PSX_DDGI_SHADOWS", "0", 1);  // only "1" acts: shadows stay on
    setenv("PSX_DDGI_LAMPS", "1", 1);
    setenv("PSX_DDGI_SUN", "yes", 1);
    ddgi_render(120.0f);
    EXPECT_FLOAT_EQ(gl_settings.ddgi_strength, 2.0f);
    EXPECT_FLOAT_EQ(gl_settings.ddgi_lamp_strength, 0.0f);
    EXPECT_EQ(gl_renderer_get_ddgi_shadows(), 1);
    EXPECT_EQ(gl_renderer_get_ddgi_lamps(), 1);
    EXPECT_EQ(gl_renderer_get_ddgi_sun(), 0);
    setenv("PSX_DDGI_STRENGTH", "0.5", 1);
    ddgi_render(120.0f);
    EXPECT_FLOAT_EQ(gl_settings.ddgi_strength, 2.0f) << "read once";
}

TEST_F(DdgiSettings, DisallowedOverridesTakeNoEffect) {
    gl_renderer_set_ddgi_environment(0);
    setenv("PSX_DDGI_STRENGTH", "0.25", 1);
    setenv("PSX_DDGI_LIGHT", "1", 1);
    setenv("PSX_DDGI_LAMPS", "1", 1);
    ddgi_render(120.0f);
    EXPECT_FLOAT_EQ(gl_settings.ddgi_strength, 1.0f);
    EXPECT_EQ(gl_renderer_get_ddgi(), 0);
    EXPECT_EQ(gl_renderer_get_ddgi_lamps(), 0);
}

TEST_F(DdgiSettings, AFailedStartSwitchesEverythingOffAndFramesStillShow) {
    gl_renderer_set_ddgi(1);
    gl_renderer_set_ddgi_lamps(1);
    gl_renderer_set_ddgi_shadows(1);
    ASSERT_EQ(gl_renderer_get_ddgi_lamps(), 1);
    plain_triangle(ddgi_test::new_pose());  // a pose to light
    ddgi_inject_program_fault(1);
    testing::internal::CaptureStdout();
    ddgi_render(120.0f);
    ddgi_render(120.0f);
    fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "morvelant: GL probe lighting could not start, switched off\n");
    EXPECT_TRUE(ddgi_lighting_blocked());
    EXPECT_EQ(gl_renderer_get_ddgi(), 0);
    EXPECT_EQ(gl_renderer_get_ddgi_lamps(), 0);
    EXPECT_EQ(gl_renderer_get_ddgi_shadows(), 0);
    gl_renderer_set_ddgi_lamps(1);
    EXPECT_EQ(gl_renderer_get_ddgi_lamps(), 0) << "blocked";
    const uint64_t swaps = gl_present_swap_count();
    gl_renderer_invalidate_history();
    gl_renderer_present_display(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(gl_present_swap_count(), swaps + 1);
}

TEST_F(DdgiSettings, APoseIsLitOnceAndItsFrameHierarchyFlips) {
    gl_renderer_set_ddgi_lamps(1);
    gl_renderer_set_ddgi(1);
    plain_triangle(ddgi_test::new_pose());
    ddgi_render(120.0f);
    const ddgi_light_state* kept = ddgi_kept_state();
    ASSERT_TRUE(kept->valid);
    const int first = kept->bvh_buffer;
    EXPECT_NEAR(kept->camera[2], -1000.0f, 1e-3);
    plain_triangle(ddgi_test::new_pose());
    ddgi_render(120.0f);
    EXPECT_EQ(ddgi_kept_state()->bvh_buffer, first ^ 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}


TEST_F(DdgiSettings, WithPsxDdgiSetTheThirtyFirstLitFrameSaysWhatItLit) {
    gl_renderer_set_ddgi_shadows(1);
    setenv("PSX_DDGI", "2", 1);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 31; ++i) {
        plain_triangle(ddgi_test::new_pose());
        ddgi_render(120.0f);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("PSX_DDGI");
    // One face (its corners wound away from the eye at (0, 0, -1000)), no fit, no lamps.
    const std::string line =
        "ddgi light: update 0, 0 of 1 drawn faces wind toward the eye, fit lamps 0 ambient 0.0000 sun 0.0000, 0 "
        "lamps, probes dark, camera 0 0 -1000\n";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find("ddgi light: update"), err.rfind("ddgi light: update")) << "one line in 60";
}

// A level with a fitted sun straight above lights a pose with shadows and the sun on;
// the sun stays while either lighting switch is on and goes with the last of them, from
// the state kept for in-between frames and from the passes' input.
TEST_F(DdgiSettings, TheSunGoesWithTheLastLightingSwitch) {
    std::vector<ddgi_face> floor(2);
    const float corners[2][3][3] = {{{-4000, 200, 0}, {4000, 200, 0}, {-4000, 200, 8000}},
                                    {{4000, 200, 0}, {4000, 200, 8000}, {-4000, 200, 8000}}};
    for (int i = 0; i < 2; ++i) std::memcpy(floor[i].world, corners[i], sizeof corners[i]);
    ASSERT_TRUE(ddgi_gl_test::submit_and_upload(floor, 0));
    DdgiGlLevel& l = ddgi_gl_level;
    l.fit = ddgi_fit{};
    l.fit.sun_strength = 0.6f;
    l.fit.sun_direction[1] = -1;
    l.have_fit = l.fit_sun = true;
    struct Step {
        int lamps, shadows;
        bool sun_kept;
    } steps[] = {{1, 1, true}, {0, 1, true}, {1, 0, true}, {0, 0, false}};
    for (const Step& step : steps) {
        gl_renderer_set_ddgi_sun(1);
        gl_renderer_set_ddgi_lamps(1);
        gl_renderer_set_ddgi_shadows(1);
        plain_triangle(ddgi_test::new_pose());
        ddgi_render(120.0f);
        ASSERT_GT(ddgi_kept_state()->sun_strength, 0.0f);
        ASSERT_EQ(ddgi_kept_state()->map_set, 0);
        ASSERT_NE(ddgi_lamp_input.sun_map, 0u);
        gl_renderer_set_ddgi_lamps(step.lamps);
        gl_renderer_set_ddgi_shadows(step.shadows);
        EXPECT_EQ(ddgi_kept_state()->sun_strength > 0.0f, step.sun_kept) << step.lamps << step.shadows;
        EXPECT_EQ(ddgi_kept_state()->map_set == 0, step.sun_kept) << step.lamps << step.shadows;
        EXPECT_EQ(ddgi_lamp_input.sun_map != 0u, step.sun_kept) << step.lamps << step.shadows;
        EXPECT_EQ(ddgi_lamp_input.sun[3] > 0.0f, step.sun_kept) << step.lamps << step.shadows;
    }
    ddgi_level_forget();
}

// With the render thread the guest thread prepares the pose's slot as the present is
// queued and the render thread lights that slot when it runs the present.
class DdgiFrameOnRenderThread : public ddgi_test::DdgiCapture {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl_test::render_thread_on(320, 240));
        DdgiCapture::SetUp();
        ddgi_render_reset();
        gl_renderer_set_ddgi_environment(0);
        gl_renderer_set_ddgi(1);
        gl_renderer_set_ddgi_lamps(1);
    }
    void TearDown() override {
        switches_off();
        gl_renderer_set_ddgi_environment(1);
        render_thread_sync("done");
        gl_test::render_thread_off();
        DdgiCapture::TearDown();
    }
};

TEST_F(DdgiFrameOnRenderThread, TheQueuedSlotIsLitOnTheRenderThread) {
    const uint32_t pose = ddgi_test::new_pose();
    plain_triangle(pose);
    render_thread_frame_boundary();  // the setters' syncs hand the context back
    ASSERT_FALSE(render_thread_held_by_caller());
    gl_renderer_present_display(0, 0, 320, 240, 0, 0);
    render_thread_sync("read");
    uint64_t renders = 0, updates = 0;
    float row = 0, update_row = 0;
    ddgi_render_calls(&renders, &row, &updates, &update_row);
    EXPECT_EQ(update_row, 120.0f);
    ASSERT_TRUE(ddgi_kept_state()->valid);
    EXPECT_EQ(ddgi_kept_state()->pose, pose);
    // The same pose again is not queued again: the state stays that frame's.
    const uint64_t before = updates;
    render_thread_frame_boundary();
    gl_renderer_present_display(0, 0, 320, 240, 0, 0);
    render_thread_sync("read");
    ddgi_render_calls(&renders, &row, &updates, &update_row);
    EXPECT_EQ(updates, before + 1);
    EXPECT_EQ(ddgi_kept_state()->pose, pose);
}

}  // namespace
