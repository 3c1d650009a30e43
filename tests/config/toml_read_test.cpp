/*
 * Checks that text is tested for well-formed UTF-8 before it is parsed as TOML. The first test
 * fixes the byte offset reported for bad input; the second looks for that offset and the given
 * name in the exception, and expects the same exception type for a file that does not exist.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/toml_read.h"

namespace {

// Offsets count from 0 and point at the lead byte, not at the byte that breaks the sequence: five
// bytes precede \xE0 in the overlong three-byte case, which gives 5.
TEST(TomlRead, OnlyWellFormedUtf8ReachesTheParser) {
    struct Case {
        const char* text;
        size_t bad;
    } const cases[] = {
        {"plain = 'ascii'", std::string::npos},
        {"name = '\xC3\xA9t\xC3\xA9'", std::string::npos},           // two-byte forms
        {"minus = '\xE2\x88\x92'", std::string::npos},               // U+2212
        {"top = '\xF4\x8F\xBF\xBF'", std::string::npos},             // U+10FFFF
        {"a = '\xC7='", 5},                                          // lead byte, no follower
        {"a = '\xC0\xAF'", 5},                                       // overlong
        {"a = '\xE0\x80\xAF'", 5},                                   // overlong three-byte
        {"a = '\xED\xA0\x80'", 5},                                   // surrogate
        {"a = '\xF4\x90\x80\x80'", 5},                               // past U+10FFFF
        {"a = '\xFF'", 5},
        {"a = 'x\xE2\x88", 6},                                       // cut at the end
    };
    for (const Case& c : cases) EXPECT_EQ(utf8_invalid_at(c.text), c.bad) << c.text;
}

TEST(TomlRead, TextThatIsNotUtf8IsRefusedWithItsName) {
    EXPECT_EQ(toml::find<std::string>(toml_read_text("k = 'v\xC3\xA9'", "t.toml"), "k"), "v\xC3\xA9");
    try {
        toml_read_text("k = 'v\xC7='", "t.toml");
        FAIL() << "no refusal";
    } catch (const toml_read_error& e) {
        EXPECT_STREQ(e.what(), "t.toml: not UTF-8 text (byte 6)");
    }
    EXPECT_THROW(toml_read_file("/nonexistent/settings.toml"), toml_read_error);
}

}  // namespace
