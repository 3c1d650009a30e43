// Scenes of a pose: flash clusters, lamps that linger, room for sprite lamps, and which
// cards become shadow casters.
#include "ddgi_fixture.h"
#include "renderer_gl/ddgi/ddgi_scene.h"

namespace ddgi_test {
namespace {

// Fills the slot of one pose by hand, builds a scene from it and checks which lamps, sprite lamps
// and casters come out. Tests edit the slot through current() and the card helpers, then call
// build() with the pose that SetUp made. Scene history passes from one build to the next and
// decides fades and the previous indices, so it is reset before and after each test.
class DdgiScene : public DdgiCapture {
protected:
    void SetUp() override {
        DdgiCapture::SetUp();
        ddgi_reset_scene_history();
        pose = new_pose();  // camera at (0, 0, -1000)
        // Gives the slot exactly one triangle, which the pose slot test counts.
        plain_triangle(pose);
    }
    void TearDown() override {
        ddgi_reset_scene_history();
        DdgiCapture::TearDown();
    }
    // Not a plain read: each call also moves the scene history on, so two calls on an unchanged
    // pose can give different fades and previous indices.
    ddgi_scene build() {
        ddgi_scene s;
        EXPECT_TRUE(ddgi_build_scene(pose, &s));
        return s;
    }
    // Appends a card to the current slot and returns a reference into it, so a test can change
    // fields before the scene is built. The card spans 200 by 200 in a plane of constant z.
    static ddgi_card& card(float x, float z) {
        ddgi_card* c = ddgi_slot_new_card(current());
        c->centre[0] = x;
        c->centre[2] = z;
        c->half_u[0] = 100;
        c->half_v[1] = 100;
        c->coverage = 1;
        c->tight[2] = c->tight[3] = c->loose[2] = c->loose[3] = 1;
        c->red = c->green = c->blue = 128;
        return *c;
    }
    static void emissive(float x) {
        ddgi_card& c = card(x, 0);
        c.flags = DDGI_CARD_SEMI;
        c.page = 1 << 5;
        c.blended = 1;
        c.light_weight = 1;
        c.mean[0] = c.mean[1] = c.mean[2] = 1;
    }
    static void sprite(float x) {
        ddgi_card& c = card(x, 0);
        c.flags = DDGI_CARD_SPRITE;
        c.sprite_size = 50;
    }
    uint32_t pose = 0;
};

TEST_F(DdgiScene, AFlashOfFortyOrLessMakesNoLampAndOverOneFiftyTheFullWeight) {
    current().flash_x = current().flash_y = 0;
    current().flash_luma = 40;
    EXPECT_EQ(build().lamp_count, 0);
    current().flash_luma = 300;
    // flash_x and flash_y are sums weighted by luma: divided by 300 they give the point (160,
    // 120).
    current().flash_x = 300 * 160.0f;  // under the screen centre
    current().flash_y = 300 * 120.0f;
    const ddgi_scene s = build();
    ASSERT_EQ(s.lamp_count, 1);
    EXPECT_FLOAT_EQ(s.lamps[0].power, 60000.0f);
    EXPECT_EQ(s.lamps[0].kind, 1);
    // Depth 260 straight ahead (z -740), moved 120 toward the camera.
    EXPECT_NEAR(s.lamps[0].position[2], -860.0f, 1e-3);
    EXPECT_FLOAT_EQ(s.lamps[0].range, 3000.0f);
}

TEST_F(DdgiScene, ALampThatLeavesLingersTwoScenesFading) {
    current().flash_luma = 300;
    current().flash_x = 300 * 160.0f;
    current().flash_y = 300 * 120.0f;
    // This build puts the lamp into the history that the next scenes fade from.
    EXPECT_EQ(build().lamp_count, 1);
    current().flash_luma = 0;
    // The fade halves with each scene without the flash, 1 to 0.5 to 0.25, and the third such
    // scene drops the lamp.
    const float fades[] = {0.5f, 0.25f};
    for (float fade : fades) {
        const ddgi_scene s = build();
        ASSERT_EQ(s.lamp_count, 1);
        EXPECT_FLOAT_EQ(s.lamps[0].fade, fade);
        EXPECT_EQ(s.lamps[0].previous, 0);
    }
    EXPECT_EQ(build().lamp_count, 0);
}

TEST_F(DdgiScene, FrameLampsLeaveRoomForAtMostFourLampsWithSprites) {
    struct Case {
        int frame_lamps, sprite_lamps;
    } cases[] = {{0, 2}, {2, 2}, {3, 1}, {4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame_lamps);
        // The cases share one pose, so the cards of the case before have to go first.
        current().card_count = 0;
        for (int i = 0; i < c.frame_lamps; ++i) emissive(1000.0f * i);
        for (int i = 0; i < 3; ++i) sprite(-500.0f * (i + 1));
        // Otherwise lamps of the case before would linger and be counted in this one.
        ddgi_reset_scene_history();
        const ddgi_scene s = build();
        EXPECT_EQ(s.lamp_count, c.frame_lamps);
        EXPECT_EQ(s.sprite_lamp_count, c.sprite_lamps);
        if (s.sprite_lamp_count) {
            EXPECT_FLOAT_EQ(s.sprite_lamps[0].power, 200.0f);
        }
    }
}

TEST_F(DdgiScene, CastersAreTheNearestSixtyFourWithinReach) {
    ddgi_card& far = card(0, 20000);  // 21000 from the camera, nearest by depth
    // Depth 1 would put this card first in the order, so only its distance can keep it out of the
    // casters.
    far.depth = 1;
    far.mean[0] = far.mean[1] = far.mean[2] = 0.2f;
    for (int i = 0; i < 70; ++i) {
        ddgi_card& c = card(300.0f * i, 0);
        // Depths rise from 100 to 169 in the order of creation, so caster i is the card at x 300 *
        // i and the last one kept, number 63, stands at 18900.
        c.depth = 100.0f + i;
        c.mean[0] = c.mean[1] = c.mean[2] = 0.2f;
    }
    ddgi_card& blob = card(0, 0);
    blob.flags = DDGI_CARD_BLOB;
    const ddgi_scene s = build();
    ASSERT_EQ(s.caster_count, 64);
    EXPECT_FLOAT_EQ(s.casters[0].centre[0], 0.0f);
    EXPECT_FLOAT_EQ(s.casters[0].centre[2], 0.0f) << "the far card is not one";
    EXPECT_FLOAT_EQ(s.casters[63].centre[0], 300.0f * 63) << "the 65th candidate is left";
    // The card's half sizes of 100 come out as 70 and 95, so a caster is smaller than its card,
    // mostly in width.
    EXPECT_FLOAT_EQ(s.casters[0].half_w, 70.0f);
    EXPECT_FLOAT_EQ(s.casters[0].half_h, 95.0f);
    // No earlier scene exists after the reset in SetUp, hence -1.
    EXPECT_EQ(s.casters[0].previous, -1);
    const ddgi_scene again = build();
    EXPECT_EQ(again.casters[5].previous, 5) << "matched to the scene before";
}

TEST_F(DdgiScene, ThePoseSlotOfADisplayedRow) {
    const ddgi_face* faces = nullptr;
    int count = 0;
    uint32_t found = 0;
    ASSERT_TRUE(ddgi_find_pose_slot(120, &faces, &count, &found));
    EXPECT_EQ(found, pose);
    EXPECT_EQ(count, 1);
    // The lookup hands out the slot's own array and not a copy.
    EXPECT_EQ(faces, current().triangles);
    EXPECT_EQ(ddgi_pose_sky_angle(0), 0.0f);
    // Once the ring is reset, both the lookup by row and the scene build must refuse the old pose.
    gte_view_ring_reset(0);
    EXPECT_FALSE(ddgi_find_pose_slot(120, &faces, &count, &found)) << "the pose left the ring";
    // build() expects success, so the refusal is checked with a direct call.
    ddgi_scene s;
    EXPECT_FALSE(ddgi_build_scene(pose, &s));
}

}  // namespace
}  // namespace ddgi_test
