/*
 * Checks the saved key profiles by writing them to a temporary folder, reading the text back and
 * comparing both the raw lines and the parsed result. The first test fixes the layout and the
 * round trip, and the table of cases fixes what the reader does with partial, refused, repeated or
 * unbound entries. The reader gets its test for valid key names as a callback, so known_key
 * decides here which keyboard names exist.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "files.h"
#include "launcher/model/key_bindings.h"
#include "launcher/model/key_profiles.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace vantorque::launcher;

namespace {

// Stands in for SDL's scancode names: one or two letters or digits, or "Keypad N".
bool known_key(std::string_view name) {
    if (name.starts_with("Keypad ")) return true;
    // "Not a key" fails on its length. So do "none" and "Right click", which means that the cases
    // accepting those two show the reader handling them without this callback.
    return !name.empty() && name.size() <= 2 && std::all_of(name.begin(), name.end(), ::isalnum);
}

size_t count_lines(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

TEST(KeyProfiles, AProfileIsWrittenWholeInItsOrder) {
    const vt_test::TempDir dir;
    KeyProfile profile{default_first_key_column(), default_picks(), {}, false, false};
    const fs::path file = fs::path(dir.path()) / "keys-1.ini";
    // An older file with a foreign section is put in place first, to show that a write replaces
    // the content and does not merge with it.
    dir.write("keys-1.ini", "[other]\nold = 1\n");
    ASSERT_TRUE(write_key_profile(file, profile));
    std::string text = vt_test::read_file(file);
    // One comment line, the [player1] heading and its 24 keys, then the [picks] heading and 15
    // slots in two columns, make 57 lines. [second] is left out because has_second is false.
    EXPECT_EQ(count_lines(text), 1u + 1 + 24 + 1 + 30) << text;
    // Searching backwards from position 0 can only match at the very start, so this is a test of
    // the file's opening lines.
    EXPECT_EQ(text.rfind("# Keys the launcher's Controls page saved, and loads back\n[player1]\nup        = W\n", 0),
              0u);
    EXPECT_NE(text.find("\n[picks]\nfirst_0   = 1\n"), std::string::npos);
    EXPECT_NE(text.find("\nsecond_14 = None\n"), std::string::npos);
    EXPECT_EQ(text.find("old"), std::string::npos) << "nothing of an older file survives";

    profile.second = reset_second_key_column(true);
    profile.has_second = true;
    ASSERT_TRUE(write_key_profile(file, profile));
    text = vt_test::read_file(file);
    EXPECT_EQ(count_lines(text), 1u + 1 + 24 + 1 + 30 + 1 + 24);
    EXPECT_NE(text.find("\n[second]\nup        = None\n"), std::string::npos);

    // The second column holds mouse names that known_key refuses, so an equal result also proves
    // that mouse buttons survive the round trip.
    const KeyProfile back = read_key_profile(file, known_key);
    EXPECT_TRUE(back.loaded);
    EXPECT_EQ(back.first, profile.first);
    EXPECT_EQ(back.picks, profile.picks);
    EXPECT_TRUE(back.has_second);
    EXPECT_EQ(back.second, profile.second);
}

TEST(KeyProfiles, ReadingCases) {
    struct Case {
        const char* what;
        std::string text;
        std::function<void(const KeyProfile&)> check;
    };
    const Case cases[] = {
        {"no [second]: no second column", "[player1]\nup = K\n",
         [](const KeyProfile& p) {
             EXPECT_FALSE(p.has_second);
             EXPECT_EQ(p.first[0], "K");
             // An action missing from [player1] reads as unbound.
             EXPECT_EQ(p.first[1], "None");
         }},
        {"a [second] of only a mouse button", "[second]\nsquare = Right click\n",
         [](const KeyProfile& p) {
             ASSERT_TRUE(p.has_second);
             KeyColumn expected;
             expected.fill("None");
             expected[6] = "Right click";
             EXPECT_EQ(p.second, expected);
         }},
        {"a refused name in [second] is ignored", "[second]\nup = Not a key\n",
         [](const KeyProfile& p) {
             // The heading alone makes the column count as present, even when its one entry is
             // refused.
             EXPECT_TRUE(p.has_second);
             EXPECT_EQ(p.second[0], "None");
         }},
        {"a refused pick keeps its default", "[picks]\nfirst_3 = Not a key\nfirst_4 = K\n",
         [](const KeyProfile& p) {
             EXPECT_EQ(p.picks[3][0], "4");
             EXPECT_EQ(p.picks[4][0], "K");
         }},
        {"of two equal picks the later is None", "[picks]\nfirst_2 = K\nsecond_0 = K\nfirst_12 = K\n",
         [](const KeyProfile& p) {
             // The first column's slot 2 keeps K, and both other claims are cleared, although slot
             // 0 has the lower number.
             EXPECT_EQ(p.picks[2][0], "K");
             EXPECT_EQ(p.picks[12][0], "None");
             EXPECT_EQ(p.picks[0][1], "None");
         }},
        {"an unbound pick clears its slot, a fixed one is dropped", "[picks]\nsecond_1 = none\nfirst_11 = B\n",
         [](const KeyProfile& p) {
             EXPECT_EQ(p.picks[1][1], "None");
             // B is one of the keys is_fixed_key reports, so it can't be picked for a slot.
             EXPECT_EQ(p.picks[11][0], "None");
         }},
    };
    const vt_test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KeyProfile profile = read_key_profile(dir.write("keys-2.ini", c.text), known_key);
        EXPECT_TRUE(profile.loaded);
        c.check(profile);
    }
    EXPECT_FALSE(read_key_profile(fs::path(dir.path()) / "keys-9.ini", known_key).loaded);
    // A folder in the file's place is treated like a missing file: the profile comes back with
    // loaded false.
    EXPECT_FALSE(read_key_profile(dir.path(), known_key).loaded);
}

TEST(KeyProfiles, PickKeyNames) {
    EXPECT_EQ(pick_key_name(0, 0), "first_0");
    EXPECT_EQ(pick_key_name(14, 1), "second_14");
}
