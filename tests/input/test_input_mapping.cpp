// input.ini: the default file, the source words, the sections and the [controller] keys.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "devices/input/host_pads.h"

#include "input_env.h"

namespace {

using input_test::load_ini;
using Sources = std::vector<std::pair<uint32_t, uint32_t>>;

// Loads short input.ini texts and compares the resulting tables as lists of (kind, index) pairs,
// which this helper collects in file order for one control. A control that is not in the table
// gives the same empty list as one without sources. The tables are shared by all tests, and a load
// replaces the mappings but not every [controller] value, so the order of loads matters inside a
// test.
Sources sources_of(const host_pad_mapping* table, const std::string& name) {
    Sources out;
    for (const host_pad_entry& e : table->entries)
        if (name == e.name)
            for (const host_pad_source& s : e.sources) out.emplace_back(s.kind, s.index);
    return out;
}

class InputMapping : public ::testing::Test {
protected:
    void SetUp() override {
        input_test::use_dummy_video();
        keybinds_reset_all();
    }
    vt_test::TempDir dir;
};

TEST_F(InputMapping, DefaultFileIsWrittenByteForByteAndNeverRewritten) {
    const char* const lines[] = {
        "; Morvelant input mapping. PSX buttons are active when any listed source is pressed.",
        "; Sources use SDL/Xbox names: a,b,x,y,back,start,leftshoulder,rightshoulder,",
        "; lefttrigger[/+],righttrigger[/+],leftstick,rightstick (stick clicks -> L3/R3),",
        "; dpup,dpdown,dpleft,dpright,leftx-/leftx+/lefty-/lefty+.",
        "; Axis capture may append +/\u2212; both forms are accepted. PSX slots are digital.",
        "; Optional per-device overrides: [mapping.<sdl-guid>].",
        "", "[controller]", "enabled = true", "device = 0", "deadzone = 3277", "", "[mapping]",
        "up = dpup", "down = dpdown", "left = dpleft", "right = dpright", "cross = a", "circle = b",
        "square = x", "triangle = y", "l1 = leftshoulder", "r1 = rightshoulder", "l2 = lefttrigger",
        "r2 = righttrigger", "l3 = leftstick", "r3 = rightstick", "start = start", "select = back",
        "ls_up = lefty-", "ls_down = lefty+", "ls_left = leftx-", "ls_right = leftx+", "rs_up = righty-",
        "rs_down = righty+", "rs_left = rightx-", "rs_right = rightx+"};
    std::string expected;
    for (const char* l : lines) expected.append(l).append("\n");
    ASSERT_EQ(std::size(lines), 37u);
    ASSERT_EQ(expected.size(), 872u);

    load_input_mapping(dir.path().c_str());
    EXPECT_EQ(vt_test::read_file(dir.path() + "/input.ini"), expected);
    // 55 is the length of the first line with its newline.
    EXPECT_EQ(vt_test::read_file(dir.path() + "/keybinds.ini").substr(0, 55),
              "# Morvelant Keyboard Keybinds (keyboard -> DualShock).\n");
    // The exact set of names also shows that writing leaves no temporary file behind.
    EXPECT_EQ(vt_test::names_in(dir.path()), (std::set<std::string>{"input.ini", "keybinds.ini"}));

    const std::string own = "[mapping]\ncross = b\n";
    load_ini(dir, own);
    EXPECT_EQ(vt_test::read_file(dir.path() + "/input.ini"), own);
    EXPECT_EQ(sources_of(host_input_default_mapping(), "cross"), (Sources{{1, 1}}));
}

TEST_F(InputMapping, SourceLinesOfTheMappingSection) {
    // Kind 1 is a button, kind 2 the positive half of an axis and kind 3 the negative half. A
    // trigger without a sign means its positive half, but a bare "leftx" gives no source. A sign
    // after a button name is ignored, repeated sources are kept twice, and "none", "disabled" and
    // unknown words add nothing.
    struct Case {
        const char* line;
        const char* entry;
        Sources sources;
    } cases[] = {
        {"cross = a, b", "cross", {{1, 0}, {1, 1}}},
        {"cross =", "cross", {}},
        {"ls_left = leftx", "ls_left", {}},
        {"ls_left = leftx-, lsleft", "ls_left", {{3, 0}, {3, 0}}},
        {"l2 = lefttrigger", "l2", {{2, 4}}},
        {"l2 = lefttrigger+", "l2", {{2, 4}}},
        {"l2 = LT-", "l2", {{3, 4}}},
        {"start = MENU, start+, none, disabled, bogus", "start", {{1, 6}, {1, 6}}},
        {"select = misc1", "select", {{1, 15}}},
        {"r2 = righttrigger ; comment", "r2", {{2, 5}}},
        {"R1 = dpadright # comment", "r1", {{1, 14}}},
        {"rs_up = +", "rs_up", {}},
        {"unknown = a", "cross", {{1, 0}}},
    };
    for (const Case& c : cases) {
        // Each load starts from the default table: the last row still finds cross on a, though the
        // earlier rows rebound and emptied it.
        load_ini(dir, std::string("[mapping]\n") + c.line + "\n");
        EXPECT_EQ(sources_of(host_input_default_mapping(), c.entry), c.sources) << c.line;
    }
}

TEST_F(InputMapping, DeviceSectionsCopyTheDefaultAsItStands) {
    // A device section copies the default table as it is when its header is read. The first comes
    // before cross = b and keeps a; the second comes after it and gets b, then changes circle in
    // its own copy only. Section name and GUID are matched in lower case.
    load_ini(dir,
             "[mapping.03000000aaaa]\n"
             "[mapping]\ncross = b\n"
             "[Mapping.03000000BBBB]\ncircle = y\n");
    ASSERT_EQ(host_input_device_mapping_count(), 2u);
    const host_pad_mapping* before = host_input_device_mapping("03000000aaaa");
    const host_pad_mapping* after = host_input_device_mapping("03000000bbbb");
    ASSERT_TRUE(before && after);
    EXPECT_EQ(sources_of(before, "cross"), (Sources{{1, 0}}));
    EXPECT_EQ(sources_of(after, "cross"), (Sources{{1, 1}}));
    EXPECT_EQ(sources_of(after, "circle"), (Sources{{1, 3}}));
    EXPECT_EQ(sources_of(host_input_default_mapping(), "circle"), (Sources{{1, 1}}));
    EXPECT_EQ(host_input_slot_mapping_for("03000000bbbb"), after);
    // A GUID without a section of its own, or no GUID at all, falls back to the default table.
    EXPECT_EQ(host_input_slot_mapping_for("ffff"), host_input_default_mapping());
    EXPECT_EQ(host_input_slot_mapping_for(""), host_input_default_mapping());
    host_pad_slot slot{};
    std::strcpy(slot.device, "03000000bbbb");
    EXPECT_EQ(host_input_slot_mapping(&slot), after);

    // Device tables do not outlive a load: the section missing from this text is gone afterwards.
    load_ini(dir, "[mapping.03000000bbbb]\n");
    EXPECT_EQ(host_input_device_mapping("03000000aaaa"), nullptr);
    EXPECT_EQ(host_input_device_mapping_count(), 1u);
}

TEST_F(InputMapping, ControllerKeys) {
    // The rows build on each other. A deadzone is clamped to 0..32767, and text that is no number
    // gives 0; the 1200 then stays through the rows that do not name it. An unknown word for
    // enabled keeps the value before it, so "off" followed by "maybe" remains off.
    struct Case {
        const char* text;
        int deadzone;
        bool enabled;
    } cases[] = {
        {"deadzone = 40000", 32767, true},
        {"deadzone = -5", 0, true},
        {"deadzone = x", 0, true},
        {"deadzone = 1200", 1200, true},
        {"enabled = maybe", 1200, true},
        {"enabled = off\nenabled = maybe", 1200, false},
        {"enabled = NO", 1200, false},
    };
    for (const Case& c : cases) {
        // The extra section gives a device table to look at, since switching the controller off
        // must empty that one as well as the default.
        load_ini(dir, std::string("[controller]\n") + c.text + "\n[mapping.abc]\n");
        EXPECT_EQ(host_input_deadzone(), c.deadzone) << c.text;
        EXPECT_EQ(host_input_enabled(), c.enabled) << c.text;
        const bool any = !sources_of(host_input_default_mapping(), "cross").empty();
        EXPECT_EQ(any, c.enabled) << c.text;
        EXPECT_EQ(!sources_of(host_input_device_mapping("abc"), "up").empty(), c.enabled) << c.text;
    }
}

TEST_F(InputMapping, BoolWordsAndStraightSticks) {
    // The second argument is the answer for a word that is not recognised. "Yes" and "0" override
    // it, while "2" and the empty text return it unchanged.
    EXPECT_TRUE(parse_bool_word(" Yes ", false));
    EXPECT_FALSE(parse_bool_word("0", true));
    EXPECT_TRUE(parse_bool_word("2", true));
    EXPECT_FALSE(parse_bool_word("", false));

    host_pad_mapping table;
    host_pad_mapping_defaults(&table);
    // The last two arguments are the stick's x and y axes: 0 and 1 on the left, 2 and 3 on the
    // right.
    EXPECT_TRUE(host_pad_stick_is_straight(&table, "ls_up", "ls_down", "ls_left", "ls_right", 0, 1));
    EXPECT_TRUE(host_pad_stick_is_straight(&table, "rs_up", "rs_down", "rs_left", "rs_right", 2, 3));
    // Straight means that each direction has just its own half of the axis. An extra dpup source
    // breaks that, and so does the reversed half set below.
    host_pad_mapping_set(&table, "ls_up", "lefty-, dpup");
    EXPECT_FALSE(host_pad_stick_is_straight(&table, "ls_up", "ls_down", "ls_left", "ls_right", 0, 1));
    host_pad_mapping_set(&table, "ls_up", "lefty+");
    EXPECT_FALSE(host_pad_stick_is_straight(&table, "ls_up", "ls_down", "ls_left", "ls_right", 0, 1));
}

TEST_F(InputMapping, BadLinesAreNamedOnStandardError) {
    ::testing::internal::CaptureStderr();
    load_ini(dir, "[controller]\nspeed = 3\n[mapping]\ncross = a, flurb\njump = a\nno equals here\n[joystick]\n");
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string path = dir.path() + "/input.ini";
    for (const std::string& want :
         {path + ":2: unknown key \"speed\" in [controller]", path + ":4: unknown source \"flurb\" for cross",
          path + ":5: unknown control \"jump\"", path + ":6: no \"=\" in \"no equals here\"",
          path + ":7: unknown section [joystick]"})
        EXPECT_NE(err.find(want), std::string::npos) << want << "\n" << err;
    // Only the unknown word is dropped; the a before it on the same line still counts.
    EXPECT_EQ(sources_of(host_input_default_mapping(), "cross"), (Sources{{1, 0}}));
}

}  // namespace
