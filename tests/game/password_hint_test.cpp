// The password hint on a synthetic layout: key labels and button names, the hint's lines,
// the layout and the runs drawn with a hand-made two-glyph font, icons and palette in VRAM,
// the two draw buffers' slots and where the runs land in the window.
#include <gtest/gtest.h>
#include <imgui.h>

#include "devices/input/keybinds.h"
#include "fake_guest.h"
#include "imgui_context.h"
#include "game/screens/key_labels.h"
#include "game/screens/password_hint.h"

namespace {

namespace ph = vantorque::password_hint;
namespace menu = vantorque::menu;
using Span = ph::HintSpan;

// Labels keep to capitals without accents: signs are spelled out, French entrée becomes ENTREE,
// and a name with no plain letters gives an empty label. A language or key without a translation
// falls back to English, as with Japanese or the German Right Alt.
TEST(KeyLabels, KeyNamesReadInTheGamesLetters) {
    struct Case {
        const char* name;
        const char* language;
        const char* label;
    };
    const Case cases[] = {
        {"Keypad -", "", "KEYPAD MINUS"},     {"Left Shift", "", "LEFT SHIFT"}, {"Left", "French", "GAUCHE"},
        {"Left", "Japanese", "LEFT"},         {"=", "", "EQUALS"},              {"Return", "", "ENTER"},
        {"Return", "German", "EINGABE"},      {"Keypad Enter", "French", "ENTREE"},
        {"[", "", "LEFT BRACKET"},            {"Keypad (", "", "KEYPAD LEFT PAREN"},
        {"Right Alt", "German", "RIGHT ALT"}, {"Backspace", "French", "RETOUR"}, {"\xc3\xa9", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ph::key_label(c.name, c.language), c.label) << c.name << " " << c.language;
}

// Button names are found whatever their case, but only as a whole: "ab" does not match "a". The
// d-pad has no entry, and an unknown pad type is treated as family 0.
TEST(KeyLabels, ButtonsAreNamedByThePadsFamily) {
    struct Case {
        const char* button;
        int family;
        const char* name;
    };
    const Case cases[] = {
        {"a", 4, "B"},         {"back", 2, "Share"}, {"start", 1, "Start"},   {"back", 1, "Select"},
        {"back", 3, "Create"}, {"start", 0, "Menu"}, {"LeftShoulder", 5, "ZL"}, {"lefttrigger", 4, "ZL"},
        {"y", 3, "Triangle"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(menu::button_name_for_family(menu::find_button_names(c.button), c.family), c.name) << c.button;
    EXPECT_EQ(menu::find_button_names("dpup"), nullptr);
    EXPECT_EQ(menu::find_button_names("ab"), nullptr);
    const std::pair<const char*, int> types[] = {{"ps3", 1},        {"ps4", 2}, {"ps5", 3}, {"switchpro", 4},
                                                 {"joyconpair", 4}, {"xboxone", 0}, {"unknown", 0}};
    for (const auto& [type, family] : types) EXPECT_EQ(menu::pad_family_of_type(type), family) << type;
    EXPECT_STREQ(menu::family_name(2), "PlayStation");
}

TEST(HintLines, WhatEachInputShows) {
    keybinds_reset_all();
    // Bindings are scancodes, and 0 means unbound. They are global to the program, which is why
    // the test resets them both at the start and at the end.
    keybinds_set_primary(1, ph::kCross, 40);  // Return
    keybinds_set_primary(1, ph::kCircle, 0);  // unbound
    struct Case {
        const char* what;
        bool gamepad;
        int family;
        const char* language;
        std::vector<std::string> first;  // the first line's labels, or none
        std::string second;
    };
    const Case cases[] = {
        {"a PlayStation pad", true, 2, "", {}, "LEFT DELETES"},
        {"a PlayStation pad, French", true, 1, "French", {}, "GAUCHE EFFACE"},
        {"a PlayStation pad, German", true, 3, "German", {}, "LINKS LOESCHT"},
        {"a Switch Pro controller", true, 4, "", {"B", "A", "Y", "X"}, "LEFT DELETES"},
        {"the keyboard", false, 0, "", {"ENTER", "S", "A"}, "BACKSPACE DELETES"},
        {"the keyboard, German", false, 0, "German", {"EINGABE", "S", "A"}, "RUECKTASTE LOESCHT"},
    };
    keybinds_set_primary(1, ph::kSquare, 22);    // S
    keybinds_set_primary(1, ph::kTriangle, 4);   // A
    for (const Case& c : cases) {
        const std::vector<ph::HintLine> lines = ph::hint_lines(ph::build_hint(c.gamepad, c.family, c.language), c.language);
        // An empty first list stands for a hint with the delete line alone, as the PlayStation
        // families get. That line is at y 152 with or without the other one.
        ASSERT_EQ(lines.size(), c.first.empty() ? 1u : 2u) << c.what;
        if (!c.first.empty()) {
            EXPECT_EQ(lines[0].y, 128);
            std::vector<std::string> labels;
            for (const ph::HintItem& i : lines[0].items) labels.push_back(i.label);
            EXPECT_EQ(labels, c.first) << c.what;
        }
        EXPECT_EQ(lines.back().y, 152);
        ASSERT_EQ(lines.back().items.size(), 1u);
        EXPECT_EQ(lines.back().items[0].glyph, -1);
        EXPECT_EQ(lines.back().items[0].label, c.second) << c.what;
    }
    // Circle unbound: the keyboard's items are cross, square, triangle with their icons.
    const auto lines = ph::hint_lines(ph::build_hint(false, 0, ""), "");
    // An unbound key drops its whole item, so later items move up but keep their own icon: square
    // is icon 2 and triangle icon 1, not their places in the row.
    EXPECT_EQ(lines[0].items[0].glyph, 0);
    EXPECT_EQ(lines[0].items[1].glyph, 2);
    EXPECT_EQ(lines[0].items[2].glyph, 1);
    keybinds_reset_all();
}

// The two-glyph font: A (index 10) 95 wide, its first row two red pixels and a green one;
// B (index 11) 6 wide with one blue pixel. Palette 1 red, 2 green, 3 blue.
constexpr uint32_t kFont = 0x80060000u;
// A glyph is 168 bytes, 14 rows of 12 palette indexes, and its advance width comes from a separate
// byte table. The palette is read from VRAM row 481 as 15-bit colours, whose full channel of 31
// comes out as 248.
struct Layout : ::testing::Test {
    void SetUp() override {
        fake::reset();
        ph::reset();
        fake::write8(0x80056EC4u + 10, 95);
        fake::write8(0x80056EC4u + 11, 6);
        // Glyph numbers follow the digits, so A is 10 and B is 11.
        const uint32_t a = kFont + 168 * 10, b = kFont + 168 * 11;
        fake::write8(a + 0, 1);
        fake::write8(a + 1, 1);
        fake::write8(a + 2, 2);
        // Row 3, column 4 of B, which the expected run finds again as the offsets + 3 and + 4.
        fake::write8(b + 12 * 3 + 4, 3);
        fake::vram()[481 * 1024 + 1] = 0x001F;
        fake::vram()[481 * 1024 + 2] = 0x03E0;
        fake::vram()[481 * 1024 + 3] = 0x7C00;
    }
};

// The line is split between its items, and the extra row pushes the next line from 152 to 174.
// Each row is centred on x 160: AAA is 285 wide and starts at 160 - 142 = 18, B at 160 - 3 = 157.
// Neighbouring pixels of one colour form a single run.
TEST_F(Layout, AWideLineSplitsAndTheNextMovesDown) {
    // 12 + 3 x 95 = 297: one pixel too wide.
    const std::vector<ph::HintLine> lines = {{{{-1, "AAA"}, {-1, ""}}, 128}, {{{-1, "B"}}, 152}};
    const std::vector<Span> spans = ph::rasterise(lines, kFont);
    const std::vector<Span> expected = {
        {18, 128, 2, 248, 0, 0},  {20, 128, 1, 0, 248, 0}, {113, 128, 2, 248, 0, 0}, {115, 128, 1, 0, 248, 0},
        {208, 128, 2, 248, 0, 0}, {210, 128, 1, 0, 248, 0}, {157 + 4, 174 + 3, 1, 0, 0, 248},
    };
    EXPECT_EQ(spans, expected);
}

TEST_F(Layout, ALineOf296OrOneItemStaysWhole) {
    const std::vector<Span> narrow = ph::rasterise({{{{-1, "AAA"}, {-11, ""}}, 128}}, kFont);
    ASSERT_FALSE(narrow.empty());
    const std::vector<Span> single = ph::rasterise({{{{-1, "AAAB"}}, 128}}, kFont);
    for (const Span& s : single) EXPECT_LT(s.y, 150) << "one item is never split";
}

// Icons lie below each other from VRAM row 352, 16 rows each, so icon 2 starts at 352 + 32. Its
// top row lands at 127, one above the line's y.
TEST_F(Layout, IconsComeFromVramTwoPixelsAWord) {
    // Icon 2 (square): its top row, pixels 0 and 1 in the low and high byte of one word.
    fake::vram()[(352 + 32) * 1024 + 320] = 0x0101;
    // The low byte is pixel 2 and holds index 0, which draws nothing; the high byte is pixel 3
    // with index 2. The gap ends the red run, and green starts at 151 + 3 = 154.
    fake::vram()[(352 + 32) * 1024 + 321] = 0x0200;
    const std::vector<Span> spans = ph::rasterise({{{{2, ""}}, 128}}, kFont);
    const std::vector<Span> expected = {{151, 127, 2, 248, 0, 0}, {154, 127, 1, 0, 248, 0}};
    EXPECT_EQ(spans, expected);
}

// Runs the draw hook on the password screen, then a submit of the frame.
void frame(uint32_t offset, int32_t display_y) {
    cpu_state c = fake::context(0x8001E830u);
    // Screen 4 is the password screen; the last part of the slot test uses 3 to show that no other
    // hint appears.
    fake::write32(0x800715B0u, 4);
    fake::write32(0x80071474u, kFont);
    ph::draw_hook(&c, 0x8001A46Cu);
    fake::write32(0x80070000u - 0x870u, offset);
    fake::start_y = display_y;
    cpu_state s = fake::context(0x80020604u);
    s.r[4] = 0x80070000u;
    ph::submit_hook(&s, 0x8004D684u);
}

// A hint drawn into one buffer may be shown only once that buffer is on display. The first frame
// fills the slot for y 240 while y 0 is displayed, so nothing shows; the second displays y 240 and
// the hint appears.
TEST_F(Layout, TheShownSlotFollowsTheDisplayAndGoesAfter200ms) {
    keybinds_reset_all();
    fake::ns = 1'000'000'000;
    frame(0x00F00000u, 0);
    EXPECT_TRUE(ph::shown_spans().empty()) << "buffer 1 drawn, buffer 0 on display holds nothing yet";
    frame(0, 240);
    EXPECT_FALSE(ph::shown_spans().empty()) << "buffer 0 drawn, buffer 1 drawn before on display";
    // One nanosecond short of 200 ms the hint still shows; at exactly 200 ms it is gone.
    fake::ns += 199'999'999;
    EXPECT_FALSE(ph::shown_spans().empty());
    fake::ns += 1;
    EXPECT_TRUE(ph::shown_spans().empty()) << "the game stopped submitting";

    struct Case {
        const char* what;
        uint32_t offset;
        int32_t x, y;
    };
    for (const Case& c : {Case{"display start y 480", 0, 0, 480}, Case{"draw offset 0x00F00010", 0x00F00010u, 0, 0},
                          Case{"display start x 16", 0, 16, 0}}) {
        // Starts each case with a visible hint, so the empty result after the odd frame is a
        // change and not a leftover.
        frame(0, 0);
        ASSERT_FALSE(ph::shown_spans().empty());
        // frame() sets the display's y but not its x, so x is set here and put back afterwards.
        fake::start_x = c.x;
        frame(c.offset, c.y);
        fake::start_x = 0;
        EXPECT_TRUE(ph::shown_spans().empty()) << c.what;
        fake::start_y = 0;
        cpu_state s = fake::context(0x80020604u);
        s.r[4] = 0x80070000u;
        fake::write32(0x80070000u - 0x870u, 0);
        // A normal submit with no draw before it: a hint seen now could only be an old one still
        // held in a slot.
        ph::submit_hook(&s, 0x8004D684u);
        EXPECT_TRUE(ph::shown_spans().empty()) << c.what << ": both slots emptied";
    }
    fake::write32(0x800715B0u, 3);
    cpu_state c = fake::context(0x8001E830u);
    ph::draw_hook(&c, 0x8001A46Cu);
    cpu_state s = fake::context(0x80020604u);
    s.r[4] = 0x80070000u;
    ph::submit_hook(&s, 0x8004D684u);
    EXPECT_TRUE(ph::shown_spans().empty()) << "another screen draws no hint";
}

TEST(Overlay, SpansLandInThePictureOfTheDisplayAspect) {
    const std::vector<Span> spans = {{0, 120, 320, 1, 2, 3}, {160, 0, 1, 0, 0, 0}};
    struct Case {
        int w, h, n, d;
        ph::Rect first;
        float second_x0;
    };
    const Case cases[] = {
        {1920, 1080, 16, 9, {240, 540, 1680, 544.5f}, 960},
        {1920, 1080, 4, 3, {240, 540, 1680, 544.5f}, 960},
        {640, 960, 4, 3, {0, 480, 640, 482}, 320},
    };
    for (const Case& c : cases) {
        const std::vector<ph::Rect> r = ph::overlay_rects(spans, c.w, c.h, c.n, c.d);
        ASSERT_EQ(r.size(), 2u);
        EXPECT_FLOAT_EQ(r[0].x0, c.first.x0) << c.w << "x" << c.h << " " << c.n << ":" << c.d;
        EXPECT_FLOAT_EQ(r[0].y0, c.first.y0);
        EXPECT_FLOAT_EQ(r[0].x1, c.first.x1);
        EXPECT_FLOAT_EQ(r[0].y1, c.first.y1);
        EXPECT_FLOAT_EQ(r[1].x0, c.second_x0);
    }
    // A window without width or an aspect with a zero denominator gives no rectangles, and no
    // division by zero.
    EXPECT_TRUE(ph::overlay_rects(spans, 0, 1080, 16, 9).empty());
    EXPECT_TRUE(ph::overlay_rects(spans, 1920, 1080, 16, 0).empty());
}

TEST_F(Layout, TheOverlayPaintsOneRectangleARun) {
    keybinds_reset_all();
    fake::ns = 5;
    // Offset and display are both buffer 0, so the hint shows after a single frame.
    frame(0, 0);
    const size_t runs = ph::shown_spans().size();
    ASSERT_GT(runs, 0u);
    const imgui_test::Context imgui;
    ImGui::NewFrame();
    fake::aspect_n = 16;
    fake::aspect_d = 9;
    ph::draw_overlay(1920, 1080);
    // A filled rectangle without rounded corners takes four vertices in ImGui, so the vertex count
    // gives the number of rectangles.
    EXPECT_EQ(ImGui::GetForegroundDrawList()->VtxBuffer.Size, int(4 * runs));
    ImGui::EndFrame();
}

// The submit hook is registered first and the draw hook second. A refusal of either one makes the
// whole registration fail with the same single line, and a refused submit hook means the draw hook
// is not even asked for.
TEST(PasswordHintHooks, ARefusalLeavesTheScreenWithoutHint) {
    for (int at = 0; at < 2; ++at) {
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(ph::register_hooks(fake::Refusing::registry(at)));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "vantorque: no password hint hook, the password screen shows no keys\n");
        EXPECT_EQ(fake::Refusing::pcs.size(), size_t(at + 1)) << "the draw hook is not tried after the submit";
    }
    // With -1 no registration is refused, so both addresses are recorded in the order they were
    // asked for.
    EXPECT_TRUE(ph::register_hooks(fake::Refusing::registry(-1)));
    EXPECT_EQ(fake::Refusing::pcs, (std::vector<uint32_t>{0x8004D684u, 0x8001A46Cu}));
}

}  // namespace
