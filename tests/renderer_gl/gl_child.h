// A child process's SDL on the test's own X server, with the GL attributes set.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "child_process.h"
#include "temp_dir.h"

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

// `body` in a child on an X server of the test's own (GLX): the test fails with what
// the body names as wrong (empty when nothing). Run it inside a fresh copy of the
// program so that SDL starts on x11.
inline void expect_no_fault_under_glx(const std::function<std::string()>& body) {
    vt_test::TempDir folder;
    vt_test::Xvfb x(folder.path());
    ASSERT_TRUE(x.up());
    const vt_test::ChildResult r = vt_test::run_in_child([&x, &body] {
        child_gl_video_on(x);
        const std::string fault = body();
        fprintf(stdout, "%s", fault.c_str());
        fflush(stdout);
        _exit(fault.empty() ? 0 : 1);
    });
    // The fresh process shows only its standard error.
    if (r.exit_code != 0) fprintf(stderr, "%s%s\n", r.out.c_str(), r.err.c_str());
    EXPECT_EQ(r.exit_code, 0);
}

}  // namespace gl_test
