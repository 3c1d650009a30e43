/*
 * Pins down how launcher text moves between UTF-8, UTF-16 and file paths. The wide conversions
 * repair bad input with U+FFFD, while the path conversions throw a system_error carrying EILSEQ.
 * The last test sends well-formed text both ways through each pair and expects the same bytes
 * back.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "launcher/shared/text_conversions.h"

using namespace vantorque::launcher;

namespace {

// Taking unsigned lets a case list bytes above 0x7F in braces, where a list of char would be a
// narrowing error.
std::string bytes(std::initializer_list<unsigned> list) {
    std::string out;
    for (unsigned b : list) out += char(b);
    return out;
}

// Zero stands for a conversion that went through; an exception of another type leaves the helper
// and fails the test.
int strict_error(const std::string& text) {
    try {
        path_from_utf8(text);
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().category(), std::system_category());
        return error.code().value();
    }
    return 0;
}

}  // namespace

TEST(TextConversions, BadUtf8GivesOneReplacementPerByteNotInAGoodSequence) {
    struct Case {
        const char* what;
        std::string in;
        std::u16string out;
    };
    // A cut sequence costs one mark per byte: E2 82 at the end gives two, not one for the pair.
    // After a broken E2 the 41 and 42 are still read as letters.
    const Case cases[] = {
        {"overlong, then a stray continuation", bytes({0xC0, 0x80}), u"\uFFFD\uFFFD"},
        {"an encoded surrogate", bytes({0xED, 0xA0, 0x80}), u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", bytes({0xF4, 0x90, 0x80, 0x80}), u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"letters after a broken lead", bytes({0xE2, 0x41, 0x42}), u"\uFFFDAB"},
        {"cut at the end", "x" + bytes({0xE2, 0x82}), u"x\uFFFD\uFFFD"},
        {"no lead byte past F7", bytes({0xF8, 0xFF}), u"\uFFFD\uFFFD"},
        {"overlong three bytes", bytes({0xE0, 0x80, 0xAF}), u"\uFFFD\uFFFD\uFFFD"},
        {"an embedded NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"outside the BMP", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"empty", "", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8_to_wide(c.in), c.out) << c.what;
}

TEST(TextConversions, LoneSurrogatesBecomeReplacements) {
    struct Case {
        std::u16string in;
        std::string out;
    };
    // D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 = U+1F600, four bytes. The same kinds of unit in
    // the wrong order do not pair, so each gives its own EF BF BD.
    const Case cases[] = {
        {std::u16string(1, char16_t(0xD800)), bytes({0xEF, 0xBF, 0xBD})},
        {{char16_t(0xD83D), char16_t(0xDE00)}, bytes({0xF0, 0x9F, 0x98, 0x80})},
        {{char16_t(0xDC00), char16_t(0xD800)}, bytes({0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD})},
        {{u'a', char16_t(0xD800), u'b'}, "a" + bytes({0xEF, 0xBF, 0xBD}) + "b"},
        {u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC"},
        {u"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(wide_to_utf8(c.in), c.out);
}

TEST(TextConversions, PathsRefuseWhatIsNotWellFormed) {
    EXPECT_EQ(strict_error(bytes({0xFF})), EILSEQ);
    EXPECT_EQ(strict_error(bytes({0xC0, 0x80})), EILSEQ);
    EXPECT_EQ(strict_error("ok/" + bytes({0xE2, 0x82})), EILSEQ);
    EXPECT_EQ(strict_error("/home/\xF0\x9F\x98\x80/caf\xC3\xA9"), 0);

    try {
        path_to_utf8(std::filesystem::path("/tmp/" + bytes({0xED, 0xA0, 0x80})));
        ADD_FAILURE() << "an encoded surrogate passed";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), EILSEQ);
    }
}

TEST(TextConversions, WellFormedTextGoesThereAndBack) {
    // The length 10 keeps the text after the NUL. The last entry holds U+10FFFF and U+E000, the
    // highest code point and the first one after the surrogates.
    const std::string texts[] = {"", "plain", "/home/j\xC3\xBCrgen/\xE6\x97\xA5\xE6\x9C\xAC/\xF0\x9F\x98\x80",
                                 std::string("nul\0inside", 10), "\xF4\x8F\xBF\xBF\xEE\x80\x80"};
    for (const std::string& text : texts) {
        EXPECT_EQ(path_to_utf8(path_from_utf8(text)), text);
        EXPECT_EQ(wide_to_utf8(utf8_to_wide(text)), text);
    }
}
