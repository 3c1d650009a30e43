// The large font's slots and the letter rules of the signs.
#include <gtest/gtest.h>

#include "game/language/disc/language_editions.h"
#include "game/language/disc/signs.h"

using vantorque::FontSign;
using vantorque::LanguageEdition;

namespace {

// Checks how the large font maps text bytes to slots and how an edition's signs, the letter codes
// from 'k' on that are drawn as other bytes, are judged and expanded. The letter rules and the
// expansion run on the French and German editions from the shared table. Tests that need an odd
// set of signs change a copy or fill an edition of their own, so the table stays as it is.
const LanguageEdition& french() { return vantorque::language_editions().at(0); }
const LanguageEdition& german() { return vantorque::language_editions().at(1); }

// Three ranges share the 48 slots. Bytes from 'a' count from slot 0, those from 'A' to '`' take
// the byte less 55, and those from 12 to ';' the byte less 12: 'k' and 'A' both give 10, and '0'
// gives 36. The bytes between ranges, such as '<' and '@', have no slot.
TEST(LargeFont, SlotsOfTextBytes) {
    const std::pair<uint8_t, int> cases[] = {
        {'a', 0},  {'j', 9},   {'k', 10},  {'z', 25},  {0x8F, 46}, {0x90, 47}, {0x91, -1}, {0xFF, -1},
        {'A', 10}, {'P', 25},  {'Z', 35},  {'`', 41},  {'0', 36},  {'9', 45},  {':', 46},  {';', 47},
        {'<', -1}, {'@', -1},  {12, 0},    {11, -1},   {0, -1},
    };
    // The byte is printed as a number, since several of these are not printable.
    for (const auto& [c, slot] : cases) EXPECT_EQ(vantorque::large_font_slot(c), slot) << int(c);
}

// A letter is foreign from 'k' plus the edition's sign count up to 'z': from 'l' in French with
// one sign, from 'o' in German with four. A text uses a sign slot when it holds the single byte a
// sign is drawn as.
TEST(Signs, LetterRules) {
    struct Case {
        const LanguageEdition& edition;
        std::string text;
        bool foreign, sign_slot;
    };
    const Case cases[] = {
        {french(), "BONjOUR", false, true},       // 'k' is drawn as "j"
        {french(), "BONJOUR", false, false},
        {german(), "GR\x8F" "SSE", false, true},  // 'l' is drawn as 0x8F
        {german(), "\x90", false, true},
        {german(), "STRASSE", false, false},      // a two-byte drawn_as takes no slot
        {french(), "%k POINTS", false, false},    // the byte after '%' is not looked at
        {french(), "%l", false, false},           // what "l" alone would be
        {french(), "%%l", true, false},           // the second '%' is skipped, then 'l' is read
        {french(), "l", true, false},
        {german(), "l", false, false},
        {german(), "o", true, false},
        {french(), "k", false, false},
        {french(), "j l", true, false},           // a foreign letter: no sign slot
        {french(), "z", true, false},
        {french(), "{", false, false},
        {french(), "\xE9", false, false},         // above 0x7F: a negative signed byte
        {french(), "TEXT%", false, false},
        {french(), "", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vantorque::has_foreign_letter(c.edition, c.text), c.foreign) << c.edition.language << " " << c.text;
        EXPECT_EQ(vantorque::uses_sign_slot(c.edition, c.text), c.sign_slot) << c.edition.language << " " << c.text;
    }
}

TEST(Signs, TheBoundIsFormedInEightBits) {
    // A copy, so the shared edition keeps its count.
    LanguageEdition many = french();
    many.sign_count = 21;  // 'k' + 21 wraps to -128: every byte up to 'z' is foreign
    EXPECT_TRUE(vantorque::has_foreign_letter(many, "A"));
    // 0x80 is -128 as a signed byte, exactly the wrapped bound, so it is the lowest foreign byte.
    // '{' stays outside because it comes after 'z'.
    EXPECT_TRUE(vantorque::has_foreign_letter(many, "\x80"));
    EXPECT_FALSE(vantorque::has_foreign_letter(many, "{"));
}

// Codes must lie from 'k' up to 'k' plus the count and appear once, and each is drawn as one or
// two bytes that are accepted. Here the bound does not wrap: 107 + 200 is 307, so 0xFF is inside,
// while in eight bits it would be 51 and refuse it.
TEST(Signs, ValidSets) {
    struct Case {
        const char* what;
        uint64_t count;
        std::vector<FontSign> signs;
        bool valid;
    };
    const Case cases[] = {
        {"none", 0, {}, true},
        {"German's four", 4, {{'k', "j"}, {'l', "\x8F"}, {'m', "\x90"}, {'n', "SS"}}, true},
        {"a digit, a capital, 0x61", 3, {{'k', "0"}, {'l', "Z"}, {'m', "a"}}, true},
        {"a code before 'k'", 1, {{'j', "A"}}, false},
        {"'a'", 1, {{'a', "A"}}, false},
        {"a code past the count", 1, {{'k', "A"}, {'l', "B"}}, false},
        {"a code twice", 2, {{'k', "A"}, {'k', "B"}}, false},
        {"nothing drawn", 1, {{'k', ""}}, false},
        {"three bytes drawn", 1, {{'k', "SSS"}}, false},
        {"0x91 drawn", 1, {{'k', "\x91"}}, false},
        {"0x60 drawn", 1, {{'k', "`"}}, false},
        {"a blank drawn", 1, {{'k', " "}}, false},
        {"a code of 0xFF", 200, {{0xFF, "A"}}, true},
    };
    for (const Case& c : cases) {
        LanguageEdition e;
        e.sign_count = c.count;
        e.signs = c.signs;
        EXPECT_EQ(vantorque::valid_signs(e), c.valid) << c.what;
    }
}

// Expansion does not skip the byte after '%', unlike the letter rules: "%n" becomes "%SS". The
// separate length function must agree with the expanded text in every case.
TEST(Signs, Expansion) {
    const std::pair<std::string, std::string> cases[] = {
        {"kl", "j\x8F"}, {"nn", "SSSS"}, {"AnB", "ASSB"}, {"", ""}, {"ABC", "ABC"}, {"%n", "%SS"},
    };
    for (const auto& [text, expanded] : cases) {
        EXPECT_EQ(vantorque::expand_signs(german(), text), expanded) << text;
        EXPECT_EQ(vantorque::expanded_length(german(), text), expanded.size()) << text;
    }
    // French has no sign 'n', so that letter passes through unchanged.
    EXPECT_EQ(vantorque::expand_signs(french(), "kn"), "jn");
}

}  // namespace
