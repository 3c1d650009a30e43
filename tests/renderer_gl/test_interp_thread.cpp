// The presenter thread on the test's own X server (GLX lets its context and the game's
// hold the window together): the renderer's set-interpolation call starts it, the first
// capture is the renderer's to present and the second the thread's, which then shows
// pictures at its own rate until the renderer's shutdown joins it; the host overlay's
// layer shows over the thread's pictures in the window.
#include <epoxy/gl.h>
#include <stdio.h>

#include <chrono>
#include <string>
#include <thread>

#include "fresh_process.h"
#include "gl_child.h"
#include "gl_fixture.h"
#include "overlay_menu.h"
#include "core/time/sched.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/interp/interp_frame.h"
#include "renderer_gl/interp/interp_overlay.h"
#include "renderer_gl/interp/interp_thread.h"
#include "platform/sdl/sdl_window.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/present/gl_present_internal.h"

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

// The window's pixel at (x, y) from the top left, as the X server holds it: "R G B".
std::string shown_pixel(int x, int y) {
    const std::string command = std::string(VT_XWIN_PROBE) + " present pixel " + std::to_string(x) + " " +
                                std::to_string(y) + " 2>/dev/null";
    FILE* probe = popen(command.c_str(), "r");
    if (!probe) return "no probe";
    char line[64] = "";
    if (!fgets(line, sizeof line, probe)) line[0] = 0;
    pclose(probe);
    std::string text = line;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

bool near(const std::string& shown, int r, int g, int b) {
    int c[3] = {-9, -9, -9};
    if (sscanf(shown.c_str(), "%d %d %d", &c[0], &c[1], &c[2]) != 3) return false;
    return abs(c[0] - r) <= 2 && abs(c[1] - g) <= 2 && abs(c[2] - b) <= 2;
}

std::string overlay_run() {
    if (!presenter_on(64, 48, 1)) return "no renderer context";
    // Shown, so that the window holds what the presenter swaps into it.
    platform_sdl_window_show(gl_presenter.window);
    OverlayMenu overlay(0x30);
    // The captured picture: blue.
    glBindFramebuffer(GL_FRAMEBUFFER, gl.scaled_fbo);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_renderer_set_interpolation(1, 60.0, 120.0, 0);
    std::string fault;
    submit();
    interp_frame_presented(64, 48);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sched_add_cycles_slow(564480);
    if (!submit()) fault += "the second capture was left to the renderer; ";
    // As the renderer's present does after a taken frame.
    interp_frame_prepare(64, 48);
    if (interp_overlay.current < 0) fault += "no layer; ";
    const uint64_t from = gl_renderer_get_interp_count();
    for (int ms = 0; ms < 5000 && gl_renderer_get_interp_count() < from + 5; ms += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The overlay's squares lie 8 rows up from the bottom of the 48-row window.
    const std::string square = shown_pixel(10, 34), half = shown_pixel(34, 34), bare = shown_pixel(20, 10);
    if (!near(square, 255, 0, 0) || !near(half, 128, 0, 127) || !near(bare, 0, 0, 255))
        fault += "square " + square + ", half " + half + ", elsewhere " + bare + "; ";
    gl_renderer_shutdown();
    return fault;
}

TEST(InterpThread, TheOverlaysLayerShowsOverTheThreadsPictures) {
    vt_test::in_fresh_process([] { expect_no_fault_under_glx(overlay_run); });
}

TEST(InterpThread, UnderGlxTheThreadShowsTheCapturesFromTheSecondOn) {
    vt_test::in_fresh_process([] { expect_no_fault_under_glx(presenter_run); });
}

}  // namespace
}  // namespace gl_test
