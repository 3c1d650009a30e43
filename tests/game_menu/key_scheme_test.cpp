// Player 1's keys moved between the classic and the modern sets, on keybinds.ini in a
// temporary folder.
#include <gtest/gtest.h>

#include <string>

#include "devices/input/keybinds.h"
#include "files.h"
#include "game/settings/key_scheme.h"
#include "keybinds_folder.h"

namespace s = vantorque::settings;

namespace {

// Moves player 1's primary keys between two fixed sets with switch_key_scheme, whose first
// argument picks the modern set and whose second saves the file. The keys move as a whole or not
// at all: one key of the player's own stops the switch. The fixture reads and writes them by name,
// so a whole set is compared at once.
class KeyScheme : public ::testing::Test {
protected:
    static s::KeySet keys() {
        s::KeySet k;
        for (int a = 0; a < KEYBINDS_ACTIONS; ++a) k[std::size_t(a)] = keybinds_key_name(keybinds_primary_key(1, a));
        return k;
    }
    static void set_keys(const s::KeySet& set) {
        for (int a = 0; a < KEYBINDS_ACTIONS; ++a) keybinds_set_primary(1, a, keybinds_parse_key(set[std::size_t(a)].c_str()));
    }
    KeybindsFolder keys_;
};

TEST_F(KeyScheme, TheDefaultsAreTheClassicSet) { EXPECT_EQ(keys(), s::classic_keys); }

TEST_F(KeyScheme, ClassicKeysMoveToModern) {
    struct Case {
        const char* what;
        int unbound_first;  // -1: none unbound
    };
    for (const Case c : {Case{"as they are", -1}, Case{"D-pad unbound", 0}, Case{"left stick unbound", 16}}) {
        SCOPED_TRACE(c.what);
        // The case before left the modern set in place, so each one starts again from the
        // defaults.
        keybinds_reset_player(1);
        // Unbinds four actions in a row, 0 to 3 or 16 to 19. With -1 the loop ends at once.
        // Unbound keys do not count as the player's own, so the switch still goes ahead.
        for (int a = c.unbound_first; a >= 0 && a < c.unbound_first + 4; ++a) keybinds_set_primary(1, a, 0);
        s::switch_key_scheme(true, false);
        EXPECT_EQ(keys(), s::modern_keys);
    }
}

TEST_F(KeyScheme, AnOwnKeyKeepsEveryKey) {
    keybinds_set_primary(1, 4, keybinds_parse_key("K"));
    const s::KeySet before = keys();
    s::switch_key_scheme(true, false);
    EXPECT_EQ(keys(), before);
    // The first half ended with the classic keys plus K, so the modern set is put in directly to
    // try the other direction.
    set_keys(s::modern_keys);
    keybinds_set_primary(1, 7, keybinds_parse_key("K"));
    const s::KeySet modern_own = keys();
    s::switch_key_scheme(false, false);
    EXPECT_EQ(keys(), modern_own);
}

TEST_F(KeyScheme, BackToClassicKeepsFreeSecondaryKeys) {
    s::switch_key_scheme(true, false);
    keybinds_set_secondary(1, 4, keybinds_parse_key("K"));  // free
    // The classic set needs X as a primary key, so going back must clear this secondary use of it.
    keybinds_set_secondary(1, 5, keybinds_parse_key("X"));  // classic cross
    s::switch_key_scheme(false, false);
    EXPECT_EQ(keys(), s::classic_keys);
    EXPECT_EQ(keybinds_secondary_key(1, 4), keybinds_parse_key("K"));
    EXPECT_EQ(keybinds_secondary_key(1, 5), 0);
}

TEST_F(KeyScheme, ASwitchWithSavingWritesKeybindsIni) {
    const std::string path = keybinds_path();
    s::switch_key_scheme(false, true);  // nothing moves, nothing written
    const std::string before = vt_test::read_file(path);
    s::switch_key_scheme(true, true);
    const std::string after = vt_test::read_file(path);
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("Space"), std::string::npos) << after;
}

}  // namespace
