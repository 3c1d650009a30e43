// The pad actions' second inputs over the controls' record and the test's host: what the
// table in force presses on pad 1, the arrows of modern controls, and the questions the
// selection wheel and the state screen ask of the table.
#include <gtest/gtest.h>

#include "controls_fake.h"
#include "game/controls/second_inputs.h"
#include "view_fake.h"

namespace {

namespace c = vantorque::controls;
using controls_fake::held;
using controls_fake::keys;

// Indices into the key array handed to `press_bound_buttons`, and also the codes a table entry
// holds for a key.
constexpr int kUpArrow = 82, kDownArrow = 81, kSpace = 44, kQ = 20, kE = 8;

// `s` refers to the one state the whole program shares, so the tests write its tables directly.
// The table loops call `SetUp` again for each row, because keys, tables and flags would otherwise
// leak into the next row.
struct SecondInputs : ::testing::Test {
    c::ControlsState& s = c::state();
    void SetUp() override {
        controls_fake::reset();
        view_fake::reset();
    }
    // The mask pressed this step, 0 when nothing was.
    uint16_t press(uint32_t mouse = 0, uint16_t pad = 0) {
        // `held` collects masks across calls. Clearing it first makes `back()` this call's mask,
        // and an empty list reads as 0, so a test cannot tell "no call" from "a mask of 0".
        held.clear();
        c::press_bound_buttons(keys, 512, mouse, pad);
        return held.empty() ? 0 : held.back();
    }
};

TEST_F(SecondInputs, TheMouseNamesOfATable) {
    c::Names names;
    names.fill("None");
    names[0] = "Left click", names[1] = "right CLICK", names[2] = "Mouse 4", names[3] = "mouse 5", names[4] = "Space";
    // Names match without regard to case, and button n becomes -n: left is -1, right -3, Mouse 4
    // is -4. The key name "Space" gives 0 here, since this parser takes mouse names alone.
    const c::Codes codes = c::parse_mouse_second_inputs(names);
    EXPECT_EQ((std::vector<int32_t>(codes.begin(), codes.begin() + 6)), (std::vector<int32_t>{-1, -3, -4, -5, 0, 0}));
    // The defaults: the four mouse buttons on cross, square, L1 and R1 with modern controls.
    EXPECT_EQ(s.modern_second_inputs[4], -1);
    EXPECT_EQ(s.modern_second_inputs[6], -3);
    EXPECT_EQ(s.modern_second_inputs[8], -4);
    EXPECT_EQ(s.modern_second_inputs[9], -5);
    for (int32_t code : s.classic_second_inputs) EXPECT_EQ(code, 0);
}

TEST_F(SecondInputs, WhatATableEntryPresses) {
    struct Case {
        const char* what;
        bool modern, captured;
        int32_t code;  // on circle in the table in force
        int key;       // held, 0 none
        uint32_t mouse;
        uint16_t pad;
        uint16_t pressed;
    };
    // Mouse button -n is tested at bit n - 1 of the mouse word: -2 answers to 0x2, and -3 to 0x4.
    // Entry 5 is circle, 0x2000 in the pressed mask, while entries 4 and 6 are 0x4000 and 0x8000.
    const Case cases[] = {
        {"code 0 never presses", false, true, 0, 0, 0x1F, 0, 0},
        {"a key", false, true, kSpace, kSpace, 0, 0, 0x2000},
        {"a key not held", false, true, kSpace, kQ, 0, 0, 0},
        {"-2 with the middle button", false, true, -2, 0, 0x2, 0, 0x2000},
        {"-2 without the mouse captured", false, false, -2, 0, 0x2, 0, 0},
        {"the pad look's buttons join", false, true, kSpace, kSpace, 0, 0x100, 0x2100},
        {"modern defaults: the left button is cross", true, true, 0, 0, 0x1, 0, 0x4000},
        {"modern defaults: the right button is square", true, true, 0, 0, 0x4, 0, 0x8000},
        {"arrows add nothing with modern controls off", false, true, 0, kUpArrow, 0, 0, 0},
        {"up arrow with modern controls", true, true, 0, kUpArrow, 0, 0, 0x10},
        {"down arrow with modern controls", true, true, 0, kDownArrow, 0, 0, 0x40},
    };
    for (const Case& k : cases) {
        SetUp();
        s.modern_controls = k.modern;
        s.captured = k.captured;
        (k.modern ? s.modern_second_inputs : s.classic_second_inputs)[5] = k.code;
        if (k.key) keys[k.key] = 1;
        EXPECT_EQ(press(k.mouse, k.pad), k.pressed) << k.what;
        // The record keeps the same mask with modern controls off as well, and the pad look's
        // 0x100 is part of it.
        EXPECT_EQ(s.modern_press_mask, k.pressed) << k.what;
    }
}

TEST_F(SecondInputs, AnArrowServingAsANumberKeyOrBoundPressesNothing) {
    struct Case {
        const char* what;
        bool number_keys, level, paused, bound;
        uint16_t pressed;
    };
    // The up arrow loses its 0x10 as a number key when three things hold together: number keys on,
    // a level in play and no pause. As player 1's own key it loses it with number keys off too.
    const Case cases[] = {
        {"a number key in play", true, true, false, false, 0},
        {"number keys off", false, true, false, false, 0x10},
        {"no level in play", true, false, false, false, 0x10},
        {"paused", true, true, true, false, 0x10},
        {"player 1's own key for an action", false, true, false, true, 0},
    };
    for (const Case& k : cases) {
        SetUp();
        s.modern_controls = true;
        s.number_keys = k.number_keys;
        s.number_key_codes[3] = kUpArrow;
        // The reset leaves a level in play, so the row without one has to clear this byte.
        if (!k.level) fake::write8(0x80071324u, 0);
        if (k.paused) fake::write8(c::kPauseAddress, 1);
        if (k.bound) controls_fake::primary[7] = kUpArrow;
        keys[kUpArrow] = 1;
        EXPECT_EQ(press(), k.pressed) << k.what;
    }
}

TEST_F(SecondInputs, HeldEntriesAndShoulderKeys) {
    // Modern controls are off after the reset, so these entries are in the table in force.
    s.classic_second_inputs[8] = -1;   // L1 on the left button
    s.classic_second_inputs[9] = kE;   // R1 on E
    s.classic_second_inputs[11] = kQ;  // R2 on Q
    keys[kE] = 1;
    // `count` bounds the lookup: with a count of 8, E at index 8 is just outside and reads as not
    // held. Action 10 has an empty entry, which stays unheld even with all five mouse bits set.
    const struct {
        int action;
        const uint8_t* keys;
        int count;
        uint32_t mouse;
        bool held;
    } cases[] = {
        {8, nullptr, 0, 0x1, true}, {8, nullptr, 0, 0x2, false}, {9, keys, 512, 0, true}, {9, nullptr, 0, 0, false},
        {9, keys, kE, 0, false},    {10, keys, 512, 0x1F, false}, {24, keys, 512, 0x1F, false}, {-1, keys, 512, 1, false},
    };
    for (const auto& k : cases)
        EXPECT_EQ(c::second_input_held(k.action, k.keys, k.count, k.mouse), k.held) << k.action << " " << k.count;

    // Action 10 gives direction -1 and action 11 gives 1, whether the key comes from the primary
    // keys, the secondary keys or the second inputs. E sits on action 9 and gives 0.
    controls_fake::primary[10] = 60;
    controls_fake::secondary[11] = 61;
    const struct {
        int scancode, direction;
    } shoulders[] = {{60, -1}, {61, 1}, {kQ, 1}, {kE, 0}, {0, 0}, {-1, 0}};
    for (const auto& k : shoulders) EXPECT_EQ(c::shoulder_key_direction(k.scancode), k.direction) << k.scancode;
    EXPECT_TRUE(c::key_in_second_inputs(kQ));
    // Empty entries hold 0, so a plain search for scancode 0 would find one; the answer must still
    // be no.
    EXPECT_FALSE(c::key_in_second_inputs(0));
    // Q stays in the classic table, but the questions below look at the table in force alone.
    s.modern_controls = true;  // the modern table is in force now
    EXPECT_FALSE(c::key_in_second_inputs(kQ));
    EXPECT_EQ(c::shoulder_key_direction(kQ), 0);
}

}  // namespace
