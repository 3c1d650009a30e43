// Tests with the game window: SDL's offscreen driver, the window in the front end's
// record as a windowed run has it, and everything released after.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/frame/front_end_state.h"
#include "platform/sdl/sdl_video.h"

class OffscreenWindow : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        char error[256] = "";
        ASSERT_TRUE(platform_sdl_video_start(error, sizeof error)) << error;
        host_front().sdl_video = true;
        host_front().window = platform_sdl_window_create("test", 320, 240, 0, error, sizeof error);
        ASSERT_NE(host_front().window, nullptr) << error;
        host_front().headless = false;
        host_front().scale = 1;
    }
    void TearDown() override { host_front_end_release(); }
};
