/*
 * Fixes the behaviour of the small readers that turn config values into addresses, hash lists,
 * project paths and numbers. Tables of cases drive them, and error_of() turns a thrown runtime
 * error into its text, so a wrong message and a missing error both show up in a plain comparison.
 * Type errors of the TOML library are caught or expected by their type instead.
 */
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "config/value_readers.h"

namespace {

// The message of the runtime error `body` throws, or nullopt when it returns.
template <typename F>
std::optional<std::string> error_of(F&& body) {
    // The exceptions std::stoul throws derive from std::logic_error, not std::runtime_error. A
    // reader that let one through would therefore fail the test by an escaping exception.
    try {
        body();
    } catch (const std::runtime_error& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

std::string hex_message(const std::string& text, const char* reason) {
    return "config field 'game.load_address': expected hex string, got '" + text + "' (" + reason + ")";
}

// Standard libraries word stoul failures differently, so these fixed texts hold on each platform
// only if the reader supplies them itself.
constexpr const char* kInvalid = "invalid stoul argument";
constexpr const char* kRange = "stoul argument out of range";

struct HexCase {
    std::string text;
    std::uint32_t value;   // when reason is null
    const char* reason;
};

// A minus sign wraps modulo 2^32, so -1 gives 0xFFFFFFFF and -0x10 gives 0xFFFFFFF0. The limit is
// 32 bits whatever the width of unsigned long: 100000000 is 2^32 and is refused, with or without a
// minus sign, rather than cut to 0.
TEST(HexField, ReadsTheAcceptedFormsAndRefusesTheRest) {
    const HexCase cases[] = {
        {"0x1f800000", 0x1F800000, nullptr},
        {"1F800000", 0x1F800000, nullptr},
        {"  1f800000", 0x1F800000, nullptr},
        {"0X80010000", 0x80010000, nullptr},
        {"80010000\t", 0x80010000, nullptr},   // white space around the number only
        {"-1", 0xFFFFFFFF, nullptr},
        {"+0x10", 0x10, nullptr},
        {"-0x10", 0xFFFFFFF0, nullptr},
        {"0", 0, nullptr},
        {"0xFFFFFFFF", 0xFFFFFFFF, nullptr},
        {"0x0000000080010000", 0x80010000, nullptr},  // leading zeros are not range
        {"", 0, kInvalid},
        {"xyz", 0, kInvalid},
        {"0x", 0, kInvalid},
        {"-", 0, kInvalid},
        {"0x8001000G", 0, kInvalid},  // a typo must not become 0x08001000
        {"80010000 words", 0, kInvalid},
        {"0x80010000,", 0, kInvalid},
        {"100000000", 0, kRange},
        {"0x100000000", 0, kRange},
        {"-100000000", 0, kRange},
        {"FFFFFFFFFFFFFFFFFF", 0, kRange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text '" + c.text + "'");
        std::uint32_t got = 0;
        const auto err = error_of([&] { got = parse_hex_field(c.text, "game.load_address"); });
        if (c.reason) {
            EXPECT_EQ(err, hex_message(c.text, c.reason));
        } else {
            EXPECT_EQ(err, std::nullopt);
            EXPECT_EQ(got, c.value);
        }
    }
}

struct HashCase {
    const char* name;
    std::string toml;
    std::optional<std::vector<std::string>> list;  // nullopt: must fail
    std::string message;                            // empty: the library's type error
};

const std::string kLower(64, 'a');
const std::string kUpper(64, 'A');
// 64 digits with letters in both cases, so lower-casing has something to change and something to
// leave alone.
const std::string kDigits = "0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789ABCDEF";

toml::value parse_text(const std::string& text) {
    std::istringstream in(text);
    return toml::parse(in, "test.toml");
}

// The malformed entries miss by one character: 63 long, 65 long, or 64 long with a final g. A
// single bad entry refuses the whole list, even beside a good one.
TEST(HashList, ChecksEveryEntryAndLowerCases) {
    const HashCase cases[] = {
        {"absent", "other = 1", std::vector<std::string>{}, ""},
        {"kept in order with duplicates",
         "h = [\"" + kUpper + "\", \"" + kDigits + "\", \"" + kUpper + "\"]",
         std::vector<std::string>{kLower, lower_ascii(kDigits), kLower}, ""},
        {"empty array", "h = []", std::nullopt, "game.h must not be empty"},
        {"one 63-character entry among good ones", "h = [\"" + kLower + "\", \"" + kLower.substr(1) + "\"]",
         std::nullopt, "game.h requires 64 hexadecimal characters per hash"},
        {"65 characters", "h = [\"" + kLower + "a\"]", std::nullopt,
         "game.h requires 64 hexadecimal characters per hash"},
        {"non-hex digit", "h = [\"" + kLower.substr(1) + "g\"]", std::nullopt,
         "game.h requires 64 hexadecimal characters per hash"},
        {"not an array", "h = \"" + kLower + "\"", std::nullopt, ""},
        {"not strings", "h = [1, 2]", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const toml::value table = parse_text(c.toml);
        // An absent key expects a list that is set but empty, which is not the same as nullopt, so
        // it takes this branch and not a failure branch.
        if (c.list) {
            EXPECT_EQ(read_hash_list(table, "h"), *c.list);
        } else if (c.message.empty()) {
            EXPECT_THROW(read_hash_list(table, "h"), toml::type_error);
        } else {
            EXPECT_EQ(error_of([&] { read_hash_list(table, "h"); }), c.message);
        }
    }
}

TEST(ProjectPath, RefusesNulAbsoluteAndClimbingPaths) {
    using namespace std::string_literals;
    const std::string label = "runtime.overlay_capture_persist_dir";
    const struct {
        std::string text;
        std::string rule;  // empty: passes
    } cases[] = {
        {"", ""},
        {"C", ""},
        {"captures/overlays", ""},
        {"a\\b/c", ""},
        {"...", ""},
        {"..a/b", ""},
        {"a/b..", ""},
        {"a//b", ""},
        {"cap\0ture"s, " must not contain a NUL byte"},
        {"../x\0"s, " must not contain a NUL byte"},  // NUL is judged first
        {"/abs", " must be project-relative"},
        {"\\abs", " must be project-relative"},
        {"C:folder", " must be project-relative"},
        {"z:", " must be project-relative"},
        {"a/../b", " must stay inside the project"},
        {"a\\..\\b", " must stay inside the project"},
        {"..", " must stay inside the project"},
        {"a/..", " must stay inside the project"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("path '" + c.text + "'");
        const auto err = error_of([&] { check_project_path(c.text, label); });
        if (c.rule.empty())
            EXPECT_EQ(err, std::nullopt);
        else
            EXPECT_EQ(err, label + c.rule);
    }
}

TEST(NumberReader, WidensIntegersAndRefusesOtherTypes) {
    const toml::value t = parse_text("f = 1.5\ni = -3\ns = \"2\"\nb = true\n");
    EXPECT_EQ(read_number_as_double(t, "f"), 1.5);
    EXPECT_EQ(read_number_as_double(t, "i"), -3.0);
    // Text is not converted, even when it spells a number. The prefix looked for below shows that
    // the error arises from a floating-point read.
    for (const char* key : {"s", "b"}) {
        SCOPED_TRACE(key);
        try {
            read_number_as_double(t, key);
            ADD_FAILURE() << "no error";
        } catch (const toml::type_error& e) {
            EXPECT_NE(std::string(e.what()).find("toml::value::as_floating(): "), std::string::npos) << e.what();
        }
    }
}

}  // namespace
