/*
 * Checks the save-state menu through a fake host whose clock, held keys, pad word, event queue and
 * counters live in fake(). Key events are passed straight to savestate_menu_key, while held keys,
 * the pad and the pad binding are set in fake() and take effect when step moves the clock and runs
 * one pad pass. Menu and save-state data outlive a single test, so the fixture resets them before
 * each one and clears the host side again afterwards. The last test runs the whole loop, fed from
 * the fake's event queue.
 */
#include <gtest/gtest.h>

#include "host/menu/menu_input.h"
#include "host/menu/savestate_menu_host.h"
#include "menu_fakes.h"
#include "state/menu/savestate_menu.h"
#include "state/rewind/rewind.h"
#include "state/savestate.h"
#include "temp_dir.h"

namespace {

using menu_test::fake;
using menu_test::key_event;

// The gate is a plain function pointer that can carry no state, so the flag sits at file scope and
// SetUp must clear it for the next test.
bool locked = false;
bool is_locked() { return locked; }

class SaveMenu : public ::testing::Test {
protected:
    void SetUp() override {
        menu_test::install_fake();
        savestate_menu_host_reset();
        savestate_menu_reset();
        savestate_reset();
        rewind_reset();
        locked = false;
        savestate_menu_gates g{};
        g.mode_locked = is_locked;
        savestate_menu_set_gates(&g);
    }
    void TearDown() override {
        savestate_menu_host_reset();
        savestate_reset();
        host_menu_set_input(nullptr);
    }
    // One pass of the loop's pad step after `ms`.
    void step(uint64_t ms) {
        fake().now += ms;
        savestate_menu_pad_step(fake().now);
    }
};

// The event pump opens the menu with the key's code, which differs from its scancode.
TEST_F(SaveMenu, TheOpeningKeyHeldNeitherClosesNorActsUntilItsKeyUp) {
    constexpr int32_t kF7Code = 0x40000040;
    savestate_menu_open(kF7Code);
    ASSERT_TRUE(savestate_menu_is_open());
    // Still the press that opened the menu: it repeats until the key-up below, and only the press
    // after that counts as a wish to close.
    savestate_menu_key(kF7Code, HOST_KEY_F7, 0, 0);
    EXPECT_TRUE(savestate_menu_is_open());
    savestate_menu_key_up(kF7Code);
    savestate_menu_key(kF7Code, HOST_KEY_F7, 0, 0);
    EXPECT_FALSE(savestate_menu_is_open());
}

TEST_F(SaveMenu, DigitsChooseSlotsAndArrowsStepWithWrap) {
    savestate_menu_open(0);
    struct Case {
        int key, slot;
    };
    for (const Case& c : {Case{HOST_KEY_1, 0}, Case{HOST_KEY_1 + 8, 8}, Case{HOST_KEY_0, 9}, Case{HOST_KEY_MINUS, 10},
                          Case{HOST_KEY_EQUALS, 11}}) {
        savestate_menu_key(0, c.key, 0, 0);
        EXPECT_EQ(savestate_menu_slot(), c.slot) << c.key;
    }
    // The zero-length passes run the pad step with the clock standing still, so both wraps must
    // come from the single presses and not from a repeat.
    savestate_menu_key(0, HOST_KEY_RIGHT, 0, 0);
    step(0);
    EXPECT_EQ(savestate_menu_slot(), 0) << "11 wraps to 0";
    step(0);
    savestate_menu_key(0, HOST_KEY_LEFT, 0, 0);
    step(0);
    EXPECT_EQ(savestate_menu_slot(), 11) << "0 wraps to 11";
    int open = 0, slot = -1, status = 0;
    savestate_menu_state(&open, &slot, &status);
    EXPECT_EQ(open, 1);
    EXPECT_EQ(slot, 11) << "published to the picture";
}

TEST_F(SaveMenu, HeldRightMovesOnceThenOncePerPassAfter160ms) {
    savestate_menu_open(0);
    fake().keys = {HOST_KEY_RIGHT};
    step(0);
    EXPECT_EQ(savestate_menu_slot(), 1);
    // 80 + 79 makes 159 ms since the first move, one short of the repeat delay; the next single
    // millisecond completes 160 and moves to slot 2.
    step(80);
    step(79);
    EXPECT_EQ(savestate_menu_slot(), 1);
    step(1);
    EXPECT_EQ(savestate_menu_slot(), 2);
    step(160);
    EXPECT_EQ(savestate_menu_slot(), 3);
    fake().keys = {HOST_KEY_LEFT, HOST_KEY_RIGHT};
    step(160);
    EXPECT_EQ(savestate_menu_slot(), 4) << "Left with Right goes right";
    fake().keys.clear();
    step(8);
    fake().keys = {HOST_KEY_RIGHT};
    step(8);
    EXPECT_EQ(savestate_menu_slot(), 5) << "a fresh press moves at once";
}

TEST_F(SaveMenu, ReturnLoadsShiftReturnSavesAndAnEmptySlotKeepsItOpen) {
    vt_test::TempDir dir;
    savestate_configure(dir.path().c_str(), 1, 2, "tag", 3);
    savestate_menu_open(0);
    // L and plain Return both ask for a load, and a load that finds nothing must leave the menu up
    // so that another slot can be chosen.
    savestate_menu_key(0, HOST_KEY_L, 0, 0);
    EXPECT_TRUE(savestate_menu_is_open()) << "slot 0 holds no state";
    savestate_menu_key(0, HOST_KEY_RETURN, 0, 0);
    EXPECT_TRUE(savestate_menu_is_open());
    savestate_menu_key(0, HOST_KEY_RETURN, HOST_KEY_MOD_SHIFT, 0);
    EXPECT_FALSE(savestate_menu_is_open()) << "Shift+Return saves";
    EXPECT_GT(savestate_pending(), 0);
}

TEST_F(SaveMenu, ALockedModeIgnoresEveryKeyAndSaysSo) {
    vt_test::TempDir dir;
    savestate_configure(dir.path().c_str(), 1, 2, "tag", 3);
    locked = true;
    savestate_menu_open(0);
    EXPECT_STREQ(savestate_menu_status_text(), "SAVE STATES ARE UNAVAILABLE IN THIS GAME MODE");
    for (int key : {HOST_KEY_S, HOST_KEY_L, HOST_KEY_RETURN}) savestate_menu_key(0, key, HOST_KEY_MOD_SHIFT, 0);
    // Pad bits are active low: a cleared bit is a pressed button, so this word holds Cross and
    // Square down and nothing else.
    fake().pad = uint16_t(0xFFFF & ~(PS_BTN_CROSS | PS_BTN_SQUARE));
    step(8);
    EXPECT_TRUE(savestate_menu_is_open());
    EXPECT_EQ(savestate_pending(), 0);
    int open = 0, slot = 0, status = 0;
    savestate_menu_state(&open, &slot, &status);
    EXPECT_EQ(status, 1);
}

TEST_F(SaveMenu, ThePadBindingClosesOnlyAfterItWasReleasedOnce) {
    savestate_menu_open(0);
    // The binding is already down at the first pass, as when it opened the menu, so it counts for
    // nothing until a pass has seen it up.
    fake().binding = true;
    step(8);
    step(8);
    EXPECT_TRUE(savestate_menu_is_open());
    fake().binding = false;
    step(8);
    fake().binding = true;
    step(8);
    EXPECT_FALSE(savestate_menu_is_open());
}

// The loop stops the motors on entry, and what is held when it closes stays from the game.
TEST_F(SaveMenu, TheLoopServesKeysUntilClosed) {
    constexpr int32_t kF7Code = 0x40000040;
    savestate_menu_open(kF7Code);
    fake().events = {key_event(PLATFORM_SDL_EVENT_KEY_DOWN, HOST_KEY_F7, 0, kF7Code),
                     key_event(PLATFORM_SDL_EVENT_KEY_UP, HOST_KEY_F7, 0, kF7Code)};
    // Escape is queued once two sleeps are counted, which gives the loop its way out and fixes the
    // totals at three sleeps and three redraws. The motor stop must already have happened, once,
    // at each pass.
    fake().on_pass = [] {
        EXPECT_EQ(fake().haptic_stops, 1);
        if (fake().sleeps == 2) fake().events.push_back(key_event(PLATFORM_SDL_EVENT_KEY_DOWN, HOST_KEY_ESCAPE));
    };
    savestate_menu_loop();
    EXPECT_FALSE(savestate_menu_is_open());
    EXPECT_EQ(fake().sleeps, 3);
    EXPECT_EQ(fake().redraws, 3);
    EXPECT_EQ(fake().hold_backs, 1);
}

}  // namespace
