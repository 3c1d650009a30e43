// A facing sprite's object record: the quad it turns toward the view, and the plane
// offsets of a sprite its box matches.
#include <gtest/gtest.h>

#include "gpu/meta/gpu_meta.h"

namespace {

constexpr int32_t kOne = 65536;

// A record whose box is 20x30 about x 210 with its top at y 50, fully leaning.
GpuObjectRecord record() {
    GpuObjectRecord r{};
    r.first_flag = 1;
    r.fixed_a = kOne * 15 / 100;
    r.fixed_b = 50 * kOne;
    r.box_x = 210 * kOne;
    r.box_w = 20 * kOne;
    r.box_h = 30 * kOne;
    return r;
}

TEST(ObjectProject, AQuadRightOfCentreTurnsAboutTheHorizon) {
    const GpuObjectRecord r = record();
    float out[8];
    ASSERT_EQ(gpu_object_project(&r, 200, 50, 20, 30, 1.0, 100, out), 1);
    // angle atan(40/160), k = 1.5 sin(angle) 20/320: rows about y 100, columns about 210.
    const float want[8] = {51.1369f, 48.8631f, 80.4548f, 79.5452f, 200.2986f, 219.7014f, 0.244979f, 1.5f};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[i], want[i], 1e-3) << i;
}

TEST(ObjectProject, RefusedWhenTheBoxDoesNotMatchOrNothingTurns) {
    GpuObjectRecord r = record();
    float out[8];
    EXPECT_EQ(gpu_object_project(&r, 196, 50, 20, 30, 1.0, 100, out), 0) << "box centre 4 pixels off";
    EXPECT_EQ(gpu_object_project(&r, 200, 50, 20, 32, 1.0, 100, out), 0) << "height 2 off";
    r.box_x = 170 * kOne;
    EXPECT_EQ(gpu_object_project(&r, 160, 50, 20, 30, 1.0, 100, out), 0) << "at the centre the angle is 0";
    r = record();
    r.first_flag = 0;
    EXPECT_EQ(gpu_object_project(&r, 200, 50, 20, 30, 1.0, 100, out), 0);
}

TEST(ObjectSpritePlane, OffsetsOfTheBoxAgainstTheSprite) {
    const GpuObjectRecord r = record();
    float out[4];
    ASSERT_EQ(gpu_object_sprite_plane(&r, 199, 52, 20, 30, out), 1);
    EXPECT_FLOAT_EQ(out[0], 1.0f);   // left
    EXPECT_FLOAT_EQ(out[1], 1.0f);   // right
    EXPECT_FLOAT_EQ(out[2], -2.0f);  // top
    EXPECT_FLOAT_EQ(out[3], -2.0f);  // bottom
    EXPECT_EQ(gpu_object_sprite_plane(&r, 196, 50, 20, 30, out), 0) << "4 pixels off at the sides";
    EXPECT_EQ(gpu_object_sprite_plane(&r, 200, 58, 20, 30, out), 0) << "more than a quarter of the height";
    EXPECT_FLOAT_EQ(out[0], 0.0f) << "a refusal clears the offsets";
}

}  // namespace
