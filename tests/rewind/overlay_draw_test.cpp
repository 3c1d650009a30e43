// The SDL 2D path on a software renderer over a surface: the strip's top edge sits at
// h - round(d x alpha) with d = h x 176 / 480.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/dispatch/run_loop.h"
#include "devices/cdrom/cdrom_roster.h"
#include "state/menu/savestate_menu.h"
#include "state/savestate.h"
#include "state/menu/overlay_draw.h"
#include "state/rewind/rewind.h"
#include "rewind_fixture.h"
#include "state_machine.h"

using namespace state_test;

namespace {

// No capture is taken first, so the strip has to open and draw with an empty ring.
TEST(OverlayDraw, TheStripSlidesUpWithTheAlpha) {
    cpu_state cpu{};
    rewind_test::start_rewind(cpu);
    platform_sdl_renderer* r = platform_sdl_renderer_create_surface(320, 240, nullptr, 0);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(rewind_menu_toggle());
    // The order matters in integers: 240 * 176 / 480 is 88, while 176 / 480 worked out first would
    // be 0.
    const int d = 240 * 176 / 480;
    rewind_overlay_fade(1);
    for (uint64_t now : {46u, 91u, 400u}) {
        rewind_overlay_fade(now);
        platform_sdl_renderer_clear(r, 0, 0, 0);
        ASSERT_EQ(rewind_overlay_draw(r), 1) << now;
        std::vector<uint32_t> px(320 * 240);
        ASSERT_TRUE(platform_sdl_renderer_read_pixels(r, nullptr, px.data(), 320 * 4));
        // With an alpha of 0.75 the strip covers round(88 x 0.75) = 66 rows, so its top edge is
        // row 174: that row must be lit, and row 173 must still hold the black of the clear.
        const int top = 240 - int(std::lround(d * double(rewind_overlay_alpha())));
        // At alpha 0 the top would be 240, one row past the surface, with no strip row to read.
        if (top < 240) {
            EXPECT_NE(px[top * 320 + 300] & 0xFFFFFF, 0u) << now;
        }
        if (top > 0) {
            EXPECT_EQ(px[(top - 1) * 320 + 300] & 0xFFFFFF, 0u) << now;
        }
    }
    EXPECT_EQ(rewind_overlay_alpha(), 1.0f);
    // Released while the renderer it was drawn with still exists.
    rewind_overlay_draw_release();
    platform_sdl_renderer_destroy(r);
    rewind_test::stop_rewind();
}

// The menu reaches the overlays through the roster's links, as start-up fills them: over
// the whole output, band colour at the top.
TEST(OverlayDraw, TheSaveStateMenuComesThroughTheRosterLinks) {
    platform_sdl_renderer* r = platform_sdl_renderer_create_surface(320, 240, nullptr, 0);
    ASSERT_NE(r, nullptr);
    savestate_menu_reset();
    savestate_menu_set_open(1, 0);
    disc_roster_reset();
    const uint32_t* px = nullptr;
    int w = -1, h = -1;
    // The menu is already open here, so the 0 comes from the missing link, and px keeps its null.
    EXPECT_EQ(overlay_menu_image(&px, &w, &h), 0) << "nothing linked";
    EXPECT_EQ(px, nullptr);
    EXPECT_EQ(rewind_overlay_draw(r), 0);

    disc_roster_links links{};
    savestate_fill_disc_links(&links);
    disc_roster_set_links(&links);
    ASSERT_EQ(overlay_menu_image(&px, &w, &h), 1);
    EXPECT_EQ(w, SAVESTATE_MENU_WIDTH);
    EXPECT_EQ(h, SAVESTATE_MENU_HEIGHT);
    platform_sdl_renderer_clear(r, 0, 0, 0);
    ASSERT_EQ(rewind_overlay_draw(r), 1);
    std::vector<uint32_t> shown(320 * 240);
    ASSERT_TRUE(platform_sdl_renderer_read_pixels(r, nullptr, shown.data(), 320 * 4));
    // Band colour at the first pixel and at the last, 239 * 320 + 319, shows that the whole menu
    // image is scaled to the output and not cropped to its top left part.
    EXPECT_EQ(shown[0] & 0xFFFFFF, 0x171B25u);
    EXPECT_EQ(shown[239 * 320 + 319] & 0xFFFFFF, 0x171B25u);

    // The links stay set, so closing the menu is enough to stop the image.
    savestate_menu_set_open(0, 0);
    EXPECT_EQ(overlay_menu_image(&px, &w, &h), 0);
    rewind_overlay_draw_release();
    platform_sdl_renderer_destroy(r);
    disc_roster_reset();
    savestate_menu_reset();
}

}  // namespace
