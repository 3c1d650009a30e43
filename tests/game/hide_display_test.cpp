// The game's own blank screens: the display area goes unshown only on the supported disc,
// past the game's entry, with the three bytes the game sets for them.
#include <gtest/gtest.h>

#include <map>

#include "game/glue/hide_display.h"

namespace {

bool entry;
std::map<uint32_t, uint32_t> bytes;
int entry_reached() { return entry; }
uint32_t read8(uint32_t address) { return bytes.count(address) ? bytes[address] : 0; }

TEST(HideDisplay, OnlyTheGamesBlankScreenIsHidden) {
    struct Case {
        const char* what;
        bool awake, entry;
        uint32_t mode, screen, shown;
        bool hidden;
    };
    const Case cases[] = {
        {"the game's blank screen", true, true, 3, 16, 1, true},
        {"any non-zero third byte", true, true, 3, 16, 0x80, true},
        {"the third byte clear", true, true, 3, 16, 0, false},
        {"another mode", true, true, 2, 16, 1, false},
        {"another screen", true, true, 3, 15, 1, false},
        {"before the game's entry", true, false, 3, 16, 1, false},
        {"another disc", false, true, 3, 16, 1, false},
    };
    for (const Case& c : cases) {
        entry = c.entry;
        bytes = {{0x800716F0u, c.mode}, {0x800715FCu, c.screen}, {0x80077634u, c.shown}};
        EXPECT_EQ(vantorque::display::hidden(c.awake, {entry_reached, read8}), c.hidden) << c.what;
    }
}

}  // namespace
