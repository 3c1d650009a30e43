// Tests that need windows start SDL's video on its offscreen driver (EGL, no X server).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sdl/sdl_video.h"

class OffscreenVideo : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        char error[256] = "";
        ASSERT_TRUE(platform_sdl_video_start(error, sizeof error)) << error;
    }
    void TearDown() override { platform_sdl_video_stop(); }
};
