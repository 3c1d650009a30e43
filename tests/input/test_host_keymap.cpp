// The hotkey map: config.ini's [KeyMap] over the defaults, modifier groups, held keys,
// the written key text and the game description's gamepad shortcut.
#include <gtest/gtest.h>

#include "devices/input/host_keymap.h"
#include "input_env.h"

namespace {

// Loads key maps from small config.ini texts, or the defaults when the path is null, and checks
// the table, the matching and the key text that come out. The constants are SDL's modifier bits,
// which separate left from right, whereas the map knows only the groups Ctrl, Shift and Alt. The
// map is shared by the whole process, so each keymap test loads what it needs before looking. The
// gamepad shortcut is kept apart from the map and has its own reset.
constexpr uint32_t kLAlt = 0x0100, kRAlt = 0x0200, kLShift = 0x0001, kRCtrl = 0x0080;

class HostKeymap : public ::testing::Test {
protected:
    void SetUp() override { input_test::use_dummy_video(); }
    void load(const std::string& text) { host_keymap_load(dir.write("config.ini", text).c_str()); }
    std::string describe(int action) {
        char buf[64];
        return host_keymap_describe(action, buf, sizeof buf);
    }
    vt_test::TempDir dir;
};

TEST_F(HostKeymap, NoneKeepsNoBindingFiveKeysKeepFour) {
    ::testing::internal::CaptureStderr();
    // The section name counts in any case and after spaces. Of the five Turbo keys the fifth is
    // dropped, which leaves 'd' as the last binding.
    load("[Other]\nTurbo = Q\n  [keymap]\n; Rewind = F1\nrewind = None\nTurbo = A, B, C, D, E\nNoSuch = F\n"
         "VolumeUp = Shift+Nokey\n");
    const std::string err = ::testing::internal::GetCapturedStderr();
    const host_hotkey* t = host_keymap_table();
    EXPECT_EQ(t[HOTKEY_REWIND].count, 0);
    EXPECT_TRUE(t[HOTKEY_REWIND].unbound);
    EXPECT_EQ(describe(HOTKEY_REWIND), "");
    EXPECT_EQ(t[HOTKEY_TURBO].count, 4);
    EXPECT_EQ(t[HOTKEY_TURBO].bindings[3].keycode, 'd');
    EXPECT_NE(err.find("host_keymap: unknown key 'Nokey'\n"), std::string::npos);
    // A line whose only key is unknown still replaces the default: the action ends up unbound, as
    // with None.
    EXPECT_EQ(t[HOTKEY_VOLUME_UP].count, 0);
    EXPECT_TRUE(t[HOTKEY_VOLUME_UP].unbound);
    // Untouched actions keep their defaults.
    EXPECT_EQ(t[HOTKEY_FULLSCREEN].count, 2);
    EXPECT_EQ(t[HOTKEY_OPEN_LAUNCHER].bindings[1].scancode, 67);
}

TEST_F(HostKeymap, ModifierGroupsDecideMatches) {
    host_keymap_load(nullptr);
    // Either Alt key satisfies the group, and an extra Shift spoils the match. 0x1000 is SDL's Num
    // Lock bit, which belongs to no group and is ignored.
    struct {
        uint32_t mods;
        bool match;
    } cases[] = {{kRAlt, true}, {kLAlt, true}, {kLAlt | kLShift, false}, {0, false}, {kLAlt | 0x1000, true}};
    for (const auto& c : cases)
        EXPECT_EQ(host_keymap_matches(HOTKEY_FULLSCREEN, 13, 40, c.mods) != 0, c.match) << c.mods;
    // Without a scancode only the key code counts.
    EXPECT_TRUE(host_keymap_matches(HOTKEY_FULLSCREEN, 1, 9, kRCtrl));
    EXPECT_FALSE(host_keymap_matches(HOTKEY_FULLSCREEN, 1, 0, kRCtrl));
    // Action 11 matches nothing, even with the key and modifier that fit Fullscreen above.
    EXPECT_FALSE(host_keymap_matches(11, 13, 40, kLAlt));

    load("[KeyMap]\nCaptureMark = ctrl+shift+s\n");
    const host_key_binding b = host_keymap_table()[HOTKEY_CAPTURE_MARK].bindings[0];
    EXPECT_TRUE(b.modifiers & HOTKEY_MOD_CTRL);
    EXPECT_TRUE(b.modifiers & HOTKEY_MOD_SHIFT);
    EXPECT_EQ(b.keycode, 's');
    // 0x0002 is the right Shift, so both groups are met from the right-hand side.
    EXPECT_TRUE(host_keymap_matches(HOTKEY_CAPTURE_MARK, 's', 22, kRCtrl | 0x0002));
}

TEST_F(HostKeymap, HeldNeedsTheKeyAndTheGroups) {
    host_keymap_load(nullptr);
    uint8_t keys[512] = {};
    EXPECT_FALSE(host_keymap_held(HOTKEY_TURBO, keys, 512, 0));
    // The array is indexed by SDL scancode, and 43 is Tab.
    keys[43] = 1;
    EXPECT_TRUE(host_keymap_held(HOTKEY_TURBO, keys, 512, 0));
    EXPECT_FALSE(host_keymap_held(HOTKEY_TURBO, keys, 512, kLShift));
    // With a length of 40, index 43 lies past the end and counts as not held.
    EXPECT_FALSE(host_keymap_held(HOTKEY_TURBO, keys, 40, 0));
}

TEST_F(HostKeymap, DescribedKeys) {
    host_keymap_load(nullptr);
    EXPECT_EQ(describe(HOTKEY_TURBO), "TAB");
    EXPECT_EQ(describe(HOTKEY_FULLSCREEN), "Alt+RETURN");
    EXPECT_EQ(describe(HOTKEY_CAPTURE_MARK), "Ctrl+M");
    EXPECT_EQ(describe(11), "");
    // Only the first = of a line separates name from value, so the second one in the Turbo line is
    // the key itself.
    load("[KeyMap]\nTurbo = Shift+=\nScanlines = [\nRewind = /\n");
    EXPECT_EQ(describe(HOTKEY_TURBO), "Shift+EQUAL");
    EXPECT_EQ(describe(HOTKEY_SCANLINES), "LBRK");
    EXPECT_EQ(describe(HOTKEY_REWIND), "SLASH");
    // Four bytes hold "Alt" and the terminator, so "Alt+RETURN" is cut there.
    char small[4];
    EXPECT_STREQ(host_keymap_describe(HOTKEY_FULLSCREEN, small, sizeof small), "Alt");
    EXPECT_STREQ(host_keymap_describe(HOTKEY_FULLSCREEN, nullptr, 0), "");
}

TEST_F(HostKeymap, GamepadShortcut) {
    host_pad_shortcut_reset();
    parse_pad_hotkey_action("fast_forward", "back");
    EXPECT_EQ(host_pad_shortcut_values()[PAD_HOTKEY_FAST_FORWARD], 1016);
    EXPECT_EQ(host_pad_shortcut_action(), PAD_HOTKEY_FAST_FORWARD);
    ::testing::internal::CaptureStderr();
    // One unknown half is enough to drop the whole shortcut: first the action name, then the
    // button. The fast_forward shortcut set before stays in force.
    parse_pad_hotkey_action("turbo", "a");
    parse_pad_hotkey_action("rewind", "nosuch");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "morvelant: [controller] direct_shortcut 'turbo' / button 'a' not recognised; ignored\n"
              "morvelant: [controller] direct_shortcut 'rewind' / button 'nosuch' not recognised; ignored\n");
    EXPECT_EQ(host_pad_shortcut_values()[PAD_HOTKEY_REWIND], 0);
    EXPECT_EQ(host_pad_shortcut_action(), PAD_HOTKEY_FAST_FORWARD);
}

}  // namespace
