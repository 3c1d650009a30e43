// The event pump on SDL's dummy video driver: key events through the hotkey map, the
// save-state function keys, repeats, the FPS readout's title, and the pad hotkeys on
// virtual game controllers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "devices/input/host_keymap.h"
#include "devices/input/host_pads.h"
#include "devices/input/mouse_capture.h"
#include "host/audio/audio_output.h"
#include "host/frame/event_pump.h"
#include "host/frame/fast_forward.h"
#include "host/frame/front_end_state.h"
#include "host/frame/pad_hotkeys.h"
#include "host/frame/perf_report.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_gamepad.h"
#include "platform/sdl/sdl_joysticks.h"
#include "platform/sdl/sdl_video.h"
#include "platform/sdl/sdl_window.h"

namespace {

// The cases push SDL events, pump them and compare what the hooks left here. Each logging hook
// appends one word, so a single string shows which hooks ran, how often and in what order. These
// are globals because the hooks are lambdas without captures, and SetUp clears them since the hook
// table is shared by all the cases.
std::string log;
// When set, the game_key hook claims key presses before the hotkeys get them.
bool consume_keys = false;
// Sums the button numbers of presses and releases alike: a full click of button 3 adds 6.
int mouse_seen = 0;

host_event_hooks recording() {
    host_event_hooks h{};
    // Only presses are claimed; a release returns false even while consume_keys is set.
    h.game_key = [](int scancode, int32_t, bool pressed, bool) {
        if (pressed && consume_keys) log += "game" + std::to_string(scancode) + " ";
        return pressed && consume_keys;
    };
    h.request_save = [](int slot) { log += "save" + std::to_string(slot) + " "; };
    h.request_load = [](int slot) { log += "load" + std::to_string(slot) + " "; };
    h.reinsert_disc = [](const char* reason) { log += std::string(reason) + " "; };
    h.toggle_rewind = [] { log += "rewind "; };
    h.savestate_menu_open_by_key = [](int32_t) { log += "menu "; };
    // It only watches: the false result leaves the event to the pump.
    h.filter = [](const platform_sdl_event* e) {
        if (e->kind == PLATFORM_SDL_EVENT_MOUSE_BUTTON_DOWN || e->kind == PLATFORM_SDL_EVENT_MOUSE_BUTTON_UP)
            mouse_seen += e->button;
        return false;
    };
    return h;
}

// The values are SDL's own modifier bits for the left Shift, Ctrl and Alt keys.
constexpr uint32_t kLShift = 0x0001, kLCtrl = 0x0040, kLAlt = 0x0100;
struct Key {
    int scancode;
    int32_t keycode;
};
// SDL forms the keycode of a key without a character as its scancode with bit 30 set: F3 is
// scancode 60, or 0x3C, so 0x4000003C. Letters and Return use their character code.
constexpr Key kF3{60, 0x4000003C}, kKpPlus{87, 0x40000057}, kKpMinus{86, 0x40000056}, kF6{63, 0x4000003F},
    kF9{66, 0x40000042}, kC{6, 'c'}, kF{9, 'f'}, kF8{65, 0x40000041}, kReturn{40, 13};

class EventPump : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // Keeps the readout from depending on the environment the tests were started in.
        unsetenv("PSX_FPS_TELEMETRY");
        char error[256] = "";
        ASSERT_TRUE(platform_sdl_video_start(error, sizeof error)) << error;
        // Static because the pump is given the table's address and uses it in later calls.
        static const host_event_hooks h = recording();
        host_set_event_hooks(&h);
        host_keymap_load(nullptr);
        host_mouse_reset();
        host_events() = host_event_state{};
        fast_forward_state() = fast_forward_record{};
        log.clear();
        consume_keys = false;
        mouse_seen = 0;
    }
    void TearDown() override {
        host_set_event_hooks(nullptr);
        // The window has to go before SDL's video part stops. The pointer is cleared as well,
        // since one case relies on starting without a window.
        if (host_front().window) platform_sdl_window_destroy(host_front().window);
        host_front().window = nullptr;
        platform_sdl_video_stop();
    }
    // Queues a press, the given number of repeats and the release, then pumps once, so a whole
    // keystroke is handled in one call.
    void press(Key k, uint32_t mods = 0, int repeats = 0) {
        platform_sdl_push_key(1, k.scancode, k.keycode, mods, 0);
        for (int i = 0; i < repeats; ++i) platform_sdl_push_key(1, k.scancode, k.keycode, mods, 1);
        platform_sdl_push_key(0, k.scancode, k.keycode, mods, 0);
        host_pump_events();
    }
};

// F3 stands for slot 2: it saves with Shift and loads without. The third keystroke has three
// repeats but adds just one "load2".
TEST_F(EventPump, FunctionKeysSaveWithShiftLoadWithoutAndNeverOnRepeat) {
    press(kF3, kLShift);
    press(kF3);
    press(kF3, 0, 3);
    // F8 is Rewind's: it rewinds and loads nothing; with Shift it is a slot key again.
    press(kF8);
    press(kF8, kLShift);
    EXPECT_EQ(log, "save2 load2 load2 rewind save7 ");
    consume_keys = true;
    // The game claims this press, so the log gains "game60" and no further load.
    press(kF3);
    EXPECT_EQ(log, "save2 load2 load2 rewind save7 game60 ");
}

// Each press or repeat moves the volume by 5: 50 plus three steps is 65, eleven more stop at 100
// instead of reaching 120, and two steps down give 90.
TEST_F(EventPump, VolumeAndReinsertRepeatTheTogglesDoNot) {
    host_set_master_volume(50);
    press(kKpPlus, 0, 2);
    EXPECT_EQ(host_master_volume(), 65);
    press(kKpPlus, 0, 10);
    EXPECT_EQ(host_master_volume(), 100);
    press(kKpMinus, 0, 1);
    EXPECT_EQ(host_master_volume(), 90);
    press(kF6, 0, 4);
    EXPECT_TRUE(host_events().scanlines_on);
    press(kF9, 0, 4);
    EXPECT_TRUE(fast_forward_state().lock);
    press(kF8, 0, 2);
    // Ctrl+C acts on its repeat too, hence two reinserts in the log. Plain C adds none.
    press(kC, kLCtrl, 1);
    press(kC);
    EXPECT_EQ(log, "rewind hotkey_reinsert hotkey_reinsert ");
}

// The mark belongs to one button and lasts for one release. The click after it passes again, and 3
// + 3 + 1 + 1 gives the final 8.
TEST_F(EventPump, AMouseButtonMarkedMustReleaseIsDroppedUntilLetGo) {
    const auto click = [](int button) {
        platform_sdl_push_mouse_button(1, button, 1);
        platform_sdl_push_mouse_button(0, button, 1);
        host_pump_events();
    };
    click(3);
    EXPECT_EQ(mouse_seen, 6);  // unmarked: press and release reach the filter
    mouse_seen = 0;
    host_mouse_mark_release(nullptr, 3);
    click(3);
    EXPECT_EQ(mouse_seen, 0);  // the press and the release that clears the mark
    click(3);
    click(1);
    EXPECT_EQ(mouse_seen, 8);
}

TEST_F(EventPump, AFailedFullscreenSwitchChangesNothing) {
    press(kReturn, kLAlt);  // no window: the switch fails
    EXPECT_EQ(host_window_mode_in_force(), 0);
    char error[256] = "";
    host_front().window = platform_sdl_window_create("t", 64, 48, 0, error, sizeof error);
    ASSERT_NE(host_front().window, nullptr) << error;
    // The mode that Alt+Return switches to; pressing it again returns to 0, windowed.
    host_events().configured_fullscreen = 2;
    press(kReturn, kLAlt);
    EXPECT_EQ(host_window_mode_in_force(), 2);
    // Modifiers must match exactly, so the additional Shift keeps the binding from firing.
    press(kReturn, kLAlt | kLShift);  // not the binding
    EXPECT_EQ(host_window_mode_in_force(), 2);
    press(kReturn, kLAlt);
    EXPECT_EQ(host_window_mode_in_force(), 0);
}

// The title is overwritten by hand while the readout is on, so finding "Base" at the end means the
// pump put it back.
TEST_F(EventPump, TurningTheReadoutOffRestoresTheBaseTitle) {
    char error[256] = "";
    host_front().window = platform_sdl_window_create("Base", 64, 48, 0, error, sizeof error);
    ASSERT_NE(host_front().window, nullptr) << error;
    press(kF);  // on
    host_fps_readout(1);
    platform_sdl_window_set_title(host_front().window, "Base  [Game 60 fps]");
    press(kF);  // off
    EXPECT_STREQ(platform_sdl_window_title(host_front().window), "Base");
}

// Runs the hotkey code against a virtual SDL controller in slot 0. The cases change its buttons
// and axes through hold() and axis(), then query the chord and mask functions directly, without
// the event pump.
class PadHotkeys : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        char error[256] = {};
        ASSERT_TRUE(platform_sdl_gamepad_start(error, sizeof error)) << error;
        host_pad_slots_reset();
        host_pad_hotkeys() = pad_hotkey_record{};
        // The two ids decide the controller type SDL reports; the first case expects PS4 from
        // them.
        const int index = platform_sdl_gamepad_attach_virtual_named("Pad", 0x054C, 0x09CC);
        ASSERT_GE(index, 0);
        pad = platform_sdl_gamepad_open(index);
        ASSERT_NE(pad, nullptr);
        host_pad_slots()[0].gamepad = pad;
        host_pad_slots()[0].instance = platform_sdl_gamepad_instance(pad);
    }
    void TearDown() override {
        // The fixture opened the pad and closes it itself, so the slot gives up its pointer before
        // the slots are reset.
        host_pad_slots()[0].gamepad = nullptr;
        host_pad_slots_reset();
        // SetUp can fail before the pad is opened, leaving this null.
        if (pad) platform_sdl_gamepad_close(pad);
        // Goes from the last index down, because detaching a device shifts the indices after it.
        for (int i = platform_sdl_joystick_count() - 1; i >= 0; --i) platform_sdl_gamepad_detach_virtual(i);
        platform_sdl_gamepad_stop();
        host_pad_hotkeys() = pad_hotkey_record{};
    }
    void hold(int button, bool down) {
        platform_sdl_gamepad_set_virtual_button(pad, button, down);
        // A virtual button's new state becomes readable only after this update; axis() needs it
        // for the same reason.
        platform_sdl_gamepad_update();
    }
    void axis(int a, int v) {
        platform_sdl_gamepad_set_virtual_axis(pad, a, v);
        platform_sdl_gamepad_update();
    }
    platform_sdl_gamepad* pad = nullptr;
};

// A code takes one of three forms: 1 to 26 is a single button counted from 1, 100 to 111 is an
// axis direction, and above 1000 it is 1000 plus a button mask. South is button 0, so both 1 and
// 1001 name it.
TEST_F(PadHotkeys, ChordsBackAxesAndDirectShortcuts) {
    EXPECT_EQ(platform_sdl_gamepad_type(pad), PLATFORM_SDL_GAMEPAD_PS4);
    hold(PLATFORM_SDL_BUTTON_SOUTH, true);
    EXPECT_FALSE(host_pad_chord_pressed(2, 1001));  // needs Back
    // One bit per action: bit 2 lets action 2 fire without Back being held.
    host_pad_hotkeys().direct_mask = 1u << 2;
    EXPECT_TRUE(host_pad_chord_pressed(2, 1001));
    EXPECT_FALSE(host_pad_chord_pressed(0, 1001));  // rewind needs its permission too
    host_pad_hotkeys().direct_mask = 1u << 0;
    host_pad_hotkeys().rewind_direct_allowed = true;
    EXPECT_TRUE(host_pad_chord_pressed(0, 1001));
    host_pad_hotkeys() = pad_hotkey_record{};
    EXPECT_FALSE(host_pad_chord_pressed(2, 1));
    hold(PLATFORM_SDL_BUTTON_BACK, true);
    EXPECT_TRUE(host_pad_chord_pressed(2, 1001));
    EXPECT_TRUE(host_pad_chord_pressed(2, 1));
    EXPECT_FALSE(host_pad_chord_pressed(2, 2));
    // 1000 carries an empty mask and 0 is no binding, so neither can count as pressed. Nor can the
    // next code, whose only bit lies past the last button.
    EXPECT_FALSE(host_pad_chord_pressed(2, 1000));
    EXPECT_FALSE(host_pad_chord_pressed(2, 0));
    EXPECT_FALSE(host_pad_chord_pressed(2, 1000 + (1 << 26)));
    // 100..111: axis (code - 100) / 2, odd above +16000, even below -16000.
    const struct {
        int axis, value, code;
        bool pressed;
    } axes[] = {{0, 20000, 101, true}, {0, 20000, 100, false}, {0, -20000, 100, true}, {1, -16000, 102, false},
                {3, 16001, 107, true}, {5, 32767, 111, true},  {2, 20000, 101, false}};
    for (const auto& a : axes) {
        axis(a.axis, a.value);
        EXPECT_EQ(host_pad_chord_pressed(2, a.code), a.pressed) << a.code << " " << a.value;
        // Recentred so that one row's deflection cannot satisfy the next.
        axis(a.axis, 0);
    }
    hold(PLATFORM_SDL_BUTTON_BACK, false);
    axis(0, 20000);
    // The same deflection and code were pressed in the table; without Back they are not.
    EXPECT_FALSE(host_pad_chord_pressed(2, 101));
}

// Hiding follows the physical hold, not the current binding. A button hidden when pressed is kept
// in hidden_held until it is let go, even if the binding moves away; a new press is then judged by
// the new binding.
TEST_F(PadHotkeys, AReservedButtonStaysHiddenUntilReleased) {
    pad_hotkey_record& r = host_pad_hotkeys();
    r.direct_mask = 1u << 2;
    r.bindings[2] = 1000 + (1 << PLATFORM_SDL_BUTTON_NORTH);
    const uint32_t north = 1u << PLATFORM_SDL_BUTTON_NORTH;
    hold(PLATFORM_SDL_BUTTON_NORTH, true);
    host_update_pad_hotkey_masks();
    EXPECT_EQ(r.hidden_now, north);
    // The mask in 1528 is 528, which lacks the bit of the north button.
    r.bindings[2] = 1528;  // the binding changes while the button is held
    host_update_pad_hotkey_masks();
    EXPECT_EQ(r.hidden_now, north);
    EXPECT_EQ(r.hidden_held, north);
    hold(PLATFORM_SDL_BUTTON_NORTH, false);
    host_update_pad_hotkey_masks();
    EXPECT_EQ(r.hidden_now, 0u);
    hold(PLATFORM_SDL_BUTTON_NORTH, true);
    host_update_pad_hotkey_masks();
    EXPECT_EQ(r.hidden_now, 0u);
}

// The lock changes when the chord goes down: the first press sets it, letting go leaves it alone
// and the second press clears it.
TEST_F(PadHotkeys, InToggleModeAHeldFastForwardTogglesTheLockOnce) {
    fast_forward_record& ff = fast_forward_state();
    // This fixture does not reset the fast-forward record, so the case does it here and again at
    // its end.
    ff = fast_forward_record{};
    ff.toggle_mode = true;
    host_pad_hotkeys().bindings[PAD_HOTKEY_FAST_FORWARD] = 1000 + (1 << PLATFORM_SDL_BUTTON_BACK) +
                                                          (1 << PLATFORM_SDL_BUTTON_LEFT_SHOULDER);
    const auto frames = [](int n) {
        for (int i = 0; i < n; ++i) fast_forward_poll_inputs();
    };
    hold(PLATFORM_SDL_BUTTON_BACK, true);
    hold(PLATFORM_SDL_BUTTON_LEFT_SHOULDER, true);
    frames(5);
    EXPECT_TRUE(ff.lock);
    hold(PLATFORM_SDL_BUTTON_LEFT_SHOULDER, false);
    frames(2);
    EXPECT_TRUE(ff.lock);
    hold(PLATFORM_SDL_BUTTON_LEFT_SHOULDER, true);
    frames(3);
    EXPECT_FALSE(ff.lock);
    // In hold mode the held chord requests fast forward without touching the lock.
    ff.toggle_mode = false;
    frames(1);
    EXPECT_FALSE(ff.lock);
    EXPECT_TRUE(fast_forward_requested());
    ff = fast_forward_record{};
}

TEST_F(PadHotkeys, UnpluggingAPadOutsideBothSlotsDoesNotRescan) {
    host_pad_slots()[1].instance = -1;
    platform_sdl_event removed{};
    removed.kind = PLATFORM_SDL_EVENT_GAMEPAD_REMOVED;
    // Matches neither slot: slot 0 holds the pad's own instance and slot 1 holds -1.
    removed.instance = 9999;
    host_handle_event(removed);
    EXPECT_EQ(host_pad_slots()[0].gamepad, pad);  // untouched
}

// Accepted are 0, 1 to 26, 100 to 111 and 1000 plus a non-empty mask. Anything else, such as 27,
// 99, 112 or 1000 itself, gives the fallback.
TEST(PadHotkeyCodes, Validation) {
    const struct {
        int32_t code, fallback, out;
    } cases[] = {{1000, 2040, 2040}, {1272, 0, 1272}, {112, 7, 7}, {0, 5, 0},   {26, 5, 26},
                 {27, 5, 5},         {99, 5, 5},      {100, 5, 100}, {111, 5, 111}, {-1, 5, 5}, {1001, 5, 1001}};
    for (const auto& c : cases) EXPECT_EQ(validate_pad_hotkey_code(c.code, c.fallback), c.out) << c.code;
}

}  // namespace
