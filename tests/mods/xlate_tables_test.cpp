// The translation files' loader: what each kind of table keeps and drops, the language
// rules and the "[xlate] loaded" line.
#include "xlate_fixture.h"

namespace {

using namespace xlate_test;
using xlate_detail::xlate_state;

// One file of every kind: two entries, a label, a 2x1 patch, a separator.
const char* kEveryKind = R"(
[[entry]]
src_hex = "82a082a2"
en = "Yes"
fr = "Oui"

[[entry]]
src_hex = "82a482a6"
en = "In place"
ram_addr = 0x80010000

[[glyph_label]]
addr = 0x80020000
width = 8
src_hex = "82a082a2"
en = "OK"

[[vram_patch]]
x = 16
y = 8
w = 2
h = 1
src_hex = "01000200"
en_hex = "03000400"

[[msg_sep]]
addr = 0x80030000
)";

TEST_F(XlateTest, TheSourceLanguageLoadsEntriesButAppliesNothing) {
    file("all.toml", kEveryKind);
    // The in-place entry counts both as an entry and as msg-inplace, hence 2 and 1. The label, the
    // patch and the separator are not kept for "jp".
    EXPECT_EQ(load("jp"), loaded_line(2, 0, 0, 1, 1, "jp", false));
    EXPECT_TRUE(xlate_state().separators.empty());
    EXPECT_FALSE(xlate_state().apply);
    EXPECT_EQ(reply("stats")["table_entries"], 2);
}

TEST_F(XlateTest, AnotherLanguageLoadsEveryKind) {
    file("all.toml", kEveryKind);
    EXPECT_EQ(load("fr"), loaded_line(2, 1, 1, 1, 1, "fr", true));
    EXPECT_EQ(translated({0x82, 0xA0, 0x82, 0xA2}), "Oui");
    EXPECT_EQ(translated({0x82, 0xA4, 0x82, 0xA6}), "In place") << "no fr key: the en text";
    // Separators have no place in the printed line, so they are checked in the state.
    ASSERT_EQ(xlate_state().separators.size(), 1u);
    // en_hex "03000400" is read as 16-bit words with the low byte first: 03 00 is 3 and 04 00 is
    // 4.
    EXPECT_EQ(xlate_state().patches[0].replacement, (std::vector<uint16_t>{3, 4}));
    // Loading just queues the label; no guest function has been entered yet to write it.
    EXPECT_EQ(xlate_state().glyphs_pending, 1);
}

TEST_F(XlateTest, EntriesWithoutATranslationOrWithBadHexAreDropped) {
    file("entries.toml", R"(
[[entry]]
src_hex = "8140"
de = "only german"
[[entry]]
src_hex = "82 a0"
en = "space between the pairs"
[[entry]]
src_hex = "AbCd"
en = "upper"
[[entry]]
src_hex = "abcd"
en = "lower"
[[entry]]
src_hex = 1234
en = "not a text"
[[entry]]
src_hex = "8141"
en = 5
[[entry]]
src_hex = "8142"
en = "odd digit ignored"
term = 7
)");
    // Well-formed TOML with values of the wrong kind: the items are skipped, but the file still
    // counts as read.
    file("z.toml", "entry = [1, \"x\", [2]]\nglyph_label = 3\n");
    // Three entries stay: "AbCd", "abcd" and "8142", whose numeric term does no harm. With "fr"
    // asked for, an entry that has just "de" is dropped, as are the spaced hex, the numeric source
    // and the numeric text.
    EXPECT_EQ(load("fr"), loaded_line(3, 0, 0, 0, 2, "fr", true));
    EXPECT_EQ(translated({0x81, 0x40}), "");
    EXPECT_EQ(translated({0xAB, 0xCD}), "lower") << "both letter cases make one key; the later wins";
    // 2 and not 3, because "AbCd" and "abcd" share one place in the table.
    EXPECT_EQ(reply("stats")["table_entries"], 2);
}

TEST_F(XlateTest, LabelsAndPatchesOutsideTheirLimitsAreDropped) {
    file("limits.toml", R"(
[[glyph_label]]
addr = 0x80020000
width = 2
src_hex = "82a082a2"
en = "narrower than the source"
[[glyph_label]]
width = 8
src_hex = "82a0"
en = "no addr"
[[vram_patch]]
x = 1020
y = 0
w = 8
h = 1
src_hex = "00000000000000000000000000000000"
en_hex = "00000000000000000000000000000000"
[[vram_patch]]
x = 0
y = 0
w = 2
h = 2
src_hex = "0100020003000400"
en_hex = "050006000700"
[[vram_patch]]
x = 0
y = 510
w = 1
h = 2
src_hex = "01000200"
en_hex = "03000400"
[[msg_sep]]
addr = 0
)");
    // The first patch ends at x = 1020 + 8 = 1028, past the 1024 columns of video memory. The
    // second needs 2 x 2 = 4 words and its en_hex has 3. The third ends at 510 + 2 = 512, exactly
    // the last row, and stays. That one patch is enough to turn apply on.
    EXPECT_EQ(load("en"), loaded_line(0, 0, 1, 0, 1, "en", true));
    ASSERT_EQ(xlate_state().patches.size(), 1u);
    EXPECT_EQ(xlate_state().patches[0].y, 510);
    // A separator with address 0 is dropped.
    EXPECT_TRUE(xlate_state().separators.empty());
}

// The file read last wins; both entries are counted.
TEST_F(XlateTest, TwoFilesWithOneSourceKeepTheLaterAndCountBoth) {
    file("a.toml", "[[entry]]\nsrc_hex = \"82a0\"\nen = \"first\"\n");
    // The hex differs in letter case from the first file's, yet both give the bytes 82 A0 and so
    // the same key.
    file("b.toml", "[[entry]]\nsrc_hex = \"82A0\"\nen = \"second\"\n");
    EXPECT_EQ(load("en"), loaded_line(2, 0, 0, 0, 2, "en", true));
    EXPECT_EQ(translated({0x82, 0xA0}), "second");
    EXPECT_EQ(reply("stats")["table_entries"], 1);
}

TEST_F(XlateTest, OnlyTomlFilesThatParseAreRead) {
    file("notes.txt", "[[entry]]\nsrc_hex = \"82a0\"\nen = \"x\"\n");
    file("a.toml.bak", "[[entry]]\nsrc_hex = \"82a0\"\nen = \"x\"\n");
    // A folder whose name ends in .toml is neither read as a file nor searched.
    file("sub.toml/inner.toml", "[[entry]]\nsrc_hex = \"82a0\"\nen = \"x\"\n");
    // With nothing loaded, apply stays off even though "en" is a language to translate into.
    EXPECT_EQ(load("en"), loaded_line(0, 0, 0, 0, 0, "en", false));
    file("broken.toml", "[[entry]\nsrc_hex = ");
    // E9 followed by a quote is not valid UTF-8, which TOML requires, so the whole file is
    // refused.
    file("latin1.toml", "[[entry]]\nsrc_hex = \"82a0\"\nen = \"caf\xE9\"\n");
    // The comparison covers all of standard error: files that fail to parse add no message and are
    // not counted.
    EXPECT_EQ(load("en"), loaded_line(0, 0, 0, 0, 0, "en", false));
}

TEST_F(XlateTest, AMissingFolderSwitchesTranslationOffSilently) {
    // A folder that exists but yields nothing still prints its line with zeros; here not even that
    // appears.
    EXPECT_EQ(load("en"), "");
    EXPECT_FALSE(xlate_state().apply);
}

TEST_F(XlateTest, TheEnvironmentPicksTheLanguageAndTheCaptureSwitch) {
    file("a.toml", "[[entry]]\nsrc_hex = \"82a0\"\nen = \"en\"\nde = \"de\"\n");
    // The variable outranks the language passed to the load.
    setenv("PSX_LANG", "de", 1);
    EXPECT_EQ(load("en"), loaded_line(1, 0, 0, 0, 1, "de", true));
    EXPECT_EQ(translated({0x82, 0xA0}), "de");
    testing::internal::CaptureStderr();
    xlate_set_language("fr");  // PSX_LANG still wins: no change, no reload
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    unsetenv("PSX_LANG");
    testing::internal::CaptureStderr();
    // With the variable gone the new language counts, and the tables are read again from the
    // folder of the earlier load. The entry falls back to its "en" text and is counted, but "off"
    // applies nothing.
    xlate_set_language("off");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), loaded_line(1, 0, 0, 0, 1, "off", false));

    // The result tells whether PSX_XLATE_CAPTURE decided instead of the argument: false while it
    // is unset, true once it is set.
    EXPECT_FALSE(xlate_set_capture(true));
    setenv("PSX_XLATE_CAPTURE", "0", 1);
    EXPECT_TRUE(xlate_set_capture(true));
    EXPECT_FALSE(xlate_state().capture);
    // The variable works in both directions: "0" kept capture off against true, and "yes" keeps it
    // on against false.
    setenv("PSX_XLATE_CAPTURE", "yes", 1);
    xlate_set_capture(false);
    EXPECT_TRUE(xlate_state().capture);
    unsetenv("PSX_XLATE_CAPTURE");
}

TEST(XlateHex, PairsBytesAndWords) {
    using xlate_detail::xlate_parse_hex;
    using xlate_detail::xlate_parse_hex16;
    // The fifth digit has no partner and is dropped; the two whole pairs stay.
    EXPECT_EQ(xlate_parse_hex("0aFf1"), (std::vector<uint8_t>{0x0A, 0xFF}));
    // One character that is not a hex digit empties the whole result, and a "0x" prefix counts as
    // such.
    EXPECT_TRUE(xlate_parse_hex("0g").empty());
    EXPECT_TRUE(xlate_parse_hex("0x10").empty());
    // The low byte comes first, so 34 12 gives 0x1234; an odd number of bytes gives no words at
    // all.
    EXPECT_EQ(xlate_parse_hex16({0x34, 0x12, 0x78, 0x56}), (std::vector<uint16_t>{0x1234, 0x5678}));
    EXPECT_TRUE(xlate_parse_hex16({1, 2, 3}).empty());
    // FNV-1a from the module's own basis: the empty input is the basis, one byte one step.
    EXPECT_EQ(xlate_hash("", 0), 0x14650FB0739D0383ull);
    // One step XORs the byte, 0x61 for "a", into the basis and then multiplies by the prime,
    // wrapping at 64 bits.
    EXPECT_EQ(xlate_hash("a", 1), (0x14650FB0739D0383ull ^ 0x61) * 0x100000001B3ull);
}

}  // namespace
