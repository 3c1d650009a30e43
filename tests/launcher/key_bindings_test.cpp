/*
 * Exercises a table with two key columns per pad input, and how keys move inside it, to and from
 * the picks, and through keybinds.ini. The in-memory tests start from the default columns,
 * sometimes write cells directly to set up a state, and then act through the methods and read
 * cells back. The file tests read, change, write and compare the text. Only the first column comes
 * from that file: a second key on a line is carried apart in game_seconds and put back on writing.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "files.h"
#include "launcher/model/key_bindings.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace vantorque::launcher;

namespace {

// The path is only a placeholder, since the tests using this helper neither read nor write the
// file. Both columns are filled with defaults, on which the expected old keys depend, such as W on
// up and Space on circle.
KeyBindings modern_keys() {
    KeyBindings keys("unused.ini");
    keys.first = default_first_key_column();
    keys.second = reset_second_key_column(true);
    return keys;
}

}  // namespace

TEST(KeyBindings, AssignSwapsInsteadOfClearing) {
    KeyBindings keys = modern_keys();
    // The result names the cell that lost the key. That cell now holds the old key of the assigned
    // one: up takes S, so down gets W.
    EXPECT_EQ(keys.assign("up", 0, "S"), (DisplacedKey{"down", 0}));
    EXPECT_EQ(keys.key("up", 0), "S");
    EXPECT_EQ(keys.key("down", 0), "W");

    // A refused assignment also returns an empty result, so the cell has to be read to see that
    // nothing changed.
    EXPECT_FALSE(keys.assign("cross", 0, "Right click")) << "no mouse button in the first column";
    EXPECT_EQ(keys.key("cross", 0), "Return");

    // Psionic attack's second key is Right click: it gets Fire / confirm's old one.
    EXPECT_EQ(keys.assign("cross", 1, "Right click"), (DisplacedKey{"square", 1}));
    EXPECT_EQ(keys.key("cross", 1), "Right click");
    EXPECT_EQ(keys.key("square", 1), "Left click");

    EXPECT_FALSE(keys.assign("nothing", 0, "K"));
    EXPECT_FALSE(keys.assign("up", 2, "K"));
    // An unknown input or column reads as an empty string, unlike an existing cell without a key,
    // which reads "None".
    EXPECT_EQ(keys.key("up", 2), "");
    EXPECT_EQ(keys.key("nothing", 0), "");
}

TEST(KeyBindings, LinkedStickDirectionsFollowTheirPadDirection) {
    KeyBindings keys = modern_keys();
    // The link is nothing but equal keys: ls_up follows up only while both hold the same one. In
    // the second table ls_up holds "None", so it stays put.
    keys.first[16] = "W";  // ls_up holds up's key
    keys.assign("up", 0, "Up");
    EXPECT_EQ(keys.key("ls_up", 0), "Up");

    KeyBindings apart = modern_keys();
    apart.assign("up", 0, "Up");
    EXPECT_EQ(apart.key("ls_up", 0), "None");

    keys.clear("up", 0);
    EXPECT_EQ(keys.key("up", 0), "None");
    EXPECT_EQ(keys.key("ls_up", 0), "None") << "a cleared pad direction takes its stick along";
}

TEST(KeyBindings, AnActionTakesAKeyFromAnInputThatIsNoAction) {
    KeyBindings keys = modern_keys();
    // Written directly, because assign would not leave the same key in two cells.
    keys.first[12] = "K";   // l3
    keys.second[13] = "K";  // r3
    // Empty although two cells lost the key: l3 and r3 are no actions, so they are cleared, not
    // given triangle's old key, and not reported. The key is taken from both columns, whichever
    // one is assigned.
    EXPECT_FALSE(keys.assign("triangle", 0, "K"));
    EXPECT_EQ(keys.key("triangle", 0), "K");
    EXPECT_EQ(keys.key("l3", 0), "None");
    EXPECT_EQ(keys.key("r3", 1), "None");
}

TEST(KeyBindings, AssigningNoneTakesNothingFromOtherCells) {
    KeyBindings keys = modern_keys();
    // "None" is exempt from the rule that a key sits in one cell only; otherwise this would
    // disturb the other cells that hold it.
    keys.assign("up", 0, "None");
    EXPECT_EQ(keys.key("up", 0), "None");
    EXPECT_EQ(keys.key("l3", 0), "None");
    EXPECT_EQ(keys.key("circle", 1), "None") << "the cells without a key keep none";
}

TEST(KeyBindings, FindGoesOverTheActionsFirst) {
    KeyBindings keys = modern_keys();
    EXPECT_FALSE(keys.find("None"));
    EXPECT_FALSE(keys.find(""));
    // The cell holds "Return": the search ignores case and treats Enter as the same key.
    EXPECT_EQ(keys.find("ENTER"), (KeyCell{"cross", 0}));
    keys.first[12] = "Mouse 4";
    EXPECT_EQ(keys.find("mouse 4"), (KeyCell{"l1", 1})) << "the action's second column before l3's first";
    EXPECT_FALSE(keys.find("K"));
}

TEST(KeyBindings, TakeForCellAndForPick) {
    struct Case {
        const char* what;
        std::function<void(KeyBindings&, Picks&)> act;
        std::function<void(const KeyBindings&, const Picks&)> check;
    };
    // Keys pass between the table and the picks by swapping, so none ends up in both. The act part
    // makes the move and the check part reads both sides; a refused move must leave both as they
    // were.
    const Case cases[] = {
        {"a pick's key onto a cell: the pick gets the cell's old key",
         [](KeyBindings& k, Picks& p) { k.take_for_cell(p, "up", "1", 0); },
         [](const KeyBindings& k, const Picks& p) {
             EXPECT_EQ(k.key("up", 0), "1");
             EXPECT_EQ(p[0][0], "W");
         }},
        {"the old key is a mouse button: the pick gets none",
         [](KeyBindings& k, Picks& p) { k.take_for_cell(p, "cross", "2", 1); },
         [](const KeyBindings& k, const Picks& p) {
             EXPECT_EQ(k.key("cross", 1), "2");
             // Cross gave up Left click, which a pick cannot hold, so the slot that lost "2" stays
             // empty.
             EXPECT_EQ(p[1][0], "None");
         }},
        {"a key another cell holds is not taken",
         [](KeyBindings& k, Picks& p) {
             // With l3 also holding "1", moving the pick's key to up would leave it in two cells.
             k.first[12] = "1";
             k.take_for_cell(p, "up", "1", 0);
         },
         [](const KeyBindings& k, const Picks& p) {
             EXPECT_EQ(k.key("up", 0), "W");
             EXPECT_EQ(p[0][0], "1");
         }},
        {"a cell's key into a pick slot: the cell gets the slot's old key",
         [](KeyBindings& k, Picks& p) { k.take_for_pick(p, 0, 0, "circle", 0); },
         [](const KeyBindings& k, const Picks& p) {
             EXPECT_EQ(p[0][0], "Space");
             EXPECT_EQ(k.key("circle", 0), "1");
         }},
        {"a slot without a key clears the cell",
         [](KeyBindings& k, Picks& p) { k.take_for_pick(p, 12, 1, "circle", 0); },
         [](const KeyBindings& k, const Picks& p) {
             EXPECT_EQ(p[12][1], "Space");
             // The slot had no key to give back, so circle ends with "None" while Space moves to
             // the pick.
             EXPECT_EQ(k.key("circle", 0), "None");
         }},
        {"Escape and Left Shift are never picks",
         [](KeyBindings& k, Picks& p) {
             // Cells 5 and 6 are circle and square, the two cells the calls below try to take
             // from.
             k.first[5] = "Escape";
             k.first[6] = "Left Shift";
             k.take_for_pick(p, 0, 0, "circle", 0);
             k.take_for_pick(p, 1, 0, "square", 0);
         },
         [](const KeyBindings& k, const Picks& p) {
             EXPECT_EQ(p[0][0], "1");
             EXPECT_EQ(p[1][0], "2");
             EXPECT_EQ(k.key("circle", 0), "Escape");
             EXPECT_EQ(k.key("square", 0), "Left Shift");
         }},
        {"a row past the picks does nothing", [](KeyBindings& k, Picks& p) { k.take_for_pick(p, 15, 0, "circle", 0); },
         [](const KeyBindings& k, const Picks& p) {
             EXPECT_EQ(p, default_picks());
             EXPECT_EQ(k.key("circle", 0), "Space");
         }},
    };
    for (const Case& c : cases) {
        // The check functions carry no message of their own, so the trace tells which case failed.
        SCOPED_TRACE(c.what);
        KeyBindings keys = modern_keys();
        Picks picks = default_picks();
        c.act(keys, picks);
        c.check(keys, picks);
    }
}

TEST(KeyBindings, TablesOfThePage) {
    ASSERT_EQ(key_rows().size(), 14u);
    EXPECT_STREQ(key_rows()[0].label, "Move forward");
    EXPECT_STREQ(key_rows()[13].input, "start");
    size_t actions = 0;
    for (size_t i = 0; i < kPadInputCount; ++i) actions += is_action_button(i);
    EXPECT_EQ(actions, 14u);
    EXPECT_FALSE(is_action_button(pad_button_index("l3")));
    EXPECT_EQ(pad_button_index("rs_right"), 23u);
    // 24 is one past rs_right, the last index, and means that the name was not found. Check for it
    // before using the result as an index.
    EXPECT_EQ(pad_button_index("Up"), 24u) << "exact names only";
    ASSERT_EQ(fixed_key_notes().size(), 6u);
    EXPECT_STREQ(fixed_key_notes()[3].does, "load a save state\nWith Shift they save one");
}

TEST(KeybindsIni, ReadsPlayer1AndKeepsEverythingElse) {
    const vt_test::TempDir dir;
    const fs::path file = dir.write("keybinds.ini",
                                    "# Morvelant Keyboard Keybinds\r\n"
                                    "[Player1]\r\n"
                                    "Up = w\r\n"
                                    "cross     = K, Left click\r\n"
                                    "; down = X\r\n"
                                    "[player2]\r\n"
                                    "up        = I\r\n");
    KeyBindings keys(file);
    launcher_read_keybinds(keys);
    EXPECT_EQ(keys.key("up", 0), "w") << "the key lower-cased, the value as written";
    EXPECT_EQ(keys.key("cross", 0), "K") << "the game's second key is no part of the first";
    // The line is commented out and so not read. As the section itself exists, a key missing from
    // it reads "None", not its default.
    EXPECT_EQ(keys.key("down", 0), "None");
    EXPECT_EQ(keys.find("K"), (KeyCell{"cross", 0})) << "conflicts see the first key";
    EXPECT_EQ(keys.key("cross", 1), "Left click") << "the second column is not read from here";

    keys.assign("cross", 0, "Return");
    ASSERT_TRUE(launcher_write_keybinds(keys));
    const std::string text = vt_test::read_file(file);
    // Only the part before the comma is replaced; the game's second key stays behind it.
    EXPECT_NE(text.find("\ncross     = Return, Left click\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nup        = w\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n; down = X\n"), std::string::npos) << text;
    // Inputs without a line of their own are added at the end of player1, directly before the next
    // header.
    EXPECT_NE(text.find("\nrs_right  = None\n[player2]\nup        = I\n"), std::string::npos)
        << "player2 survives: " << text;
    EXPECT_EQ(text.find('\r'), std::string::npos);

    KeyBindings again(file);
    launcher_read_keybinds(again);
    EXPECT_EQ(again.first, keys.first);
    // Index 4 is cross, whose second key survived the write.
    EXPECT_EQ(again.game_seconds[4], "Left click");
}

TEST(KeybindsIni, TheGamesSecondKeyStaysOnItsLine) {
    const vt_test::TempDir dir;
    KeyBindings keys(dir.write("keybinds.ini", "[player1]\nup        = W, Left click\ndown      = S,\n"));
    launcher_read_keybinds(keys);
    EXPECT_EQ(keys.key("up", 0), "W");
    EXPECT_EQ(keys.key("down", 0), "S");
    EXPECT_EQ(keys.find("W"), (KeyCell{"up", 0}));
    keys.assign("up", 0, "Up");
    ASSERT_TRUE(launcher_write_keybinds(keys));
    // rfind with position 0 tests only whether the text starts this way. The comma after S had no
    // key behind it and is dropped on writing.
    EXPECT_EQ(vt_test::read_file(keys.path).rfind("[player1]\nup        = Up, Left click\ndown      = S\n", 0), 0u)
        << vt_test::read_file(keys.path);
}

TEST(KeybindsIni, MissingFileAndSection) {
    const vt_test::TempDir dir;
    KeyBindings keys(fs::path(dir.path()) / "keybinds.ini");
    // Filled with a key that is no default, so that the comparison proves the read replaced every
    // cell.
    keys.first.fill("K");
    launcher_read_keybinds(keys);
    EXPECT_EQ(keys.first, default_first_key_column());

    ASSERT_TRUE(launcher_write_keybinds(keys));
    const std::string text = vt_test::read_file(keys.path);
    EXPECT_EQ(text.rfind("[player1]\nup        = W\ndown      = S\n", 0), 0u) << text;

    // A file without the player1 section is not treated like a missing file: every cell becomes
    // "None" instead of its default.
    dir.write("keybinds.ini", "[player2]\nup = I\n");
    launcher_read_keybinds(keys);
    for (const std::string& key : keys.first) EXPECT_EQ(key, "None");

    // Writing needs the lines already in the file to keep its other sections, so it gives up when
    // they cannot be read.
    KeyBindings folder{fs::path(dir.path())};
    EXPECT_FALSE(launcher_write_keybinds(folder)) << "a folder cannot be read as lines";
}
