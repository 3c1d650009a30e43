// GL contexts through platform/sdl on SDL's offscreen driver: Mesa's llvmpipe over
// EGL, no X server needed.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstdlib>
#include <string>

#include "offscreen_video.h"
#include "platform/sdl/sdl_gl.h"

namespace {

using OffscreenGl = OffscreenVideo;

// Creates a GL context on a hidden window and checks its version and profile, a clear read back
// from it, the lookup of a GL function and the refusal to create a context without a window.
TEST_F(OffscreenGl, HiddenWindowGivesA45CoreContext) {
  EXPECT_STREQ(platform_sdl_video_driver(), "offscreen");
  platform_sdl_gl_attributes attributes = platform_sdl_gl_default_attributes();
  // SDL takes the GL attributes into account when the window is created, so they are set before
  // it.
  platform_sdl_gl_set_attributes(&attributes);
  char error[256] = "";
  platform_sdl_window* window = platform_sdl_window_create(
      "gl", 64, 48, PLATFORM_SDL_WINDOW_HIDDEN | PLATFORM_SDL_WINDOW_OPENGL, error, sizeof error);
  ASSERT_NE(window, nullptr) << error;
  platform_sdl_gl_context* context = platform_sdl_gl_context_create(window, error, sizeof error);
  ASSERT_NE(context, nullptr) << error;
  // epoxy gives the version as ten times the major number plus the minor one: 4.5 is 45.
  EXPECT_GE(epoxy_gl_version(), 45);
  GLint mask = 0;
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
  EXPECT_TRUE(mask & GL_CONTEXT_CORE_PROFILE_BIT);

  // A clear lands in the back buffer and reads back.
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  unsigned char pixel[4] = {};
  // The read comes before the swap, since the back buffer's contents are undefined after one.
  glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[0], 255);
  EXPECT_EQ(pixel[1], 0);
  EXPECT_NE(platform_sdl_gl_proc_address("glDrawArrays"), nullptr);
  platform_sdl_gl_swap(window);

  // The context is released from the thread first, then destroyed, and its window goes last.
  EXPECT_TRUE(platform_sdl_gl_make_current(nullptr, nullptr));
  platform_sdl_gl_context_destroy(context);
  platform_sdl_window_destroy(window);
}

TEST_F(OffscreenGl, ContextWithoutAWindowIsRefusedWithAReason) {
  char error[64] = "";
  EXPECT_EQ(platform_sdl_gl_context_create(nullptr, error, sizeof error), nullptr);
  EXPECT_EQ(std::string(error), "no window");
}

}  // namespace
