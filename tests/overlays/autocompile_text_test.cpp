// The worker's texts: which result lines count, how a configured command splits into
// words (no character but the blank and the double quote means anything), the back-off
// and the status strings' escapes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "overlays/autocompile/autocompile_internal.h"

namespace {

// Each rejected line departs from the accepted form in one spot: a bare word, an empty key or
// value, a count running into a letter, swapped counts, a missing blank after the marker, a sign
// or a leading blank. Trailing blanks and a carriage return are accepted.
TEST(AutocompileText, OnlyAResultLineWithKeyValueTokensAfterItCounts) {
    const struct {
        const char* line;
        bool valid;
        uint32_t ok, failed, skipped;
    } cases[] = {
        {"PSX_SHARD_RESULT ok=3 failed=1 skipped=2", true, 3, 1, 2},
        {"PSX_SHARD_RESULT ok=3 failed=0 skipped=0 seconds=12", true, 3, 0, 0},
        {"PSX_SHARD_RESULT ok=3 failed=0 skipped=0\tbytes_2=9 \r", true, 3, 0, 0},
        {"PSX_SHARD_RESULT ok=3 failed=0 skipped=0 done", false, 0, 0, 0},
        {"PSX_SHARD_RESULT ok=3 failed=0 skipped=0 a=", false, 0, 0, 0},
        {"PSX_SHARD_RESULT ok=3 failed=0 skipped=0 =4", false, 0, 0, 0},
        {"PSX_SHARD_RESULT ok=3 failed=0 skipped=0x", false, 0, 0, 0},
        {"PSX_SHARD_RESULT ok=3 skipped=0 failed=0", false, 0, 0, 0},
        {"PSX_SHARD_RESULT ok= failed=0 skipped=0", false, 0, 0, 0},
        {"PSX_SHARD_RESULTok=1 failed=0 skipped=0", false, 0, 0, 0},
        {"PSX_SHARD_RESULT ok=-1 failed=0 skipped=0", false, 0, 0, 0},
        {" PSX_SHARD_RESULT ok=1 failed=0 skipped=0", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // No case carries the number 77, so a value still equal to it proves that the parser wrote
        // nothing there.
        uint32_t out[3] = {77, 77, 77};
        EXPECT_EQ(autocompile::parse_result_line(c.line, out), c.valid) << c.line;
        if (c.valid) {
            EXPECT_EQ(out[0], c.ok) << c.line;
            EXPECT_EQ(out[1], c.failed) << c.line;
            EXPECT_EQ(out[2], c.skipped) << c.line;
        } else {
            // In the line ending in "done" all three counts read well before the flaw, so the
            // parser may store them only once the whole line has passed; otherwise 3 would stand
            // here.
            EXPECT_EQ(out[0], 77u) << c.line;
        }
    }
}

TEST(AutocompileText, TheTailGivesTheLastResultLine) {
    uint32_t out[3] = {};
    // The last result line ends without a line feed and still counts, so ok is 4 and not 1.
    EXPECT_TRUE(autocompile::result_from_tail(
        "x\nPSX_SHARD_RESULT ok=1 failed=1 skipped=1\nmore\nPSX_SHARD_RESULT ok=4 failed=0 skipped=5", out));
    EXPECT_EQ(out[0], 4u);
    EXPECT_EQ(out[2], 5u);
    EXPECT_FALSE(autocompile::result_from_tail("PSX_SHARD_RESULT ok=1 failed=0 skipped=0 junk\n", out));
    EXPECT_FALSE(autocompile::result_from_tail("no result here\n", out));
}

// Quotes group but do not end a word: "a b" followed directly by c gives the single word a bc, and
// an empty pair gives an empty word.
TEST(AutocompileText, AConfiguredCommandSplitsAtBlanksWithQuotesGrouping) {
    const struct {
        const char* text;
        bool ok;
        std::vector<std::string> words;
    } cases[] = {
        {"python3 tools/c.py --out x", true, {"python3", "tools/c.py", "--out", "x"}},
        {"  a \t b  ", true, {"a", "b"}},
        {"\"/my dir/py\" \"a b\"c", true, {"/my dir/py", "a bc"}},
        {"a \"\" b", true, {"a", "", "b"}},
        // Nothing a shell would read is special: the words arrive as they are written.
        {"py \"/x/it's; touch X\" $(id) `id` a|b c>d e&&f \\n", true,
         {"py", "/x/it's; touch X", "$(id)", "`id`", "a|b", "c>d", "e&&f", "\\n"}},
        {"py 'single quoted'", true, {"py", "'single", "quoted'"}},
        {"py \"unclosed", false, {}},
        {"", true, {}},
    };
    for (const auto& c : cases) {
        // The old word must vanish in every case, even when the split fails on an unclosed quote.
        // Empty text is a success with no words.
        std::vector<std::string> words = {"left"};
        EXPECT_EQ(overlay_split_command(c.text, &words), c.ok) << c.text;
        EXPECT_EQ(words, c.words) << c.text;
    }
}

// Counts 0 and 1 both wait 1000 ms; after that the wait is 1000 times 2 to the power n - 1. For n
// = 9 that is 256000, and n = 10 would give 512000, so the cap of 300000 applies.
TEST(AutocompileText, TheWaitDoublesFromOneSecondToFiveMinutes) {
    const uint64_t expected[] = {1000, 1000, 2000, 4000, 8000, 16000, 32000, 64000, 128000, 256000, 300000, 300000};
    for (uint32_t n = 0; n < 12; ++n) EXPECT_EQ(autocompile::backoff_ms(n), expected[n]) << n;
    // Thirty doublings of 1000 would be far beyond 32 bits, so this fails if the wait wraps around
    // before it is capped.
    EXPECT_EQ(autocompile::backoff_ms(31), 300000u);
}

TEST(AutocompileText, StatusStringsAreEscapedAndCutWhole) {
    std::string out;
    // The carriage return is dropped, while control and non-ASCII bytes are escaped one by one:
    // the two bytes C3 A9 become two escapes, not one decoded character.
    autocompile::escape_json("a\"b\\c\nd\te\rf\x01\xC3\xA9", 100, &out);
    EXPECT_EQ(out, "a\\\"b\\\\c\\nd\\tef\\u0001\\u00c3\\u00a9");
    std::string cut;
    autocompile::escape_json("abc\n", 4, &cut);  // the escape would pass the limit: left out whole
    EXPECT_EQ(cut, "abc");
}

}  // namespace
