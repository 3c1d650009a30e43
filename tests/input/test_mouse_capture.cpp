// The mouse capture record with no client: marked presses are dropped until let go,
// relative mode is never taken.
#include <gtest/gtest.h>

#include "devices/input/mouse_capture.h"
#include "input_env.h"

namespace {

TEST(MouseCapture, MarkedPressesAreDroppedUntilReleased) {
    keybinds_reset_all();
    host_mouse_reset();
    const host_mouse_event right_down{HOST_MOUSE_EVENT_BUTTON_DOWN, 3, 0}, right_up{HOST_MOUSE_EVENT_BUTTON_UP, 3, 0};
    const host_mouse_event alt_down{HOST_MOUSE_EVENT_KEY_DOWN, 0, 226}, alt_up{HOST_MOUSE_EVENT_KEY_UP, 0, 226};
    for (const host_mouse_event* e : {&right_down, &right_up, &alt_down, &alt_up})
        EXPECT_FALSE(host_mouse_handle_event(e));

    host_mouse_mark_release(nullptr, 3);
    host_mouse_mark_release(nullptr, 7);
    EXPECT_TRUE(keybinds_release_pending(1, 515));
    EXPECT_TRUE(host_mouse_handle_event(&right_down));
    EXPECT_TRUE(host_mouse_handle_event(&alt_down));
    EXPECT_TRUE(host_mouse_handle_event(&right_up));
    EXPECT_FALSE(keybinds_release_pending(1, 515));
    EXPECT_FALSE(host_mouse_handle_event(&right_down));
    EXPECT_TRUE(keybinds_release_pending(1, 226));

    host_mouse_release();
    EXPECT_FALSE(host_mouse_capture_active());
    EXPECT_EQ(host_mouse_record()->relative_taken, 0);
    EXPECT_EQ(host_mouse_record()->buttons, 0xFFFF);
    // No window is attached without a client: relative mode reads as refused.
    EXPECT_EQ(host_mouse_record()->set_relative(nullptr, 1), 0);
    EXPECT_EQ(host_mouse_record()->set_relative(nullptr, 0), 1);
}

}  // namespace
