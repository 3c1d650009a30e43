// Light cards and the flash sum over hand-built VRAM pages: texture statistics of the
// three colour depths, masks of a half-transparent texture, the flash's refusals and a
// card turned back into world space.
#include <cmath>
#include <functional>
#include <string>

#include "ddgi_fixture.h"
#include "renderer_gl/ddgi/ddgi_emission.h"

namespace ddgi_test {
namespace {

// Paints small textures straight into VRAM and checks what the light cards, the flash sum and the
// face emission make of them. The helpers write texels and build a card over a 32 x 32 area, and
// the texture statistics then fill in that card's coverage, mean colour, mask and boxes. The flash
// and sprite tests need a current slot, so they first draw a plain triangle under a new pose. VRAM
// is addressed as rows of 1024 halfwords.
uint16_t& vram_at(int x, int y) { return gpu_vram()[y * 1024 + x]; }

// A 32 x 32 texture at page `page_x` (in 64-halfword units): texel(u) for u < 32.
void fill_15bit(int page_x, const std::function<uint16_t(int)>& texel) {
    for (int v = 0; v < 32; ++v)
        for (int u = 0; u < 32; ++u) vram_at(page_x * 64 + u, v) = texel(u);
}

// The rectangle starts at 0, 0 through the value initialisation. A CLUT word holds the row from
// bit 6 upwards, so 480 << 6 points at row 480, column 0; direct-colour pages do not use it.
ddgi_card card_over(int page) {
    ddgi_card c{};
    c.u1 = 32;
    c.v1 = 32;
    c.page = uint16_t(page);
    c.clut = uint16_t(480 << 6);
    return c;
}

TEST_F(DdgiCapture, EveryColourDepthReadsTheSameHalfCoveredTexture) {
    // CLUT at (0, 480): entry 0 transparent, entry 1 white.
    vram_at(0, 480) = 0;
    // The indexed textures use index 1 for their left half and index 0 for the rest, so the same
    // white and transparent halves come out as in the 15-bit page.
    vram_at(1, 480) = 0x7FFF;
    struct Case {
        const char* what;
        int page;
        std::function<void()> fill;
    } cases[] = {
        {"4-bit", 10, [] { for (int v = 0; v < 32; ++v) for (int x = 0; x < 8; ++x) vram_at(640 + x, v) = x < 4 ? 0x1111 : 0; }},
        {"8-bit", 11 | 1 << 7, [] { for (int v = 0; v < 32; ++v) for (int x = 0; x < 16; ++x) vram_at(704 + x, v) = x < 8 ? 0x0101 : 0; }},
        {"15-bit", 12 | 2 << 7, [] { fill_15bit(12, [](int u) { return uint16_t(u < 16 ? 0x7FFF : 0); }); }},
    };
    // A halfword holds four, two or one texels depending on the depth, so the solid 16 texels take
    // 4, 8 or 16 halfwords in the three fills.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.fill();
        ddgi_card card = card_over(c.page);
        // 128 solid samples at a coverage of one half mean 256 samples in all, a 16 x 16 grid over
        // the 32 x 32 texels.
        EXPECT_EQ(ddgi_card_texture_stats(&card, 0, 1), 128);
        EXPECT_FLOAT_EQ(card.coverage, 0.5f);
        EXPECT_FLOAT_EQ(card.blended, 0.0f);
        for (float m : card.mean) EXPECT_FLOAT_EQ(m, 1.0f);
        // The mask's 32 columns span the loose box, not the texture. The solid half ends at 0.5 /
        // 0.5625 * 32 = 28.4 columns, so 28 bits are set.
        EXPECT_EQ(card.mask[0], 0x0FFFFFFFu);
        EXPECT_EQ(card.mask[31], 0x0FFFFFFFu);
        // Eight of sixteen sample columns are solid, and the box reaches one column further: 9 /
        // 16 = 0.5625.
        EXPECT_FLOAT_EQ(card.loose[2], 0.5625f);
        EXPECT_FLOAT_EQ(card.tight[0], 0.0f);
        EXPECT_FLOAT_EQ(card.tight[2], 28.0f / 32.0f * 0.5625f);
        EXPECT_FLOAT_EQ(card.tight[3], 1.0f);
    }
}

TEST_F(DdgiCapture, AHalfTransparentTextureMasksOnlyItsSolidTexels) {
    // Red without bit 15 at u < 8, green with it at 8..15, transparent beyond; a texel of
    // bit 15 alone is opaque.
    fill_15bit(12, [](int u) { return uint16_t(u < 8 ? 0x001F : u < 16 ? 0x83E0 : 0); });
    // Samples fall on odd texels, so (9, 1) is hit. It still counts as covered and blended but
    // adds no green, which leaves 63 of the 128 covered samples green.
    vram_at(12 * 64 + 9, 1) = 0x8000;  // a sampled texel
    ddgi_card card = card_over(12 | 2 << 7);
    EXPECT_EQ(ddgi_card_texture_stats(&card, 1, 1), 128);
    EXPECT_FLOAT_EQ(card.coverage, 0.5f);
    EXPECT_FLOAT_EQ(card.blended, 0.5f);
    EXPECT_NEAR(card.mean[0], 0.5f, 1e-6);
    EXPECT_NEAR(card.mean[1], 63.0f / 128.0f, 1e-6) << "the bit-15 texel has no green";
    EXPECT_FLOAT_EQ(card.mean[2], 0.0f);
    // Four solid sample columns plus one of margin give 5 / 16. The solid part then fills 0.25 /
    // 0.3125 * 32 = 25.6 mask columns, which sets 26 bits.
    EXPECT_FLOAT_EQ(card.loose[2], 0.3125f) << "blended texels do not widen the loose box";
    EXPECT_EQ(card.mask[5], 0x03FFFFFFu);
    EXPECT_FLOAT_EQ(card.tight[2], 26.0f / 32.0f * 0.3125f);

    ddgi_card plain = card_over(12 | 2 << 7);
    // With the second argument 0 the bit-15 texels count as solid like the others, so the box ends
    // at 16 / 32 instead of 8 / 32.
    ddgi_card_texture_stats(&plain, 0, 0);
    EXPECT_FLOAT_EQ(plain.tight[2], 0.5f) << "without the mask pass tight and loose are the 1/32 box";
    EXPECT_FLOAT_EQ(plain.loose[2], 0.5f);
    EXPECT_EQ(plain.mask[0], 0u);
}

TEST_F(DdgiCapture, TheFlashSumRefusesSpritesOutsideTheLowMiddle) {
    fill_15bit(12, [](int) { return uint16_t(0xFFFF); });
    const int page = 12 | 2 << 7 | 1 << 5;  // additive
    plain_triangle(new_pose());              // a slot for the drawing area
    struct Case {
        const char* what;
        int x, y, w, h, page;
        bool taken;
    } cases[] = {
        {"centre in the top 45 %", 150, 80, 20, 20, page, false},
        {"centre within 15 % of the left", 30, 150, 20, 20, page, false},
        {"centre within 15 % of the right", 270, 150, 20, 20, page, false},
        {"wider than four fifths", 32, 150, 257, 20, page, false},
        {"a blending mode that does not add", 150, 150, 20, 20, page & ~0x60, false},
        {"low in the middle", 150, 150, 20, 20, page, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case so that a sprite taken earlier cannot pass for this one. The position
        // sums are not cleared, so their exact values at the end also show that refused sprites
        // added nothing.
        current().flash_luma = 0.0f;
        ddgi_accumulate_flash_sprite(c.x, c.y, c.w, c.h, 0, 0, 32, 32, 0, c.page, 0x808080u, 0, 1.0f);
        EXPECT_EQ(current().flash_luma > 0.0f, c.taken);
    }
    EXPECT_FLOAT_EQ(current().flash_luma, 400.0f) << "20 x 20 of full white";
    // The position is summed weighted by luma: the centre is 150 + 10 = 160 on both axes, and
    // dividing by flash_luma gives it back.
    EXPECT_FLOAT_EQ(current().flash_x, 400.0f * 160.0f);
    EXPECT_FLOAT_EQ(current().flash_y, 400.0f * 160.0f);
}

TEST_F(DdgiCapture, ASpriteCardStandsInWorldSpaceAtItsDepth) {
    fill_15bit(12, [](int) { return uint16_t(0x7FFF); });
    PoseSpec spec;
    // With no translation, view depth equals world z, so depth 1000 becomes z = 1000.
    spec.tr[2] = 0;
    spec.h = 200;
    spec.origin[0] = 1000;
    const uint32_t pose = new_pose(spec);
    plain_triangle(pose);
    ddgi_object object{};
    object.sprite_size = 8.0f;
    object.pivot_u = 1.0f;  // the right edge
    object.pivot_v = 0.5f;
    EXPECT_EQ(ddgi_add_light_card(&object, 150, 110, 20, 20, nullptr, 1000.0f, 0, 0, 32, 32, 0, 12 | 2 << 7,
                                  0x332211u, 1, 0, 1, 0),
              0);
    ASSERT_EQ(current().card_count, 1);
    const ddgi_card& c = current().cards[0];
    // The sprite's centre (160, 120) is the projection centre, so x and y come from the origin
    // alone. Its half size of 10 pixels grows to 10 * 1000 / 200 = 50 units, and a pivot_u of 1
    // lies one half_u to the right, at 1050.
    const float centre[3] = {1000, 0, 1000}, u[3] = {50, 0, 0}, v[3] = {0, 50, 0}, pivot[3] = {1050, 0, 1000};
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(c.centre[a], centre[a], 1e-3);
        EXPECT_NEAR(c.half_u[a], u[a], 1e-3);
        EXPECT_NEAR(c.half_v[a], v[a], 1e-3);
        EXPECT_NEAR(c.pivot[a], pivot[a], 1e-3);
    }
    EXPECT_EQ(c.red, 0x11);
    EXPECT_EQ(c.blue, 0x33);
    EXPECT_EQ(c.flags, DDGI_CARD_SEMI | DDGI_CARD_SPRITE);
    EXPECT_FLOAT_EQ(c.coverage, 1.0f);

    object.shadow_blob = 1;
    EXPECT_EQ(ddgi_add_light_card(&object, 150, 110, 20, 20, nullptr, 1000.0f, 0, 0, 32, 32, 0, 0, 0, 1, 0, 0, 0), 0)
        << "a blob is drawn unless shadows want it hidden";
    ddgi_set_shadows_wanted(1);
    ddgi_set_blobs_hidden(1);
    // A result of 1 tells the caller to leave the blob undrawn, and it takes both switches. The
    // next call keeps them on and still gets 0 because its depth is 0.
    EXPECT_EQ(ddgi_add_light_card(&object, 150, 110, 20, 20, nullptr, 1000.0f, 0, 0, 32, 32, 0, 0, 0, 1, 0, 0, 0), 1);
    EXPECT_EQ(ddgi_add_light_card(&object, 150, 110, 20, 20, nullptr, 0.0f, 0, 0, 32, 32, 0, 0, 0, 1, 0, 0, 0), 0)
        << "no depth, no card";
    // TearDown does not touch these two switches, so the test puts them back itself.
    ddgi_set_shadows_wanted(0);
    ddgi_set_blobs_hidden(0);
}

TEST_F(DdgiCapture, OnlyBrightOrAdditiveFacesEmit) {
    fill_15bit(12, [](int) { return uint16_t(0x7FFF); });
    struct Case {
        const char* what;
        uint8_t colour, flags;
        uint16_t page;
        float want;
    } cases[] = {
        {"untextured full white", 255, 0, 0, 1.0f},
        {"untextured grey is under the bound", 128, 0, 0, 0.0f},
        {"raw additive white texture", 128, DDGI_FACE_TEXTURED | DDGI_FACE_SEMI | DDGI_FACE_RAW, 12 | 2 << 7 | 1 << 5,
         1.0f},
        {"raw quarter-add white texture", 128, DDGI_FACE_TEXTURED | DDGI_FACE_SEMI | DDGI_FACE_RAW,
         12 | 2 << 7 | 3 << 5, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ddgi_face f{};
        for (auto& corner : f.colour)
            for (uint8_t& b : corner) b = c.colour;
        f.flags = c.flags;
        f.page = c.page;
        float e[3];
        ddgi_face_emission(&f, e);
        for (float v : e) EXPECT_NEAR(v, c.want, 1e-5);
    }
}

}  // namespace
}  // namespace ddgi_test
