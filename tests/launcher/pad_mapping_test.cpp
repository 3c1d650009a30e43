/*
 * Exercises the controller mapping, which holds a list of sources, such as buttons or stick
 * directions, for each input of the game's pad. The tests go from parsing one list, through
 * reassigning a source between inputs, to reading and rewriting the [mapping] section of a file
 * shared with other settings. Entries are addressed by index in places: 4 is cross, 5 circle, 6
 * square, 12 l3 and 15 select.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "files.h"
#include "launcher/model/key_bindings.h"
#include "launcher/model/pad_mapping.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace vantorque::launcher;

using Sources = std::vector<std::string>;

TEST(PadMapping, SourcesAreParsedThroughTheAliases) {
    // Blanks are trimmed, letter case is dropped, and both "none" and the empty piece after the
    // last comma vanish. LSUp becomes the negative half of the left stick's vertical axis,
    // "lefty-".
    EXPECT_EQ(parse_pad_controls(" DPadUp , LSUp,none,"), (Sources{"dpup", "lefty-"}));
    // LB and l1 name the same button and both stay in the list, so parsing does not remove
    // duplicates.
    EXPECT_EQ(parse_pad_controls("LB,l1,View,select,menu,RT,rsright"),
              (Sources{"leftshoulder", "leftshoulder", "back", "back", "start", "righttrigger", "rightx+"}));
    EXPECT_EQ(parse_pad_controls("disabled"), Sources{});
    EXPECT_EQ(parse_pad_controls(""), Sources{});
    EXPECT_EQ(parse_pad_controls("Paddle1"), Sources{"paddle1"}) << "no check against a list";
    EXPECT_EQ(join_pad_controls({"dpup", "lefty-"}), "dpup,lefty-");
    EXPECT_EQ(join_pad_controls({}), "");
}

TEST(PadMapping, AssignKeepsASourceOnOneInput) {
    struct Case {
        const char* what;
        const char* circle;  // circle's sources before, or null for the default
        const char* input;
        const char* source;
        // The action that lost its last source and was given another in exchange, or empty when no
        // such swap took place.
        std::optional<std::string> reported;
        std::vector<std::pair<const char*, const char*>> after;  // input, sources
    };
    // In the first case square holds x and takes a from cross. Cross would be left with nothing,
    // so it receives x, and "cross" is returned for the caller to report. No swap is made when the
    // loser still has a source, as circle keeps y, or when it is not an action, as with l3.
    const Case cases[] = {
        {"an action left without a source gets the taker's old first one",
         nullptr,
         "square",
         "a",
         "cross",
         {{"cross", "x"}, {"square", "a"}}},
        {"an action with another source keeps it", "b,y", "up", "b", std::nullopt, {{"circle", "y"}, {"up", "b"}}},
        {"an input that is no action is left without",
         nullptr,
         "start",
         "leftstick",
         std::nullopt,
         {{"l3", ""}, {"start", "leftstick"}}},
        {"the source is trimmed and lower-cased",
         "b,y",
         "cross",
         " B ",
         std::nullopt,
         {{"cross", "b"}, {"circle", "y"}}},
        {"an unknown input changes nothing", nullptr, "ls_up", "a", std::nullopt, {{"cross", "a"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PadMapping mapping("unused.ini");
        if (c.circle) mapping.sources[5] = c.circle;
        EXPECT_EQ(mapping.assign(c.input, c.source), c.reported);
        for (const auto& [input, sources] : c.after) {
            EXPECT_EQ(mapping.sources[pad_button_index(input)], sources) << input;
        }
    }
}

TEST(PadMapping, TheMappingSectionOfInputIni) {
    const vt_test::TempDir dir;
    // The sample mixes CRLF ends, a capitalised heading, trailing comments in both styles and a
    // square entry outside the section, so each of these is met in one read.
    const fs::path file = dir.write("input.ini",
                                    "; the game's own keys\r\n"
                                    "controller = 1\r\n"
                                    "[Mapping] ; launcher\r\n"
                                    "Cross = A, RB  # two\r\n"
                                    "circle = none\r\n"
                                    "l3 =\r\n"
                                    "[other]\r\n"
                                    "square = b\r\n");
    PadMapping mapping(file);
    read_pad_mapping(mapping);
    EXPECT_EQ(mapping.sources[4], "a,rightshoulder");
    EXPECT_EQ(mapping.sources[5], "");
    // An empty value clears the input just as "none" does; it does not bring back the default.
    EXPECT_EQ(mapping.sources[12], "");
    EXPECT_EQ(mapping.sources[6], "x") << "only [mapping] counts";
    EXPECT_EQ(mapping.first_control("cross"), "a");
    EXPECT_EQ(mapping.first_control("circle"), "");
    EXPECT_EQ(mapping.first_control("rs_up"), "");
    EXPECT_FALSE(mapping.is_default());

    // The file has no select entry, so this checks that a write adds missing inputs to the
    // section.
    mapping.sources[15].clear();
    ASSERT_TRUE(write_pad_mapping(mapping));
    const std::string text = vt_test::read_file(file);
    // Lines outside the section and the heading with its comment are kept as written, apart from
    // CRLF becoming LF.
    EXPECT_EQ(text.rfind("; the game's own keys\ncontroller = 1\n[Mapping] ; launcher\n", 0), 0u) << text;
    EXPECT_NE(text.find("\ncross = a,rightshoulder\ncircle = none\n"), std::string::npos) << text;
    // The added entry must land before [other], or it would belong to the wrong section when read
    // again.
    EXPECT_NE(text.find("\nselect = none\n[other]\nsquare = b\n"), std::string::npos) << text;

    // Resetting changes memory only. The next read brings back the cleared select from the file,
    // which shows that the file was not touched.
    mapping.reset();
    EXPECT_TRUE(mapping.is_default());
    read_pad_mapping(mapping);
    EXPECT_EQ(mapping.sources[15], "");
}

TEST(PadMapping, AMissingFileGivesTheDefaultsAndAFolderRefusesTheWrite) {
    const vt_test::TempDir dir;
    PadMapping mapping(fs::path(dir.path()) / "input.ini");
    // A wrong value is planted first, so the test fails if reading a missing file merely leaves
    // the mapping alone.
    mapping.sources[0] = "x";
    read_pad_mapping(mapping);
    EXPECT_TRUE(mapping.is_default());
    EXPECT_EQ(mapping.sources[0], "dpup,lefty-");
    ASSERT_TRUE(write_pad_mapping(mapping));
    EXPECT_EQ(vt_test::read_file(mapping.path).rfind("[mapping]\nup = dpup,lefty-\n", 0), 0u);

    // The path names an existing folder, so the write has to report failure.
    PadMapping folder{fs::path(dir.path())};
    EXPECT_FALSE(write_pad_mapping(folder));
    ASSERT_EQ(pad_action_rows().size(), 10u);
    EXPECT_STREQ(pad_action_rows()[8].label, "Map");
}
