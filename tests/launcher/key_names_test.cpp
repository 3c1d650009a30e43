/*
 * Pins the spelling rules for the launcher's key names with plain string checks that need no files
 * and no window. Names are compared after normalising, so letter case and short forms stop
 * mattering, while a name that lacks a needed part, such as a side, is refused.
 */
#include <gtest/gtest.h>

#include "launcher/controls/key_names.h"

using namespace vantorque::launcher;

TEST(KeyNames, ShortFormsAndLetterCaseNameOneKey) {
    const std::pair<const char*, const char*> cases[] = {
        {"ESC", "escape"},         {"Escape", "escape"},   {"", "none"},
        {"None", "none"},          {"ENTER", "return"},    {"LShift", "left shift"},
        {"rshift", "right shift"}, {"lctrl", "left ctrl"}, {"RCtrl", "right ctrl"},
        {"lalt", "left alt"},      {"RALT", "right alt"},  {"Keypad 1", "keypad 1"},
    };
    for (const auto& [name, normal] : cases) EXPECT_EQ(normalize_key_name(name), normal) << name;
    EXPECT_TRUE(is_unbound_key(""));
    EXPECT_TRUE(is_unbound_key("NONE"));
    EXPECT_FALSE(is_unbound_key("N"));
}

TEST(KeyNames, MouseButtonsFixedKeysAndModifiers) {
    EXPECT_EQ(parse_mouse_button("Left click"), 1);
    // The right button is 3 and not 2, and "Mouse 3" is refused below, so that number is reached
    // only through "Right click" here.
    EXPECT_EQ(parse_mouse_button("RIGHT CLICK"), 3);
    EXPECT_EQ(parse_mouse_button("mouse 4"), 4);
    EXPECT_EQ(parse_mouse_button("Mouse 5"), 5);
    EXPECT_FALSE(parse_mouse_button("Mouse 3"));
    EXPECT_FALSE(parse_mouse_button("Left"));

    for (const char* fixed : {"Escape", "esc", "`", "B", "F1", "f12"}) EXPECT_TRUE(is_fixed_key(fixed)) << fixed;
    for (const char* free : {"F13", "A", "Backspace", "F"}) EXPECT_FALSE(is_fixed_key(free)) << free;
    for (const char* modifier : {"Left Shift", "lshift", "Right Ctrl", "ralt", "Left GUI"})
        EXPECT_TRUE(is_modifier_key(modifier)) << modifier;
    // A modifier must name its side; the bare word is not taken for either one.
    EXPECT_FALSE(is_modifier_key("Shift"));
}

TEST(KeyNames, TheSecondColumnOfEachScheme) {
    const KeyColumn classic = reset_second_key_column(false);
    for (const std::string& name : classic) EXPECT_EQ(name, "None");
    KeyColumn modern = reset_second_key_column(true);
    EXPECT_EQ(modern[4], "Left click");   // cross
    EXPECT_EQ(modern[6], "Right click");  // square
    EXPECT_EQ(modern[8], "Mouse 4");      // l1
    EXPECT_EQ(modern[9], "Mouse 5");      // r1
    // With the four mouse entries blanked, comparing whole columns proves that the other twenty
    // entries are "None" too.
    modern[4] = modern[6] = modern[8] = modern[9] = "None";
    EXPECT_EQ(modern, classic);
}
