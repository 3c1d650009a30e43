// The settings menu as the host drives it, with Dear ImGui on a hidden offscreen window's
// OpenGL context: the keys and pad buttons it takes and leaves, its poll bits and the
// first size of its window.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "game/controls/controls_state.h"
#include "game/menu/crosshair_style.h"
#include "game/menu/menu.h"
#include "game/menu/menu_internal.h"
#include "files.h"
#include "game/settings/live.h"
#include "gl_fixture.h"
#include "host/host_services.h"
#include "keybinds_folder.h"
#include "menu_fakes.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_gamepad.h"
#include "platform/sdl/sdl_window.h"

namespace menu = vantorque::menu;

namespace {

int scancode(const char* name) { return platform_sdl_scancode_from_name(name); }

// The empty braces zero every field not set here, so an event built without modifiers has none
// held. Only key-down events are made, since none of these tests sends a key's release.
platform_sdl_event key(const char* name, int repeat = 0, uint32_t modifiers = 0) {
    platform_sdl_event e{};
    e.kind = PLATFORM_SDL_EVENT_KEY_DOWN;
    e.scancode = scancode(name);
    e.repeat = repeat;
    e.modifiers = modifiers;
    return e;
}

// instance tells one pad from another. The hint test needs it, because a press and its release
// must come from the same pad.
platform_sdl_event pad(bool down, int button, int instance) {
    platform_sdl_event e{};
    e.kind = down ? PLATFORM_SDL_EVENT_GAMEPAD_BUTTON_DOWN : PLATFORM_SDL_EVENT_GAMEPAD_BUTTON_UP;
    e.button = button;
    e.instance = instance;
    return e;
}

// The 0 is the same first argument that SetUp gives attach and that poll, render and detach get. A
// false answer means the menu left the event for the game.
bool consumed(const platform_sdl_event& e) { return menu::handle_event(0, &e) != 0; }

class MenuHost : public ::testing::Test {
protected:
    // The fakes, the live settings and the settings path are globals that outlive a test, so they
    // are put in a known state before attach runs. The path in particular must be set first, so
    // that attach and the save on closing use this test's folder. A failed ASSERT here makes
    // GoogleTest skip the test body.
    void SetUp() override {
        ASSERT_TRUE(gl_test::gl_context_ready()) << "no offscreen GL context";
        menu_fakes = {};
        vantorque::controls::state().crosshair_shown = false;
        vantorque::settings::reset_live_state();
        settings_file = dir.path() + "/settings.toml";
        host_set_settings_path(settings_file);
        menu::attach(0, gl_test::test_window, 2);
        ASSERT_TRUE(menu::state().imgui_ready);
    }
    // detach goes first, while the path still points into dir. dir is a member, so its folder
    // outlives this method. The rest undoes global state that the next test in the same process
    // would inherit.
    void TearDown() override {
        menu::detach(0);
        vantorque::controls::state().crosshair_shown = false;
        host_set_settings_path({});
        vantorque::settings::reset_live_state();
    }
    // GoogleTest builds a new fixture object for each test, so each starts with its own folder and
    // no settings.toml in it.
    vt_test::TempDir dir;
    KeybindsFolder keys;
    std::string settings_file;
};

// Separate bits, so holding both keys is 0x0041, which the capsule test passes as kCtrl | kShift.
constexpr uint32_t kCtrl = 0x0040, kShift = 0x0001;

// Open state carries from row to row, so the order of the steps is part of the test. Repeats
// matter because a held key sends them: if a repeated grave accent toggled the menu, holding the
// key would make it flicker open and closed.
TEST_F(MenuHost, KeysOpenAndCloseTheMenuAndReachTheGameOtherwise) {
    const struct {
        const char* what;
        platform_sdl_event event;
        bool consumed, open_after;
    } steps[] = {
        {"a repeated grave accent while closed", key("`", 1), false, false},
        {"Escape while closed reaches the game", key("Escape"), false, false},
        {"the grave accent opens", key("`"), true, true},
        {"a repeat of it goes to the menu", key("`", 1), true, true},
        {"a repeated Escape goes to the menu", key("Escape", 1), true, true},
        {"F12 goes to the menu, not the capsules", key("F12"), true, true},
        {"Escape closes", key("Escape"), true, false},
        {"the grave accent opens again", key("`"), true, true},
        {"and closes", key("`"), true, false},
    };
    for (const auto& s : steps) {
        // The event is handled inside this expectation, so it has to come before the check of the
        // open state it leaves behind.
        EXPECT_EQ(consumed(s.event), s.consumed) << s.what;
        EXPECT_EQ(menu::state().open, s.open_after) << s.what;
    }
    // F12 was sent once, with the menu open. An empty string shows that the capsule handler was
    // never called for it.
    EXPECT_EQ(menu_fakes.capsule_key, "");
}

// Unlike the steps above, these rows are independent and all run with the menu closed. What the
// handler was given and whether the event was consumed are checked apart: Ctrl+F11 is offered in
// both of its rows, so marks is 1 each time, but it is consumed only when mark_key_taken says so.
// F11 without Ctrl is not offered at all, even with mark_key_taken set.
TEST_F(MenuHost, TheCapsuleKeysWorkWhileTheMenuIsClosed) {
    const struct {
        const char* what;
        platform_sdl_event event;
        bool mark_taken, loading, consumed;
        const char* capsule_key;
        int marks;
    } cases[] = {
        {"F12", key("F12"), false, false, true, "000", 0},
        {"Ctrl+Shift+F12, repeated", key("F12", 1, kCtrl | kShift), false, false, true, "111", 0},
        {"Ctrl+F11 while recording", key("F11", 0, kCtrl), true, false, true, "", 1},
        {"Ctrl+F11 otherwise", key("F11", 0, kCtrl), false, false, false, "", 1},
        {"F11 alone", key("F11"), true, false, false, "", 0},
        {"F5 while a capsule loads", key("F5"), false, true, true, "", 0},
        {"F5 otherwise", key("F5"), false, false, false, "", 0},
    };
    for (const auto& c : cases) {
        // Without this reset the counts would add up over the rows, and the second Ctrl+F11 row
        // would see 2 marks instead of 1. It must come before the two answers are set, since it
        // clears them too.
        menu_fakes = {};
        menu_fakes.mark_key_taken = c.mark_taken;
        menu_fakes.state_load_pending = c.loading;
        EXPECT_EQ(consumed(c.event), c.consumed) << c.what;
        EXPECT_EQ(menu_fakes.capsule_key, c.capsule_key) << c.what;
        EXPECT_EQ(menu_fakes.mark_keys, c.marks) << c.what;
    }
}

// The hint remembers which button went down and on which pad, and closes only when a release
// matches both. Each near miss is sent before the matching release: first the right button on pad
// 2, then the wrong button on pad 1.
TEST_F(MenuHost, TheOptionsHintClosesOnAPressAndReleaseOnOnePad) {
    menu::open_options_hint();
    ASSERT_TRUE(menu::state().open && menu::state().hint);
    EXPECT_TRUE(consumed(pad(true, PLATFORM_SDL_BUTTON_NORTH, 1))) << "other buttons are swallowed";
    // -1 means that no closing press is pending. North is swallowed but not remembered, so its
    // release could not close the hint.
    EXPECT_EQ(menu::state().hint_button, -1);
    EXPECT_TRUE(consumed(pad(true, PLATFORM_SDL_BUTTON_SOUTH, 1)));
    EXPECT_TRUE(consumed(pad(false, PLATFORM_SDL_BUTTON_SOUTH, 2))) << "a release on another pad";
    EXPECT_TRUE(menu::state().open);
    EXPECT_TRUE(consumed(pad(false, PLATFORM_SDL_BUTTON_EAST, 1))) << "another button's release";
    EXPECT_TRUE(menu::state().open);
    EXPECT_TRUE(consumed(pad(false, PLATFORM_SDL_BUTTON_SOUTH, 1)));
    EXPECT_FALSE(menu::state().open);
    EXPECT_FALSE(menu::state().hint);
    EXPECT_EQ(menu::last_gamepad(), 1u);
    EXPECT_TRUE(menu::pad_in_use());
    // The event passes through to the game, yet it still moves pad_in_use from the pad to the
    // keyboard. Noting the device in use therefore does not depend on consuming the event.
    EXPECT_FALSE(consumed(key("a"))) << "a key down while closed";
    EXPECT_FALSE(menu::pad_in_use()) << "and the keyboard is in use";

    // This time the press is left without its release. Switching to the window must drop the
    // pending button, as the -1 below checks, or a late release would still count as the hint's.
    menu::open_options_hint();
    EXPECT_TRUE(consumed(pad(true, PLATFORM_SDL_BUTTON_START, 3)));
    EXPECT_TRUE(consumed(key("`"))) << "the grave accent switches to the window";
    EXPECT_TRUE(menu::state().open);
    EXPECT_FALSE(menu::state().hint);
    EXPECT_EQ(menu::state().hint_button, -1);
    // The window is already open here, so the call must leave it alone and not turn it back into
    // the hint.
    menu::open_options_hint();
    EXPECT_FALSE(menu::state().hint) << "not while the menu is open";
}

// The wheel is a fake, so the test sets wheel_open by hand and reads back what the menu passed on:
// the stick's axis and value, and the number of cancels.
TEST_F(MenuHost, AnOpenWheelTakesEveryEventAndEscapeCancelsIt) {
    menu_fakes.wheel_open = true;
    EXPECT_TRUE(consumed(key("a")));
    EXPECT_EQ(menu_fakes.wheel_cancels, 0);
    platform_sdl_event stick{};
    stick.kind = PLATFORM_SDL_EVENT_GAMEPAD_AXIS;
    stick.instance = 4;
    stick.axis = 1;
    // SDL's axis values run from -32768 to 32767, so a third is about 10922. At -20000 the stick
    // is past that in the negative direction, which shows that the distance counts and not the
    // sign.
    stick.value = -20000;
    EXPECT_TRUE(consumed(stick));
    EXPECT_EQ(menu_fakes.stick_axis, 1);
    EXPECT_EQ(menu_fakes.stick_value, -20000);
    EXPECT_EQ(menu::last_gamepad(), 4u) << "a stick past a third of its way";
    // The menu itself is closed, so the wheel alone accounts for this bit.
    EXPECT_EQ(menu::poll(0), 0x10);
    EXPECT_TRUE(consumed(key("Escape")));
    EXPECT_EQ(menu_fakes.wheel_cancels, 1);
    EXPECT_FALSE(menu::state().open);

    // Set again so that this half does not depend on what the Escape above did to the fake.
    menu_fakes.wheel_open = true;
    EXPECT_TRUE(consumed(key("`"))) << "the grave accent opens the menu over a wheel";
    EXPECT_TRUE(menu::state().open);
    EXPECT_FALSE(menu_fakes.wheel_open) << "and cancels it";
}

// The rows are best read by their differences. The crosshair alone gives 0x70, and a notification
// or a capsule line beside it drops 0x40 and leaves 0x30. With the menu open the answer is 0x17:
// the 0x20 and 0x40 bits are gone although the crosshair, a notification and a status line are all
// set.
TEST_F(MenuHost, PollSaysWhatTheMenuDrawsOverTheFrame) {
    menu::set_crosshair_style(1, 120, 3, 80);
    const struct {
        const char* what;
        bool open, crosshair, achievements;
        const char* status;
        int bits;
    } cases[] = {
        {"nothing shown", false, false, false, nullptr, 0},
        {"the menu open", true, true, true, "REC", 0x17},
        {"the crosshair alone", false, true, false, nullptr, 0x70},
        {"the crosshair with a notification", false, true, true, nullptr, 0x30},
        {"the crosshair with the capsule line", false, true, false, "REC", 0x30},
        {"the capsule line", false, false, false, "no capsule", 0x30},
    };
    for (const auto& c : cases) {
        menu::set_open(c.open);
        vantorque::controls::state().crosshair_shown = c.crosshair;
        menu_fakes.achievements_busy = c.achievements;
        menu_fakes.status = c.status;
        EXPECT_EQ(menu::poll(0), c.bits) << c.what;
    }
    // The request must carry the four numbers given to set_crosshair_style at the top, in the same
    // order.
    EXPECT_EQ(menu::crosshair_request(), menu::pack_request({1, 120, 3, 80}));
    menu::set_open(false);
}

// The expected size is 880 x 640, limited to 32 less than the display each way. At 800 x 600 that
// gives 768 x 568, and at 100 x 80 it gives 68 x 48.
TEST_F(MenuHost, TheFirstWindowFitsTheDisplay) {
    // An empty size stands for a player who has never resized the window, so the menu has to work
    // one out from the display. The flag is cleared as well, so that the check at the end sees
    // only what these frames do.
    vantorque::settings::live_settings.game.settings_menu_size = {};
    vantorque::settings::menu_size_changed = false;
    menu::set_open(true);
    const struct {
        int w, h;
        float window_w, window_h;
    } displays[] = {{1920, 1080, 880, 640}, {800, 600, 768, 568}, {100, 80, 68, 48}};
    for (const auto& d : displays) {
        // The SDL backend takes the display's size from the window.
        platform_sdl_window_set_size(gl_test::test_window, d.w, d.h);
        for (int frame = 0; frame < 2; ++frame) menu::render(0, d.w, d.h);
        // Dear ImGui finds a window by its exact title, so a renamed title shows up here as a null
        // pointer.
        const ImGuiWindow* w = ImGui::FindWindowByName("Vantorque Settings");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Size.x, d.window_w) << d.w << " x " << d.h;
        EXPECT_EQ(w->Size.y, d.window_h) << d.w << " x " << d.h;
    }
    EXPECT_FALSE(vantorque::settings::menu_size_changed) << "a display's size is not the player's";
    menu::set_open(false);
}

// The change is recorded as the number 1 but must reach the file as the TOML boolean true. The
// save is tied to closing: the file reads as empty until Escape.
TEST_F(MenuHost, ClosingSavesWhatChanged) {
    ASSERT_TRUE(consumed(key("`")));
    vantorque::settings::record_change("vantorque.mouse_aim", 1);
    EXPECT_EQ(vt_test::read_file(settings_file), "") << "nothing is saved while the menu is open";
    ASSERT_TRUE(consumed(key("Escape")));
    EXPECT_NE(vt_test::read_file(settings_file).find("mouse_aim = true"), std::string::npos)
        << vt_test::read_file(settings_file);
}

TEST_F(MenuHost, TheBuiltInIconLoads) {
    EXPECT_EQ(menu::icon_bmp_size(), 12342);
    EXPECT_EQ(platform_sdl_window_set_icon_bmp(gl_test::test_window, menu::icon_bmp(), menu::icon_bmp_size()), 1);
    // Only the first 1000 of the 12342 bytes are offered, and the setter must refuse them with 0
    // and not take a partial picture.
    EXPECT_EQ(platform_sdl_window_set_icon_bmp(gl_test::test_window, menu::icon_bmp(), 1000), 0) << "cut short";
}

}  // namespace
