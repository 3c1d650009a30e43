// What the keyboard and the controllers hold as the events tell it: an injected press
// holds its key or button until its release is taken from the queue, as a real one
// does, and input held back reads released until it was let go once.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "offscreen_video.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_gamepad.h"
#include "platform/sdl/sdl_input_state.h"

namespace {

// Sends three kinds of input, an injected key, an injected controller button and a button set on
// the virtual controller itself, through one sequence of press, hold back, release and press
// again. The fixture starts video, then the gamepad service, then attaches and opens a virtual
// controller, and takes these down in the opposite order. The input state is reset at both ends so
// that nothing held in one test is still held in the next.
class InputState : public OffscreenVideo {
protected:
    void SetUp() override {
        OffscreenVideo::SetUp();
        ASSERT_TRUE(platform_sdl_gamepad_start(nullptr, 0));
        index_ = platform_sdl_gamepad_attach_virtual();
        ASSERT_GE(index_, 0);
        pad_ = platform_sdl_gamepad_open(index_);
        ASSERT_NE(pad_, nullptr);
        platform_sdl_input_state_reset();
    }
    void TearDown() override {
        platform_sdl_gamepad_close(pad_);
        platform_sdl_gamepad_detach_virtual(index_);
        platform_sdl_gamepad_stop();
        platform_sdl_input_state_reset();
        OffscreenVideo::TearDown();
    }
    // An injected edge counts only once it is taken from the queue, so the sequence drains after
    // each press or release before it looks at the state.
    static void drain() {
        platform_sdl_event e{};
        while (platform_sdl_poll_event(&e)) {
        }
    }
    int index_ = -1;
    platform_sdl_gamepad* pad_ = nullptr;
};

TEST_F(InputState, InjectedPressesHoldUntilReleasedAndHeldBackInputWaitsForItsRelease) {
    const int ret = platform_sdl_scancode_from_name("Return");
    const int32_t key = platform_sdl_key_from_scancode(ret);
    const int instance = platform_sdl_gamepad_instance(pad_);
    struct Case {
        const char* what;
        std::function<bool(int down)> press;  // one edge, taken from the queue (or the device)
        std::function<bool()> held;
    };
    const Case cases[] = {
        {"an injected key",
         [&](int down) { return platform_sdl_push_key(down, ret, key, 0, 0) == 1; },
         [&] {
             int count = 0;
             const uint8_t* keys = platform_sdl_keyboard_state(&count);
             // The array is indexed by scancode and reaches only to count, so the pointer and the
             // bound are tested before the element is read; a missing entry counts as released.
             EXPECT_EQ(keys && ret < count && keys[ret], platform_sdl_key_down(ret) == 1) << "both forms agree";
             return platform_sdl_key_down(ret) == 1;
         }},
        {"an injected button",
         [&](int down) { return platform_sdl_push_gamepad_button(down, PLATFORM_SDL_BUTTON_START, instance) == 1; },
         [&] { return platform_sdl_gamepad_button(pad_, PLATFORM_SDL_BUTTON_START) == 1; }},
        {"a controller's own button",
         [&](int down) {
             // This edge is set on the device and not pushed as an event, so an update is needed
             // before the new button state can be seen.
             const bool set = platform_sdl_gamepad_set_virtual_button(pad_, PLATFORM_SDL_BUTTON_SOUTH, down) == 1;
             platform_sdl_gamepad_update();
             return set;
         },
         [&] { return platform_sdl_gamepad_button(pad_, PLATFORM_SDL_BUTTON_SOUTH) == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.held());
        ASSERT_TRUE(c.press(1));
        drain();
        EXPECT_TRUE(c.held()) << "a press holds";
        platform_sdl_hold_back_held_input();
        EXPECT_FALSE(c.held()) << "held back while still down";
        // Draining again shows that nothing left in the queue brings the held state back.
        drain();
        EXPECT_FALSE(c.held());
        // The input reads released both before and after this edge, so only the fresh press that
        // follows can show that the holding back has ended.
        ASSERT_TRUE(c.press(0));
        drain();
        EXPECT_FALSE(c.held());
        ASSERT_TRUE(c.press(1));
        drain();
        EXPECT_TRUE(c.held()) << "a fresh press counts again";
        ASSERT_TRUE(c.press(0));
        drain();
        EXPECT_FALSE(c.held()) << "its release ends it";
    }
}

}  // namespace
