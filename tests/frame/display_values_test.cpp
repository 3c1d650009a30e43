// The display value rules: render scales, the supersample and field-of-view texts, the
// aspect word and the small helpers; the two text parsers also through their fuzz entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "host/display_values.h"

// Declared outside the unnamed namespace on purpose: inside it, this would be a different function
// with internal linkage and would not link to the real entry. It takes bytes and a length, and a
// false result fails the fuzz test below.
bool fuzz_display_values(const uint8_t* data, size_t size);

namespace {

// Traced rows: 1080 / 240 = 4.5 rounds up to 5, and at 1500 permille 6.75 rounds up to 7. Code
// -104 gives 4 whatever the other values are, -132 stops at the limit of 8, and code 1 at 4000
// permille still gives 1, the lowest scale.
TEST(DisplayValues, InternalScales) {
    const struct {
        int32_t code, r, d, m, s, c, scale;
    } cases[] = {
        {-104, 240, 2160, 32, 1500, 1080, 4}, {-104, 0, 0, 0, 1000, 0, 4}, {1080, 240, 0, 32, 1000, 0, 5},
        {1080, 240, 0, 32, 1500, 0, 7},       {-1, 240, 2160, 32, 1000, 0, 9}, {-1, 240, 2160, 32, 1000, 1080, 5},
        {-1, 240, 2160, 8, 1000, 0, 8},       {-1, 240, 0, 32, 1000, 0, 1},    {-2, 240, 2160, 32, 1000, 0, 9},
        {1, 240, 2160, 32, 4000, 0, 1},       {-1, 240, 1080, 32, 2000, 0, 9}, {480, 0, 0, 32, 1000, 0, 2},
        {240, 240, 0, 32, 1000, 0, 1},        {-132, 240, 0, 8, 1000, 0, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(internal_scale_for(c.code, c.r, c.d, c.m, c.s, c.c), c.scale) << c.code << " " << c.d << " " << c.s;
    EXPECT_EQ(resolution_base_scale(1080, 240, 0, 32), 5);
}

// A supersample is cut, not rounded, to thousandths before its range is checked: "4.0001" becomes
// 4000 and passes, "4.01" becomes 4010 and is refused with 0. It must begin with a digit and may
// end in a single x or X.
TEST(DisplayValues, SupersampleAndFieldOfViewTexts) {
    const struct {
        const char* text;
        int32_t permille;
    } ss[] = {{"1.5", 1500}, {"1.2349", 1234}, {"2x", 2000}, {"4.0001", 4000}, {"4.01", 0}, {"0.5", 0},
              {"1.5xx", 0},  {"101", 0},       {"", 0},      {".5", 0},       {"2X", 2000}, {"1", 1000}};
    for (const auto& c : ss) EXPECT_EQ(parse_supersample(c.text), c.permille) << c.text;
    EXPECT_EQ(parse_supersample(nullptr), 0);
    // A field-of-view scale must be finite and above zero; "1e999" overflows and is refused. A
    // trailing space is allowed, a trailing letter is not.
    const struct {
        const char* text;
        bool ok;
    } fov[] = {{"1.25 ", true}, {"1.25a", false}, {"0", false}, {"8", true}, {"inf", false}, {"", false},
               {"1e999", false}, {"-1", false}};
    for (const auto& c : fov) {
        double v = 0;
        EXPECT_EQ(parse_fov_scale(c.text, &v), c.ok) << c.text;
    }
}

TEST(DisplayValues, LabelsAspectWordAndHelpers) {
    EXPECT_STREQ(internal_resolution_label(-101), "1x (Native)");
    EXPECT_STREQ(internal_resolution_label(-2), "Auto");
    EXPECT_EQ(internal_resolution_label(1234), nullptr);
    // The flag is the top bit, the width sits below it from bit 16 and the height fills the low 16
    // bits.
    EXPECT_EQ(pack_display_aspect(16, 9, true), 0x80100009u);
    // Oversized values are masked: 0x8004 keeps 15 bits and becomes 4, so a width cannot set the
    // flag, and 0x10003 becomes 3.
    EXPECT_EQ(pack_display_aspect(0x8004, 0x10003, false), 0x00040003u);
    host_publish_display_aspect(4, 3, false);
    EXPECT_EQ(host_display_aspect_word(), 0x00040003u);
    EXPECT_EQ(hex_digit_value('7'), 7);
    EXPECT_EQ(hex_digit_value('a'), 10);
    EXPECT_EQ(hex_digit_value('F'), 15);
    setenv("VT_TEST_UNSIGNED", "0x10", 1);
    EXPECT_EQ(env_unsigned("VT_TEST_UNSIGNED", 3), 16u);
    // A leading 0 means octal, as in C. An empty value gives the fallback, here 3.
    setenv("VT_TEST_UNSIGNED", "010", 1);
    EXPECT_EQ(env_unsigned("VT_TEST_UNSIGNED", 3), 8u);
    setenv("VT_TEST_UNSIGNED", "", 1);
    EXPECT_EQ(env_unsigned("VT_TEST_UNSIGNED", 3), 3u);
    unsetenv("VT_TEST_UNSIGNED");
}

TEST(DisplayValues, FuzzedTextsStayInRange) {
    const std::string seeds[] = {"1.5", "2x", "1.25 ", "4.0001"};
    const char kBytes[] = "0123456789.xX e+-inf\t";
    // The fixed seed repeats the same texts on every run, so a failure can be reproduced.
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        std::string s = seeds[round % 4];
        // The bound is drawn again at each check: the first edit always happens, and there are at
        // most four.
        for (int e = 0; e < 1 + int(rng() % 4); ++e) {
            // Guards the remainder by zero once the edits have emptied the text.
            const size_t at = s.empty() ? 0 : rng() % s.size();
            // One less than the array's size leaves out its terminating zero.
            if (rng() % 2) s.insert(at, 1, kBytes[rng() % (sizeof kBytes - 1)]);
            else if (!s.empty()) s.erase(at, 1);
        }
        ASSERT_TRUE(fuzz_display_values(reinterpret_cast<const uint8_t*>(s.data()), s.size())) << s;
    }
}

}  // namespace
