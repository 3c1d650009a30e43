// How wide the large font draws a menu text, with the widths of a synthetic executable.
#include <gtest/gtest.h>

#include "game/language/disc/menu_width.h"
#include "menu_fixture.h"

using namespace vantorque;

namespace {

const LanguageEdition& german() { return language_editions().at(1); }

// Every slot 10 pixels on, but 'S' 9, 'P' (and the final '%') 7, '5' the widest digit at 15,
// 'Z' -20 and slot 46 (the byte 0x8F) 20.
language_test::Bytes metrics() {
    language_test::Bytes exe = language_test::executable(3);
    for (int s = 0; s < 48; ++s) exe[kLargeWidthsAt + s] = 10;
    exe[kLargeWidthsAt + 28] = 9;
    exe[kLargeWidthsAt + 25] = 7;
    exe[kLargeWidthsAt + 41] = 15;
    exe[kLargeWidthsAt + 35] = uint8_t(-20);
    exe[kLargeWidthsAt + 46] = 20;
    return exe;
}

TEST(MenuTextWidth, Texts) {
    const auto exe = metrics();
    const std::pair<std::string, uint32_t> cases[] = {
        {"", 0},
        {"   ", 0},
        {"A", 12},
        {"AB", 22},
        {"A  ", 12},          // trailing blanks do not count
        {" A", 18},           // a blank moves the pen 6
        {"%d", 27},           // two '5's: 12, then 15 + 12
        {"A%dB", 52},
        {"%s", 0},
        {"%c", 0},
        {"%%", 0},
        {"A%s", 12},
        {"%", 12},            // a final '%' is drawn, with slot 25's width
        {"P%", 19},
        {"%P", 0},            // the byte after '%' goes with it
        {"\x01" "A\x1F", 12},  // argument numbers and control bytes have no width
        {"SS", 21},
        {"n", 21},            // the German 'n' is drawn as "SS"
        {"lA", 32},           // 'l' is the byte 0x8F: slot 46, 20 wide
        {"\x8F" "A", 32},
        {"\x90", 12},
        {"ZA", kUnmeasurable},  // the pen went left of the raster
        {"Z", 12},
        {"<", kUnmeasurable},
        {"=", kUnmeasurable},
        {">", kUnmeasurable},
        {"?", kUnmeasurable},
        {"@", kUnmeasurable},
        {"A\x91", kUnmeasurable},
        {"\xFF", kUnmeasurable},
    };
    for (const auto& [text, width] : cases) EXPECT_EQ(menu_text_width(exe, text, german()), width) << text;
}

TEST(MenuTextWidth, TheExecutableMustHoldTheWholeTable) {
    auto exe = metrics();
    exe.resize(kLargeWidthsAt + 48);
    EXPECT_EQ(menu_text_width(exe, "A", german()), 12u);
    exe.pop_back();  // 292595 bytes
    for (const char* text : {"", "A", "   "}) EXPECT_EQ(menu_text_width(exe, text, german()), kUnmeasurable) << text;
}

}  // namespace
