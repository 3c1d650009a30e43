// What the two host pad slots start with: the title's controller values where the player
// set none, the player's over them, the title's modes again when it locks them, and the
// players in use clamped to one or two.
#include <gtest/gtest.h>

#include <string>

#include "config/game/game_config.h"
#include "config/settings/settings_record.h"
#include "host/startup/startup_input.h"

namespace {

// One row: two functions that alter a fresh game description and the default settings, then the
// choice expected from startup_pad_choice for both slots.
struct Case {
    const char* name;
    void (*game)(game_config&);  // null: no game description
    void (*settings)(user_settings&);
    int players;
    const char *device0, *device1;
    int mode0, mode1, deadzone0, deadzone1;
    bool multitap_analog;
};

// Stands for a player who set nothing, so the row's settings stay at their defaults and the
// settings pointer is never null.
void none(user_settings&) {}

const Case kCases[] = {
    {"no game description", nullptr, none, 1, "keyboard", "none", 1, 1, 3277, 3277, true},
    {"the title's devices, modes and deadzone",
     [](game_config& g) {
         g.players = 2;
         g.runtime.has_p2_device = true, g.runtime.p2_device = "gamepad";
         // The first slot's mode has no has_ flag beside it, unlike the devices and the deadzone.
         // The second slot's is left alone here, and the row expects 1 for it.
         g.runtime.p1_mode = 2;
         g.runtime.has_deadzone = true, g.runtime.deadzone = 5000;
     },
     none, 2, "keyboard", "gamepad", 2, 1, 5000, 5000, true},
    {"the player's over the title's",
     [](game_config& g) {
         g.runtime.has_p1_device = true, g.runtime.p1_device = "gamepad";
         g.runtime.p1_mode = 2;
         g.runtime.has_deadzone = true, g.runtime.deadzone = 5000;
     },
     [](user_settings& u) {
         // The player overrides one value at a time: the second slot's deadzone becomes 100 while
         // the first keeps the title's 5000.
         u.has_pad_device[0] = true, u.pad_device[0] = "keyboard";
         u.has_pad_mode[0] = true, u.pad_mode[0] = 1;
         u.has_pad_deadzone[1] = true, u.pad_deadzone[1] = 100;
     },
     1, "keyboard", "none", 1, 1, 5000, 100, true},
    {"a title that locks its modes, both digital",
     [](game_config& g) {
         // Out of range on purpose: 7 players must come out as 2, and the 0 in the last row as 1.
         g.players = 7;
         g.runtime.lock_mode = true;
         g.runtime.p1_mode = g.runtime.p2_mode = 2;
     },
     [](user_settings& u) {
         // With lock_mode set, the player's mode 1 loses to the title's 2 in both slots. The
         // multitap's analog switch comes out false although the player turned it on.
         u.has_pad_mode[0] = u.has_pad_mode[1] = true;
         u.pad_mode[0] = u.pad_mode[1] = 1;
         u.has_multitap_analog = true, u.multitap_analog = true;
     },
     2, "keyboard", "none", 2, 2, 3277, 3277, false},
    {"the multitap's analog switch",
     [](game_config& g) {
         g.players = 0;
         g.runtime.has_multitap_analog = true, g.runtime.multitap_analog = false;
     },
     none, 1, "keyboard", "none", 1, 1, 3277, 3277, false},
};

TEST(PadChoice, TitleThenPlayerThenTheTitlesLock) {
    for (const Case& c : kCases) {
        // Both records are made anew for each row, so no row sees what an earlier one set. A row
        // without a game function passes a null description rather than an empty one.
        game_config game;
        if (c.game) c.game(game);
        user_settings settings = settings_defaults();
        c.settings(settings);
        const pad_slot_choice p = startup_pad_choice(c.game ? &game : nullptr, settings);
        EXPECT_EQ(p.players, c.players) << c.name;
        EXPECT_EQ(p.device[0], c.device0) << c.name;
        EXPECT_EQ(p.device[1], c.device1) << c.name;
        // Packs both modes into one number so that a single check covers them: modes 2 and 1
        // compare as 21. It stays unambiguous while the second mode is a single digit.
        EXPECT_EQ(p.mode[0] * 10 + p.mode[1], c.mode0 * 10 + c.mode1) << c.name;
        EXPECT_EQ(p.deadzone[0], c.deadzone0) << c.name;
        EXPECT_EQ(p.deadzone[1], c.deadzone1) << c.name;
        EXPECT_EQ(p.multitap_analog, c.multitap_analog) << c.name;
    }
}

}  // namespace
