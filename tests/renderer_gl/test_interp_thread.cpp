// The presenter thread on the test's own X server (GLX lets its context and the game's
// hold the window together): the renderer's set-interpolation call starts it, the first
// capture is the renderer's to present and the second the thread's, which then shows
// pictures at its own rate until the renderer's shutdown joins it.
#include <epoxy/gl.h>
#include <stdio.h>

#include <chrono>
#include <string>
#include <thread>

#include "fresh_process.h"
#include "gl_child.h"
#include "gl_fixture.h"
#include "core/time/sched.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/interp/interp_frame.h"
#include "renderer_gl/interp/interp_thread.h"
#include "renderer_gl/present/gl_present.h"

namespace gl_test {
namespace {

bool submit() { return interp_frame_submit(gl.scaled_fbo, 0, 0, 64, 48, 0, 1, 0, -1) != 0; }

// What went wrong, or nothing.
std::string presenter_run() {
    if (!presenter_on(64, 48, 1)) return "no renderer context";
    testing::internal::CaptureStdout();
    gl_renderer_set_interpolation(1, 60.0, 120.0, 0);
    const std::string said = testing::internal::GetCapturedStdout();
    if (said.find("morvelant: GL frame interpolation enabled: 120.0 FPS target on 60.0 Hz display (linear)\n") ==
        std::string::npos)
        return "not enabled: " + said;
    std::string fault;
    if (!interp_presenter_running()) fault += "no presenter thread; ";
    if (submit()) fault += "the first capture was taken from the renderer; ";
    interp_frame_presented(64, 48);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sched_add_cycles_slow(564480);  // the guest's frame between the two
    if (!submit()) fault += "the second capture was left to the renderer; ";
    // A few presents at 120 a second; llvmpipe builds its first draw's shaders meanwhile.
    uint64_t presents = 0;
    for (int ms = 0; ms < 5000 && (presents = gl_renderer_get_interp_count()) < 5; ms += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (presents < 5) fault += "the thread presented " + std::to_string(presents) + " pictures; ";
    gl_renderer_shutdown();
    if (interp_presenter_running()) fault += "the shutdown left the thread running; ";
    return fault;
}

TEST(InterpThread, UnderGlxTheThreadShowsTheCapturesFromTheSecondOn) {
    vt_test::in_fresh_process([] { expect_no_fault_under_glx(presenter_run); });
}

}  // namespace
}  // namespace gl_test
