// The binding names: the key table's validation from the settings' lists, the second
// inputs of the pad actions and the keys in use, with SDL's own name lookup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings/settings_record.h"
#include "controls_fake.h"
#include "game/controls/bindings.h"
#include "game/glue/start_settings.h"

namespace {

namespace c = vantorque::controls;
using List = std::vector<std::string>;

TEST(ControlsBindings, NamesNormaliseAndClassify) {
    controls_fake::reset();
    struct Case {
        const char* name;
        const char* normal;
        bool none, reserved, modifier;
    };
    // The normal form is lower case under SDL's own name, so aliases meet: \"lshift\" and \"Left
    // Shift\" both give \"left shift\", and \"Enter\" gives \"return\". Blanks are not trimmed,
    // which leaves \" none\" an ordinary name rather than a cleared binding.
    const Case cases[] = {
        {"", "none", true, false, false},          {"NONE", "none", true, false, false},
        {"ESC", "escape", false, true, false},     {"F5", "f5", false, true, false},
        {"F12", "f12", false, true, false},        {"F13", "f13", false, false, false},
        {"`", "`", false, true, false},            {"B", "b", false, true, false},
        {"Left Shift", "left shift", false, false, true}, {"lshift", "left shift", false, false, true},
        {"RALT", "right alt", false, false, true}, {"Right GUI", "right gui", false, false, true},
        {"Enter", "return", false, false, false},  {" none", " none", false, false, false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(c::normalize_binding_name(k.name), k.normal) << k.name;
        EXPECT_EQ(c::is_none(k.name), k.none) << k.name;
        EXPECT_EQ(c::reserved_key(k.name), k.reserved) << k.name;
        EXPECT_EQ(c::modifier_key(k.name), k.modifier) << k.name;
    }
    int button = 0;
    for (const char* name : {"left click", "LEFT CLICK", "Left Click"}) {
        EXPECT_TRUE(c::mouse_button_of(name, &button)) << name;
        EXPECT_EQ(button, 1) << name;
    }
    // Buttons carry SDL's numbers, so the left click is 1 and \"Mouse 5\" is 5. The middle click
    // is refused as a binding; the frame step uses it to release the mouse.
    EXPECT_TRUE(c::mouse_button_of("MOUSE 5", &button));
    EXPECT_EQ(button, 5);
    EXPECT_FALSE(c::mouse_button_of("Middle click", &button));
}

TEST(ControlsBindings, TheKeyTableKeepsTheFirstUseOfAKey) {
    controls_fake::reset();
    // The four lists are the settings' input; action and column pick the one cell of the resulting
    // table that the row checks. Actions 0 to 9 are the weapon slots and the psionic slots start
    // at 10.
    struct Case {
        const char* what;
        List weapon, psionic, weapon_second, psionic_second;
        int action, column;
        const char* name;
    };
    // Column 0 is settled for weapon and psionic slots before column 1, and within a column the
    // lower action goes first. With \"2\" on slot 1, slot 2's default 2 is already taken and
    // becomes None. Keypad 1 on a psionic slot likewise beats weapon slot 1's default second key.
    const Case cases[] = {
        {"2 in slot 1", {"2"}, {}, {}, {}, 0, 0, "2"},
        {"slot 2's default 2 then taken", {"2"}, {}, {}, {}, 1, 0, "None"},
        {"slot 3 keeps its default", {"2"}, {}, {}, {}, 2, 0, "3"},
        {"ESC reserved", {}, {"ESC"}, {}, {}, 10, 0, "None"},
        {"F5 reserved", {}, {"F5"}, {}, {}, 10, 0, "None"},
        {"` reserved", {}, {"`"}, {}, {}, 10, 0, "None"},
        {"B reserved", {}, {"B"}, {}, {}, 10, 0, "None"},
        {"Left Shift a modifier", {}, {"Left Shift"}, {}, {}, 10, 0, "None"},
        {"lshift a modifier", {}, {"lshift"}, {}, {}, 10, 0, "None"},
        {"a free key stays as written", {}, {"g"}, {}, {}, 10, 0, "g"},
        {"Keypad 1 first in column 0", {}, {"Keypad 1"}, {}, {}, 10, 0, "Keypad 1"},
        {"Keypad 1 later in column 1", {}, {"Keypad 1"}, {}, {}, 0, 1, "None"},
        {"a misspelt name keeps the default", {"Kaypad 7"}, {}, {}, {}, 0, 0, "1"},
        {"none clears a default", {"none"}, {}, {}, {}, 0, 0, "None"},
        {"past the list the default", {}, {}, {"x"}, {}, 1, 1, "Keypad 2"},
    };
    for (const Case& k : cases) {
        const c::KeyTable t = c::build_key_table(k.weapon, k.psionic, k.weapon_second, k.psionic_second);
        EXPECT_EQ(t.names[size_t(k.action)][size_t(k.column)], k.name) << k.what;
    }
    // The codes are flat, column after column with 15 actions in each: index 15 is weapon slot 1's
    // second key and 24 is slot 10's. The values are SDL scancodes, with 0 for no key.
    const auto codes = c::key_table_codes(c::default_key_table());
    EXPECT_EQ(codes[0], 30) << "1";
    EXPECT_EQ(codes[9], 39) << "0";
    EXPECT_EQ(codes[10], 0) << "psionic slot 1: none";
    EXPECT_EQ(codes[15], 89) << "Keypad 1";
    EXPECT_EQ(codes[24], 98) << "Keypad 0";
}

TEST(ControlsBindings, SecondInputsSkipStickDirectionsAndUnknownNames) {
    controls_fake::reset();
    const c::Names defaults = c::default_pad_second_names(true);
    EXPECT_EQ(defaults[4], "Left click");
    EXPECT_EQ(defaults[9], "Mouse 5");
    // With no list present the defaults apply, and the last argument says whether they include the
    // mouse buttons.
    EXPECT_EQ(c::pad_second_names({}, false, false), c::default_pad_second_names(false));

    // One entry per pad action, 24 in all.
    List list(24, "None");
    list[0] = "Left click";    // up
    list[5] = "RIGHT CLICK";   // circle, any case
    list[7] = "Kaypad 9";      // unknown
    list[11] = "Keypad 9";     // r2
    list[16] = "Left click";   // ls_up: a stick direction
    const c::Names names = c::pad_second_names(list, true, true);
    // Names keep the player's spelling, since case matters only when they are looked up.
    EXPECT_EQ(names[0], "Left click");
    EXPECT_EQ(names[5], "RIGHT CLICK");
    EXPECT_EQ(names[7], "None");
    EXPECT_EQ(names[16], "None");
    EXPECT_EQ(names[4], "None") << "present: the mouse defaults are not used";
    // One number holds both kinds of input: a key is its positive scancode, a mouse button its
    // negated number, and 0 means none. So a right click, button 3, is -3 and Keypad 9 is 97.
    const c::Codes codes = c::pad_second_codes(names);
    EXPECT_EQ(codes[0], -1);
    EXPECT_EQ(codes[5], -3);
    EXPECT_EQ(codes[11], 97);
    EXPECT_EQ(codes[16], 0);
    // An empty list that is present counts as the player's choice of nothing, unlike an absent
    // one, which brings the defaults back.
    for (const std::string& n : c::pad_second_names({}, true, true)) EXPECT_EQ(n, "None") << "present but empty";
}

TEST(ControlsBindings, TheStartSettingsHandBothTablesOver) {
    controls_fake::reset();
    user_settings s;
    s.game.weapon_keys = {"Keypad 5"};
    vantorque_apply_start_settings(s);
    const c::ControlsState& st = c::state();
    EXPECT_EQ(st.number_key_codes[0], 93) << "Keypad 5 on slot 1";
    // Index 19 is 15 + 4, the second key of weapon slot 5. Its default Keypad 5 went to slot 1 in
    // column 0.
    EXPECT_EQ(st.number_key_codes[19], 0) << "its second, Keypad 5 again, taken";
    EXPECT_EQ(st.modern_second_inputs[4], -1) << "cross: Left click";
    EXPECT_EQ(st.modern_second_inputs[6], -3);
    EXPECT_EQ(st.classic_second_inputs[4], 0) << "without the defaults";

    // Choosing a list marks it as present, even with a single entry. Tab, scancode 43, goes to
    // action 0, and the actions past the list's end get nothing instead of the mouse defaults.
    s.game.key_second.choose(List{"Tab"});
    vantorque_apply_start_settings(s);
    EXPECT_EQ(st.modern_second_inputs[0], 43);
    EXPECT_EQ(st.modern_second_inputs[4], 0) << "present: no mouse defaults";
    EXPECT_EQ(st.classic_second_inputs[0], 43) << "present: both tables equal";
}

TEST(ControlsBindings, KeyInUseAsksPlayerOneThenTheSecondInputsInForce) {
    controls_fake::reset();
    // Scancode 7 is D, reported by the fake host as player 1's key for action 3.
    controls_fake::primary[3] = 7;  // right on D
    c::ControlsState& s = c::state();
    // The two tables differ at the same action, so the answers for 20 and 21 show which table was
    // asked. They swap once modern controls are turned on below.
    s.classic_second_inputs[2] = 20;
    s.modern_second_inputs[2] = 21;
    s.modern_second_inputs[4] = -1;
    EXPECT_TRUE(c::key_in_use(7));
    EXPECT_TRUE(c::key_in_use(20));
    EXPECT_FALSE(c::key_in_use(21)) << "the classic table is in force";
    EXPECT_FALSE(c::key_in_use(-1)) << "a mouse button is no key";
    s.modern_controls = true;
    EXPECT_TRUE(c::key_in_use(21));
    EXPECT_FALSE(c::key_in_use(20));
}

}  // namespace
