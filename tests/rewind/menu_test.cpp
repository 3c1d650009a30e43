// The menu images at points worked out from the layout: colours, title glyph, page
// indicator and selected rows, capitals, the "NEW" box with a date, and the strip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/dispatch/run_loop.h"
#include "state/menu/savestate_menu.h"
#include "state/rewind/rewind.h"
#include "state/rewind/rewind_ring.h"
#include "state/savestate.h"
#include "rewind_fixture.h"
#include "state_machine.h"
#include "temp_dir.h"

using namespace state_test;

namespace {

constexpr uint32_t kAccent = 0xFFFFD24Du, kBand = 0xFF171B25u, kBackground = 0xFF0F1118u;

class Menu : public ::testing::Test {
protected:
    void SetUp() override {
        savestate_reset();
        savestate_menu_reset();
        savestate_configure(dir.path().c_str(), kBios, kEntry, "scph1001", 0);
    }
    void TearDown() override {
        savestate_menu_reset();
        savestate_reset();
    }
    uint32_t at(int slot, int x, int y, const char* status = nullptr) {
        savestate_menu_set_open(1, slot);
        savestate_menu_set_status(status);
        const uint32_t* px = nullptr;
        int w = 0, h = 0;
        EXPECT_TRUE(savestate_menu_image(&px, &w, &h));
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
        return px ? px[y * w + x] : 0;
    }
    vt_test::TempDir dir;
};

TEST_F(Menu, ColoursTitleAndPages) {
    struct Case {
        int slot, x, y;
        uint32_t colour;
        const char* what;
    } cases[] = {
        {0, 5, 5, kBand, "top band"},
        {0, 5, 200, kBackground, "background"},
        {0, 5, 470, kBand, "footer band"},
        {0, 24, 14, kBand, "'S' row 0 leaves column 0"},
        {0, 26, 14, kAccent, "'S' row 0 column 1 at scale 2"},
        {0, 24, 18, kAccent, "'S' row 2 column 0"},
        // '0' has row 0 columns 1-5, '1' columns 2-3: "01-03" against "10-12".
        {0, 25, 42, 0xFF7F8796u, "page '0' of 01"},
        {1, 25, 42, 0xFF7F8796u, "page '0' of 01 for slot 2"},
        {11, 25, 42, kBand, "page '1' of 10 (the band reaches row 45)"},
        {11, 26, 42, 0xFF7F8796u, "page '1' of 10, column 2"},
        {11, 24 + 8 + 1, 42, 0xFF7F8796u, "page '0' of 10"},
        {0, 28, 58, kAccent, "slot 1 selected in the first row"},
        {1, 28, 58, 0xFF303746u, "slot 2: first row unselected"},
        {1, 28, 172, kAccent, "slot 2 in the second row"},
        {11, 28, 286, kAccent, "slot 12 in the third row"},
    };
    for (const Case& c : cases) EXPECT_EQ(at(c.slot, c.x, c.y), c.colour) << c.what;
}

TEST_F(Menu, TheHeaderNamesTheBoundKey) {
    // '7' row 0 is 0x3F (column 0 set), '1' is 0x0C: the second character of "F7 MENU".
    const uint32_t header = 0xFFB8BDC8u;
    EXPECT_EQ(at(0, 432 + 8, 18), header);
    menu_set_hotkey_text([](int hotkey) { return hotkey == 6 ? "F1" : ""; });
    savestate_menu_invalidate();
    EXPECT_EQ(at(0, 432 + 8, 18), kBand);
    EXPECT_EQ(at(0, 432 + 8 + 2, 18), header);
    menu_set_hotkey_text(nullptr);
}

TEST_F(Menu, StatusIsCutAndDrawnInCapitals) {
    const std::string status(200, 'a');
    at(0, 0, 0, status.c_str());
    int open = 0, slot = -1, has = 0;
    savestate_menu_state(&open, &slot, &has);
    EXPECT_TRUE(open && has);
    // 'A' row 0 is 0x0C (columns 2-3); a '?' would have column 1.
    EXPECT_EQ(at(0, 32 + 1, 454, status.c_str()), kBand);
    EXPECT_EQ(at(0, 32 + 2, 454, status.c_str()), kAccent);
    // LOAD is greyed while a status shows: 'L' row 0 column 0.
    EXPECT_EQ(at(0, 156, 428, status.c_str()), 0xFF707887u);
    EXPECT_EQ(at(0, 156, 428, nullptr), 0xFFE2E5EBu);
}

TEST_F(Menu, AFileWithoutThumbnailShowsNewAndItsDate) {
    char path[600];
    ASSERT_TRUE(savestate_slot_path(0, path, sizeof path));
    std::ofstream(path) << "x";
    const int y0 = 58;
    EXPECT_EQ(at(0, 150, y0 + 10), 0xFF242A35u);
    EXPECT_EQ(at(0, 146, y0 + 3), 0xFF3A4352u);
    EXPECT_EQ(at(0, 197 + 1, y0 + 46), 0xFF707887u);  // 'N' row 0 is 0x63: columns 0, 1
    EXPECT_EQ(at(0, 306 + 1, y0 + 42), 0xFFFFFFFFu);  // '2' of the year, selected: white
    EXPECT_EQ(at(0, 306, y0 + 42), 0xFF2B2830u);
    EXPECT_EQ(at(0, 306, y0 + 114 + 42), 0xFFB2B8C2u);  // "NEW SLOT" of slot 2: 'N' column 0
}

TEST(Strip, TheFifthOfEightPicturesSitsAt260) {
    cpu_state cpu{};
    rewind_test::start_rewind(cpu);
    auto& ring = rewind_detail::ring;
    for (uint32_t key = 1; key <= 8; ++key) {
        ring.frame = key * 10;
        ASSERT_TRUE(rewind_take_snapshot(&cpu, 0xBFC00000));
    }
    const uint32_t* px = nullptr;
    int w = 0, h = 0;
    EXPECT_FALSE(rewind_overlay_image(&px, &w, &h));  // not shown yet
    ASSERT_TRUE(rewind_menu_toggle());
    rewind_overlay_fade(1);
    rewind_overlay_fade(500);
    rewind_menu_input(0, 0, 0, 0, 500);
    for (int i = 0; i < 3; ++i) {
        rewind_menu_input(1, 0, 0, 0, 600 + 10 * i);
        rewind_menu_input(0, 0, 0, 0, 605 + 10 * i);
    }
    ASSERT_EQ(rewind_selected(), 4);
    ASSERT_TRUE(rewind_overlay_image(&px, &w, &h));
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 176);
    const auto P = [&](int x, int y) { return px[y * w + x]; };
    EXPECT_EQ(P(0, 140), 0xE0101218u);
    EXPECT_EQ(P(0, 100), 0xFF3A3A3Au);  // the second picture, cut at the left edge
    EXPECT_EQ(P(257, 17), kAccent);
    EXPECT_EQ(P(259, 19), kAccent);
    EXPECT_EQ(P(260, 20) >> 24, 0xFFu);
    EXPECT_NE(P(260, 20), kAccent);
    EXPECT_EQ(P(153, 27), 0xFF3A3A3Au);  // the fourth at 260 - 106
    EXPECT_EQ(P(389, 27), 0xFF3A3A3Au);  // the sixth at 260 + 106 + 24
    EXPECT_EQ(P(388, 27), 0xE0101218u);
    rewind_test::stop_rewind();
}

}  // namespace
