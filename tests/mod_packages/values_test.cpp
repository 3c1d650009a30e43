// The value rules the manifest reader and the resolver share.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "mods/packages/mod_values.h"

namespace {

using namespace MorvelantV4;

// The parser is looser than strict semver in places and tighter in others. Leading zeros are
// dropped, so "01.02.03" reads as 1, 2, 3, and a bare "-" or "." after the patch number is
// accepted, while a fourth number, a "v" prefix and a "+build" suffix are refused. The last two
// rows sit on either side of the int64 maximum: one above it must be refused, not wrapped.
TEST(ModValues, SemanticVersions) {
    struct Case {
        const char* text;
        bool valid;
        int64_t major, minor, patch;
        const char* prerelease;
    };
    const Case cases[] = {
        {"1.2.3", true, 1, 2, 3, ""},         {"1.2.3-rc.1", true, 1, 2, 3, "rc.1"},
        {"1.2.3-", true, 1, 2, 3, ""},        {"01.02.03", true, 1, 2, 3, ""},
        {"1.2.3.", true, 1, 2, 3, ""},        {"1.2", false, 0, 0, 0, ""},
        {"1.2.3.4", false, 0, 0, 0, ""},      {"1.2.x", false, 0, 0, 0, ""},
        {"v1.2.3", false, 0, 0, 0, ""},       {"1.2.3+build", false, 0, 0, 0, ""},
        {"1.2.9223372036854775808", false, 0, 0, 0, ""},
        {"1.2.9223372036854775807", true, 1, 2, std::numeric_limits<int64_t>::max(), ""},
    };
    for (const auto& c : cases) {
        const ModVersion v = parse_semantic_version(c.text);
        EXPECT_EQ(v.valid, c.valid) << c.text;
        // The numbers in a refused row are fillers. The parts of an invalid version are left
        // unchecked, so callers must test valid first.
        if (!c.valid) continue;
        EXPECT_EQ(v.major, c.major) << c.text;
        EXPECT_EQ(v.minor, c.minor) << c.text;
        EXPECT_EQ(v.patch, c.patch) << c.text;
        EXPECT_EQ(v.prerelease, c.prerelease) << c.text;
    }
}

// A name has 1 to 96 characters. Dots and dashes may stand inside it, but a dot at either end, an
// uppercase letter or a space makes it invalid.
TEST(ModValues, Identifiers) {
    EXPECT_TRUE(mod_group_name_valid("a"));
    EXPECT_TRUE(mod_group_name_valid("my-mod.v2"));
    EXPECT_TRUE(mod_group_name_valid(std::string(96, 'a')));
    for (const std::string& bad : {std::string(), std::string(97, 'a'), std::string(".x"), std::string("x."),
                                  std::string("My-Mod"), std::string("a b")})
        EXPECT_FALSE(mod_group_name_valid(bad)) << bad;
}

TEST(ModValues, CanonicalIntegersAndNames) {
    // Starts at a value no case expects, so reading -5 back proves that the parser wrote its
    // output.
    int64_t v = 7;
    EXPECT_TRUE(parse_canonical_int64("-5", v));
    EXPECT_EQ(v, -5);
    EXPECT_TRUE(parse_canonical_int64("0", v));
    // Canonical means one spelling per number: 5 may not be written "+5" or "05", nor 0 as "-0".
    // The last text is a plain number, but it is above the int64 range.
    for (const char* bad : {"+5", "05", " 5", "-0", "", "5x", "99999999999999999999"})
        EXPECT_FALSE(parse_canonical_int64(bad, v)) << bad;
    ModChannel ch{};
    EXPECT_TRUE(parse_channel("developer", ch));
    EXPECT_EQ(ch, ModChannel::developer);
    // Enum texts are matched exactly, so a capital letter is enough to refuse one.
    EXPECT_FALSE(parse_channel("Stable", ch));
    ModIntegerOp op{};
    EXPECT_TRUE(parse_integer_op("ge", op));
    EXPECT_EQ(op, ModIntegerOp::ge);
    EXPECT_FALSE(parse_integer_op("gte", op));
    ModValueEncoding enc{};
    EXPECT_TRUE(parse_value_encoding("mips_lui_ori_u32", enc));
    // A lui and an ori instruction take four bytes each, hence 8. A number cast into the enum from
    // outside yields width 0, which callers can treat as no usable encoding.
    EXPECT_EQ(value_encoding_width(enc), 8);
    EXPECT_EQ(value_encoding_width(ModValueEncoding::u16le), 2);
    EXPECT_EQ(value_encoding_width(static_cast<ModValueEncoding>(9)), 0);
}

TEST(ModValues, HexBytes) {
    ModBytes b;
    // Spaces and underscores between digits are skipped and both letter cases are read, so eight
    // digits give four bytes.
    ASSERT_TRUE(parse_hex_bytes("DE AD_be ef", b));
    EXPECT_EQ(b, (ModBytes{0xDE, 0xAD, 0xBE, 0xEF}));
    // Separators alone are a successful parse of zero bytes, and the four bytes left from the
    // previous call must be gone.
    EXPECT_TRUE(parse_hex_bytes("  ", b));
    EXPECT_TRUE(b.empty());
    // Three digits leave half a byte over, which is refused instead of padded.
    EXPECT_FALSE(parse_hex_bytes("ABC", b));
    EXPECT_FALSE(parse_hex_bytes("GG", b));
}

TEST(ModValues, OptionValuesAndEncodingFit) {
    ModOption step3;
    step3.type = ModOptionType::integer;
    step3.min = 0;
    step3.max = 10;
    step3.step = 3;
    // Steps count from min: 9 is 0 + 3 * 3. The value 10 equals max but is off the grid, since 10
    // % 3 is 1. The other refused texts name 3 or 0, which are on the grid, but not in canonical
    // spelling.
    EXPECT_TRUE(step3.accepts_value("9"));
    for (const char* bad : {"10", "+3", "03", "-0"}) EXPECT_FALSE(step3.accepts_value(bad)) << bad;

    ModOption choice;
    choice.type = ModOptionType::choice;
    // With no choices listed, even the empty text is refused. Once one is added, the first string
    // of the pair is what matches, not the second.
    EXPECT_FALSE(choice.accepts_value(""));
    choice.choices = {{"fast", "Fast"}};
    EXPECT_TRUE(choice.accepts_value("fast"));
    EXPECT_FALSE(choice.accepts_value("Fast"));

    // No type is set here: a default ModOption takes boolean texts.
    ModOption boolean;
    EXPECT_TRUE(boolean.accepts_value("false"));
    EXPECT_FALSE(boolean.accepts_value("1"));

    ModOption byte;
    byte.type = ModOptionType::integer;
    byte.min = -1;
    byte.max = 254;
    // The second argument is added to both ends of the range before the fit is judged. With 1, the
    // range -1 to 254 becomes 0 to 255, exactly one byte; with 2 the top becomes 256.
    EXPECT_TRUE(byte.fits_encoding(ModValueEncoding::u8, 1));
    EXPECT_FALSE(byte.fits_encoding(ModValueEncoding::u8, 2));
    EXPECT_FALSE(byte.fits_encoding(ModValueEncoding::u8, 0));  // -1 does not fit
    ModOption huge;
    huge.type = ModOptionType::integer;
    // Adding 1 to this maximum would overflow int64, so the check must refuse it without wrapping
    // to a negative number.
    huge.max = std::numeric_limits<int64_t>::max();
    for (auto enc : {ModValueEncoding::u8, ModValueEncoding::u32le, ModValueEncoding::mips_lui_ori_u32})
        EXPECT_FALSE(huge.fits_encoding(enc, 1));
    // The distance between these two extremes is 2^64 - 1, more than a signed 64-bit subtraction
    // can hold. The value is still one step of 1 among the others and must be selectable.
    EXPECT_TRUE(integer_value_selectable(std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(), 1));
}

TEST(ModValues, FieldRangesAndLuiOriGuard) {
    ModPatchField literal{3, {1, 2, 3}, "", ModValueEncoding::u8, 0};
    // Ranges are pairs of offset and length. A literal field covers its own bytes, three here,
    // whatever its encoding says.
    EXPECT_EQ(patch_field_ranges(literal), (std::vector<std::pair<int64_t, int64_t>>{{3, 3}}));
    ModPatchField pair{8, {}, "o", ModValueEncoding::mips_lui_ori_u32, 0};
    // The pair spans eight bytes but writes just the 16-bit immediates. These are the low halves
    // of the little-endian words at 8 and 12, so the opcode and register bits at 10 and 14 stay
    // out of the ranges.
    EXPECT_EQ(patch_field_ranges(pair), (std::vector<std::pair<int64_t, int64_t>>{{8, 2}, {12, 2}}));
    ModPatchField half{1, {}, "o", ModValueEncoding::u16le, 0};
    EXPECT_EQ(patch_field_ranges(half), (std::vector<std::pair<int64_t, int64_t>>{{1, 2}}));

    // Read as little-endian words, linked is 0x3C010000 and 0x34210000: lui into register 1, then
    // ori from register 1 into register 1. In other, the second word is 0x34220000, whose
    // destination is register 2, so the two do not build one constant in one register. In zero_reg
    // both use register 0, which discards writes.
    const ModBytes linked{0x00, 0x00, 0x01, 0x3C, 0x00, 0x00, 0x21, 0x34};
    const ModBytes other{0x00, 0x00, 0x01, 0x3C, 0x00, 0x00, 0x22, 0x34};
    const ModBytes zero_reg{0x00, 0x00, 0x00, 0x3C, 0x00, 0x00, 0x00, 0x34};
    EXPECT_TRUE(is_linked_lui_ori(linked, 0));
    EXPECT_FALSE(is_linked_lui_ori(other, 0));
    // From offset 1 fewer than eight bytes remain, and a negative offset must be refused before
    // anything is read.
    EXPECT_FALSE(is_linked_lui_ori(linked, 1));
    EXPECT_FALSE(is_linked_lui_ori(linked, -1));
    EXPECT_FALSE(is_linked_lui_ori(zero_reg, 0));
}

TEST(ModValues, TextsAndPaths) {
    EXPECT_TRUE(is_lowercase_sha256(std::string(64, 'a')));
    EXPECT_FALSE(is_lowercase_sha256(std::string(64, 'A')));
    EXPECT_FALSE(is_lowercase_sha256(std::string(63, '0')));
    EXPECT_TRUE(is_http_url("http://x"));
    EXPECT_TRUE(is_http_url("https://x"));
    // The scheme is compared case-sensitively.
    EXPECT_FALSE(is_http_url("HTTP://x"));
    EXPECT_FALSE(is_http_url("ftp://x"));
    // A ".." is allowed while the path stays below its root: "a/../b" does, "a/../../x" climbs one
    // level above. The length limit is 512 characters, and drive letters, leading slashes of both
    // kinds, a trailing slash and "." are refused as well.
    for (const std::string& ok : {std::string("dir/file.bin"), std::string("a/../b"), std::string(512, 'n')})
        EXPECT_TRUE(is_safe_relative_path(ok)) << ok;
    for (const std::string& bad : std::vector<std::string>{"C:x", "/x", "\\x", "../x", "a/../../x", "x/", ".", "", std::string(513, 'n')})
        EXPECT_FALSE(is_safe_relative_path(bad)) << bad;
}

TEST(ModValues, ReadFileBytesAndDigest) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    const auto dir = std::filesystem::temp_directory_path() / ("vt_mod_values_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    ModBytes bytes{9};
    std::string error;
    EXPECT_FALSE(read_file_bytes(dir / "missing", bytes, &error));
    EXPECT_EQ(error, "cannot open " + (dir / "missing").string());
    // Callers that do not want the message may pass null.
    EXPECT_FALSE(read_file_bytes(dir / "missing", bytes, nullptr));

    const auto big = dir / "big.bin";
    { std::ofstream(big, std::ios::binary); }
    // This is 2^28 + 1 bytes, one more than 256 MiB. The block above has already closed the
    // stream, so the resize works on a finished file.
    std::filesystem::resize_file(big, 268435457);  // sparse: nothing is written
    EXPECT_FALSE(read_file_bytes(big, bytes, &error));
    EXPECT_EQ(error, "archive is too large");

    const auto empty = dir / "empty.bin";
    { std::ofstream(empty, std::ios::binary); }
    // An empty file is a success with no bytes, not an error.
    EXPECT_TRUE(read_file_bytes(empty, bytes, &error));
    EXPECT_TRUE(bytes.empty());
    { std::ofstream(empty, std::ios::binary) << "abc"; }
    ASSERT_TRUE(read_file_bytes(empty, bytes, &error));
    // "abc" is a common SHA-256 example, so this digest can be compared with other
    // implementations.
    EXPECT_EQ(sha256_hex(bytes), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    std::filesystem::remove_all(dir);
}

TEST(ModValues, OrderedIntegerCheck) {
    ModPackage p;
    p.options.resize(2);
    p.options[0].feature = p.options[1].feature = "f";
    p.options[0].id = "a";
    p.options[0].label = "First";
    p.options[1].id = "b";
    p.options[1].label = "Second";
    ModConstraint c;
    c.feature = "f";
    c.options = {"a", "b", "c"};
    // Builds the lookup that the check calls with an option id. The map is captured by copy
    // because the returned lambda outlives the parameter, and an unknown id reads as empty text.
    auto values = [](std::map<std::string, std::string> m) {
        return [m](const std::string& id) { return m.count(id) ? m.at(id) : std::string(); };
    };
    std::string reason;
    // Equal neighbours pass: 1 <= 2 <= 2. Option "c" is not declared in the package, yet its value
    // still takes part.
    EXPECT_TRUE(p.ordered_integer_satisfied(c, values({{"a", "1"}, {"b", "2"}, {"c", "2"}}), &reason));
    c.options = {"a", "b"};
    EXPECT_FALSE(p.ordered_integer_satisfied(c, values({{"a", "3"}, {"b", "2"}}), &reason));
    EXPECT_EQ(reason, "First must be less than or equal to Second");
    // The same 3 and 2 that failed now pass, as the order is reversed.
    c.direction = kDirectionNonincreasing;
    EXPECT_TRUE(p.ordered_integer_satisfied(c, values({{"a", "3"}, {"b", "2"}}), &reason));
    c.options = {"b", "z"};
    EXPECT_FALSE(p.ordered_integer_satisfied(c, values({{"b", "1"}, {"z", "4"}}), &reason));
    // The message uses labels where the package has them. "z" is no option of this package, so its
    // id is shown instead.
    EXPECT_EQ(reason, "Second must be greater than or equal to z");
    EXPECT_FALSE(p.ordered_integer_satisfied(c, values({{"b", "x"}, {"z", "4"}}), &reason));
    EXPECT_EQ(reason, "constraint references a non-integer value");
    c.kind = kConstraintRequiresFeature;
    // A constraint of another kind returns false without writing a reason. The earlier message is
    // cleared first, or it would look like the result of this call.
    reason.clear();
    EXPECT_FALSE(p.ordered_integer_satisfied(c, values({}), &reason));
    EXPECT_TRUE(reason.empty());
}

TEST(ModValues, Utf8Check) {
    // Lead and continuation bits alone do not decide validity. C0 AF has the right shape for two
    // bytes, but its payload is 0x2F, which fits in one byte, so the longer form is refused.
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain", true},
        {"\xc3\xa9t\xc3\xa9", true},             // é
        {"\xe2\x82\xac", true},                   // €
        {"\xf4\x8f\xbf\xbf", true},              // U+10FFFF
        {"\xe9", false},                          // Latin-1 é
        {"\xc3", false},                          // cut short
        {"\xc0\xaf", false},                      // overlong '/'
        {"\xe0\x80\xaf", false},                  // overlong '/'
        {"\xed\xa0\x80", false},                  // a surrogate
        {"\xf4\x90\x80\x80", false},              // above U+10FFFF
        {"\xf8\x88\x80\x80\x80", false},          // five bytes
        {"a\x80", false},                         // a lone continuation
    };
    // PrintToString escapes the bytes, which keeps a failure message readable for texts that are
    // not valid UTF-8.
    for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << testing::PrintToString(c.text);
}

}  // namespace
