// A child process's SDL on the test's own X server, with the GL attributes set.
#pragma once

#include <unistd.h>

#include "platform/sdl/sdl_gl.h"
#include "platform/sdl/sdl_video.h"
#include "xvfb.h"

namespace gl_test {

// Exits 2 when the child's video cannot start.
inline void child_gl_video_on(const vt_test::Xvfb& x) {
    x.use_for_sdl();
    char error[256] = "";
    if (!platform_sdl_video_start(error, sizeof error)) _exit(2);
    platform_sdl_gl_attributes attributes = platform_sdl_gl_default_attributes();
    platform_sdl_gl_set_attributes(&attributes);
}

}  // namespace gl_test
