// A frame's light on the CPU: normals packed and welded, the frame hierarchy's texels,
// slots prepared once a pose, fitted lamps fading, the lighting camera and the blend.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "ddgi_fixture.h"
#include "renderer_gl/ddgi/ddgi_frame.h"
#include "renderer_gl/ddgi/ddgi_frame_bvh.h"

namespace {

// Only the corners are set; the other fields stay zero, so a test that needs one, such as `clut`,
// writes it afterwards.
ddgi_face face_at(const float a[3], const float b[3], const float c[3]) {
    ddgi_face f{};
    for (int k = 0; k < 3; ++k) f.world[0][k] = a[k], f.world[1][k] = b[k], f.world[2][k] = c[k];
    return f;
}

// The packed normal keeps x in the low byte and y in the high one.
int byte_x(uint16_t n) { return n & 255; }
int byte_y(uint16_t n) { return n >> 8; }

// The vector is divided by the sum of its absolute components, so it needn't have unit length. For
// z below 0, x and y become 1 - |y| and 1 - |x| with their signs kept. Thus (1, 0, -1) gives (1,
// 0.5), and 0.75 x 255 = 191.25 stores 191. A zero vector gives 0 without a division.
TEST(DdgiFrame, NormalsPackOctahedrallyWithTheLowerHalfFolded) {
    struct Case {
        float n[3];
        int x, y;
    } cases[] = {
        {{0, 0, 1}, 128, 128},  // (0.5 x 0.5 + 0.5) x 255 = 127.5 rounds up
        {{1, 0, 0}, 255, 128},
        {{0, -2, 0}, 128, 0},
        {{1, 1, 2}, 159, 159},    // (0.25, 0.25): 0.625 x 255 = 159.4
        {{1, 0, -1}, 255, 191},   // (0.5, 0) folds to (1, 0.5)
        {{-1, -1, -2}, 32, 32},   // (-0.25, -0.25) folds to (-0.75, -0.75)
        {{0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        const uint16_t e = ddgi_encode_normal(c.n);
        EXPECT_EQ(byte_x(e), c.x) << c.n[0] << " " << c.n[1] << " " << c.n[2];
        EXPECT_EQ(byte_y(e), c.y) << c.n[0] << " " << c.n[1] << " " << c.n[2];
    }
}

// Two faces hinged along x = 0 (corners 1 and 2 shared), the second tilted by `degrees`.
std::vector<ddgi_face> hinge(double degrees, float shift = 0.0f) {
    const float a = float(degrees * M_PI / 180.0);
    const float p0[3] = {-100, 0, 0}, p1[3] = {0, 0, -100}, p2[3] = {0, 0, 100};
    // The second face lists the hinge in the opposite order: its corner 2 meets corner 1 of the
    // first face, and its corner 1 meets corner 2. `shift` moves the hinge of this face only,
    // which opens a gap for the welding test.
    const float q1[3] = {shift, 0, 100}, q2[3] = {shift, 0, -100};
    const float q0[3] = {100 * std::cos(a), -100 * std::sin(a), 0};
    return {face_at(p0, p1, p2), face_at(q0, q1, q2)};
}

TEST(DdgiFrame, CornersWeldWithinFortyFiveDegreesAndFaceTheCamera) {
    // The camera settles which of a face's two sides its normal points to.
    const float camera[3] = {0, -1000, 0};  // above (y up is negative)
    uint16_t n[2][3];
    // Flat: every corner points up at the camera, whichever way the faces wind.
    std::vector<ddgi_face> flat = hinge(0);
    ddgi_frame_normals(flat.data(), 2, camera, n);
    const float up[3] = {0, -1, 0};
    for (int f = 0; f < 2; ++f)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(n[f][c], ddgi_encode_normal(up)) << f << c;
    // 30 degrees: the shared corners take the mean, the lone ones their own face's.
    std::vector<ddgi_face> bent = hinge(30);
    ddgi_frame_normals(bent.data(), 2, camera, n);
    // The flat face's normal and the one tilted by 30 degrees average to 15 degrees, pi / 12, so
    // the expected mean is (-sin 15, -cos 15, 0).
    const float s = float(std::sin(M_PI / 12)), c15 = float(std::cos(M_PI / 12));
    const float own1[3] = {-float(std::sin(M_PI / 6)), -float(std::cos(M_PI / 6)), 0};
    const float mean[3] = {-s, -c15, 0};
    EXPECT_EQ(n[0][0], ddgi_encode_normal(up));
    EXPECT_EQ(n[1][0], ddgi_encode_normal(own1));
    // The first face's corner 1 and the second's corner 2 are one point in space, so both must
    // store the same mean.
    EXPECT_EQ(n[0][1], ddgi_encode_normal(mean));
    EXPECT_EQ(n[1][2], ddgi_encode_normal(mean));
    // 50 degrees: nothing is shared.
    std::vector<ddgi_face> sharp = hinge(50);
    // 50 degrees is over the 45 degree limit, so corners in the same place keep their own face's
    // normal.
    ddgi_frame_normals(sharp.data(), 2, camera, n);
    EXPECT_EQ(n[0][1], ddgi_encode_normal(up));
    EXPECT_EQ(n[0][2], ddgi_encode_normal(up));
}

// Shifts of 0.4 and -0.49 round to 0 like the hinge itself and weld; 0.5 rounds to 1 and doesn't.
TEST(DdgiFrame, PositionsWeldWhenTheyRoundToTheSameUnit) {
    const float camera[3] = {0, -1000, 0};
    uint16_t n[2][3];
    const float up[3] = {0, -1, 0};
    struct Case {
        float shift;
        bool welded;
    } cases[] = {{0.4f, true}, {-0.49f, true}, {0.5f, false}, {0.6f, false}};
    for (const Case& c : cases) {
        std::vector<ddgi_face> f = hinge(30, c.shift);
        ddgi_frame_normals(f.data(), 2, camera, n);
        // A welded corner leans towards the tilted face, so any departure from straight up shows
        // that the weld took place.
        EXPECT_EQ(n[0][1] != ddgi_encode_normal(up), c.welded) << c.shift;
    }
}

TEST(DdgiFrame, TheFrameHierarchyPacksNormalsIntoWholeRows) {
    auto build = std::make_unique<ddgi_frame_build>();
    // Fills the texels with a nonzero pattern, so the zeros expected at the end of the row must
    // have been written by the build.
    std::memset(build->face_texels, 0x7F, sizeof build->face_texels);
    const float camera[3] = {0, -1000, 0};
    std::vector<ddgi_face> f = hinge(30);
    f[0].clut = 7;
    ddgi_frame_bvh(f.data(), 2, camera, build.get());
    EXPECT_EQ(build->face_rows, 1);
    EXPECT_EQ(build->node_rows, 1);
    // The hierarchy may reorder the faces, and texels follow the order of `refs`, so face 0's
    // place is looked up before its five texels are read.
    int at = -1;
    for (int k = 0; k < 2; ++k)
        if (build->refs[k].face == 0) at = k;
    ASSERT_GE(at, 0);
    const ddgi_texel* t = &build->face_texels[5 * at];
    EXPECT_FLOAT_EQ(t[3].v[0], 7.0f);
    const uint16_t* n = build->normals[0];
    // Three 16-bit normals travel in two floats of 24 bits each: the first takes normal 0 and the
    // low byte of normal 1, the second the high byte and normal 2. The largest value, 16777215, is
    // below 2^24, so a float holds it exactly.
    EXPECT_FLOAT_EQ(t[3].v[3], float(n[0] + 65536 * (n[1] & 255)));
    EXPECT_FLOAT_EQ(t[4].v[3], float((n[1] >> 8) + 256 * n[2]));
    // Two faces use texels 0 to 9; the rest of their row must be cleared.
    for (int i = 10; i < DDGI_TEXELS_WIDE; ++i) ASSERT_EQ(build->face_texels[i].v[0], 0.0f) << i;
    // 13001 faces are cut to 13000, which fill 64 rows.
    std::vector<ddgi_face> many(13001, f[0]);
    // Different heights keep the faces from being 13001 identical boxes.
    for (int i = 0; i < 13001; ++i) many[i].world[0][1] = float(i);
    ddgi_frame_bvh(many.data(), 13001, camera, build.get());
    EXPECT_EQ(build->faces, 13000);
    EXPECT_EQ(build->face_rows, 64);
}

// The scene history and the last prepared pose live outside the slot, so both are cleared before a
// test, or one test's pose could make the next one's preparation a no-op.
class DdgiFrameSlots : public ddgi_test::DdgiCapture {
protected:
    void SetUp() override {
        DdgiCapture::SetUp();
        ddgi_reset_scene_history();
        ddgi_forget_prepared_pose();
    }
    void TearDown() override {
        ddgi_frame_light_release(&slot);
        ddgi_forget_prepared_pose();
        DdgiCapture::TearDown();
    }
    ddgi_frame_light slot{};
};

// The last argument chooses ownership: 1 gives the slot its own copy of the triangles, 0 lets it
// point at the capture's array. Preparing the same pose again returns false until the pose is
// forgotten.
TEST_F(DdgiFrameSlots, APosePreparedOnceIsNotPreparedAgain) {
    const uint32_t pose = ddgi_test::new_pose();
    plain_triangle(pose);
    plain_triangle(pose);
    ASSERT_TRUE(ddgi_prepare_frame_light(&slot, 120, 1));
    EXPECT_EQ(slot.pose, pose);
    EXPECT_EQ(slot.count, 2);
    EXPECT_NE(slot.triangles, current().triangles);  // copied
    EXPECT_EQ(std::memcmp(slot.triangles, current().triangles, 2 * sizeof(ddgi_face)), 0);
    EXPECT_TRUE(slot.scene_built);
    EXPECT_FALSE(ddgi_prepare_frame_light(&slot, 120, 1));
    ddgi_forget_prepared_pose();
    ASSERT_TRUE(ddgi_prepare_frame_light(&slot, 120, 0));
    EXPECT_EQ(slot.triangles, current().triangles);  // in place
}

TEST_F(DdgiFrameSlots, TheLightingCameraTurnsWithTheSkyAngle) {
    ddgi_test::PoseSpec spec;
    spec.tr[0] = 100;
    spec.tr[2] = 1000;
    const uint32_t pose = ddgi_test::new_pose(spec);
    plain_triangle(pose);
    ASSERT_TRUE(ddgi_prepare_frame_light(&slot, 120, 0));
    // Set after the preparation, which fills the slot, and read when the camera is made from it.
    slot.sky_angle = float(M_PI / 2);
    ddgi_light_state s{};
    ddgi_light_camera(&slot, &s);
    // Row 0 becomes row 2 (0, 0, 1), row 2 becomes -row 0; x of the shift takes z.
    const float want[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(s.rotation[i], want[i], 1e-6) << i;
    EXPECT_NEAR(s.translation[0], 1000.0f, 1e-3);
    EXPECT_NEAR(s.translation[2], -100.0f, 1e-3);
    // Turning the view about its vertical axis keeps the eye: -(R^T t) = -(100, 0, 1000).
    EXPECT_NEAR(s.camera[0], -100.0f, 1e-3);
    EXPECT_NEAR(s.camera[2], -1000.0f, 1e-3);
}

// Position, size and power are plain numbers the tests can follow: the size of 300 comes back as
// the lamp's range. The sample count must not be 0, or the fitted ambient is ignored.
ddgi_fit one_lamp_fit(float x) {
    ddgi_fit fit{};
    fit.lamp_count = 1;
    fit.lamps[0].position[0] = x;
    fit.lamps[0].power = 1000;
    fit.lamps[0].size = 300;
    fit.lamps[0].colour[0] = 1;
    fit.ambient = 0.2f;
    fit.sample_count = 10;
    return fit;
}

TEST(DdgiFrame, AFittedLampFadesInAndOutOverFourFrames) {
    ddgi_fit fit = one_lamp_fit(500);
    // The fades are the only memory between calls; the light state is made anew each frame. Every
    // call moves a lamp's fade by 0.25 towards 1 or 0.
    float fades[DDGI_FIT_LAMPS] = {};
    const float in[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
    for (float f : in) {
        ddgi_light_state s{};
        ddgi_select_fitted_lamps(&fit, fades, &s);
        ASSERT_EQ(s.scene.lamp_count, 1);
        EXPECT_FLOAT_EQ(s.scene.lamps[0].fade, f);
        EXPECT_EQ(s.scene.lamps[0].kind, 0);
        EXPECT_EQ(s.scene.lamps[0].source, 0);
        EXPECT_FLOAT_EQ(s.scene.lamps[0].range, 300.0f);
        EXPECT_FLOAT_EQ(s.ambient, 0.2f);
    }
    // Just beyond a reach of 12000. The lamp stays in the list while its fade falls through 0.75,
    // 0.5 and 0.25, and leaves it in the frame that reaches 0.
    fit.lamps[0].position[0] = 12001;  // out of reach
    const float out[] = {0.75f, 0.5f, 0.25f};
    for (float f : out) {
        ddgi_light_state s{};
        ddgi_select_fitted_lamps(&fit, fades, &s);
        ASSERT_EQ(s.scene.lamp_count, 1);
        EXPECT_FLOAT_EQ(s.scene.lamps[0].fade, f);
    }
    ddgi_light_state s{};
    ddgi_select_fitted_lamps(&fit, fades, &s);
    EXPECT_EQ(s.scene.lamp_count, 0);
    // Without samples the fit's ambient of 0.2 doesn't count, and the default 0.03 is used.
    fit.sample_count = 0;
    ddgi_select_fitted_lamps(&fit, fades, &s);
    EXPECT_FLOAT_EQ(s.ambient, 0.03f);
}

TEST(DdgiFrame, OnlyTheBestScoringLampsFitBesideTheScenesLamps) {
    ddgi_fit fit{};
    fit.lamp_count = 3;
    const float power[3] = {100, 900, 400};
    // All three are equally far away, so power alone ranks them.
    for (int i = 0; i < 3; ++i) fit.lamps[i].power = power[i], fit.lamps[i].position[2] = 1000;
    float fades[DDGI_FIT_LAMPS] = {};
    ddgi_light_state s{};
    // With 22 scene lamps present, two places are left below the limit of 24. They go to powers
    // 900 and 400, indices 1 and 2; the lamp of 100 isn't listed and its fade stays 0.
    s.scene.lamp_count = 22;
    ddgi_select_fitted_lamps(&fit, fades, &s);
    ASSERT_EQ(s.scene.lamp_count, 24);
    EXPECT_EQ(s.scene.lamps[22].source, 1);
    EXPECT_EQ(s.scene.lamps[23].source, 2);
    EXPECT_FLOAT_EQ(fades[0], 0.0f);
    // Sprite lamps come after, up to 26.
    s.scene.sprite_lamp_count = 2;
    // The second sprite lamp is marked with its kind, so finding that kind at 24 + 1 = 25 shows
    // the order was kept.
    s.scene.sprite_lamps[1].kind = 1;
    ddgi_append_sprite_lamps(&s);
    EXPECT_EQ(s.scene.lamp_count, 26);
    EXPECT_EQ(s.scene.lamps[25].kind, 1);
}

// The rotation is the identity and the eye is the negated shift, so a shift of -x puts the camera
// at x.
ddgi_light_state state_at(uint32_t pose, float x) {
    ddgi_light_state s{};
    s.valid = 1;
    s.pose = pose;
    s.rotation[0] = s.rotation[4] = s.rotation[8] = 1;
    s.translation[0] = -x;
    ddgi_camera_from(s.rotation, s.translation, s.origin, s.camera);
    s.scene.pose = pose;
    return s;
}

TEST(DdgiFrame, BlendsAtTheEndsAreTheStatesThemselves) {
    const ddgi_light_state a = state_at(1, 0), b = state_at(2, 100);
    ddgi_light_state out{};
    // The weight runs from the older state (0) to the newer (1). In between, the numbers mix, 25
    // at a quarter of the way from 0 to 100, but the pose is already the newer one's.
    ddgi_blend_pose(&a, &b, 0.0f, &out);
    EXPECT_EQ(out.pose, 1u);
    EXPECT_EQ(out.camera[0], 0.0f);
    ddgi_blend_pose(&a, &b, 1.0f, &out);
    EXPECT_EQ(out.pose, 2u);
    EXPECT_EQ(out.camera[0], 100.0f);
    ddgi_blend_pose(&a, &b, 0.25f, &out);
    EXPECT_NEAR(out.camera[0], 25.0f, 1e-4);
    EXPECT_EQ(out.pose, 2u);
    // An invalid older state leaves the newer.
    ddgi_light_state invalid = a;
    invalid.valid = 0;
    ddgi_blend_pose(&invalid, &b, 0.25f, &out);
    EXPECT_NEAR(out.camera[0], 100.0f, 1e-4);
    // A camera that is not finite takes the nearer state's whole.
    ddgi_light_state bad = b;
    // One NaN in the shift would spoil any mix, so no mixing is done: below a half the older state
    // is taken, above it the newer, NaN included.
    bad.translation[1] = NAN;
    ddgi_blend_pose(&a, &bad, 0.4f, &out);
    EXPECT_EQ(out.camera[0], 0.0f);
    ddgi_blend_pose(&a, &bad, 0.6f, &out);
    EXPECT_TRUE(std::isnan(out.translation[1]));
}

TEST(DdgiFrame, CastersAndLampsBlendOnlyWhenTheSceneFollowsTheOlder) {
    ddgi_light_state a = state_at(1, 0), b = state_at(2, 0);
    a.scene.caster_count = b.scene.caster_count = 1;
    a.scene.casters[0].centre[0] = 0;
    b.scene.casters[0].centre[0] = 100;
    a.scene.casters[0].kind = b.scene.casters[0].kind = 2;
    a.scene.casters[0].facing_hint[0] = 1;
    b.scene.casters[0].facing_hint[1] = 1;
    // `previous` is the index of the same caster in the older scene. It counts only when
    // `previous_pose` names the older state's pose, so the first blend below ignores it and the
    // second follows it.
    b.scene.casters[0].previous = 0;
    a.scene.lamp_count = b.scene.lamp_count = 1;
    a.scene.lamps[0].fade = 0;
    b.scene.lamps[0].fade = 1;
    b.scene.lamps[0].previous = 0;
    ddgi_light_state out{};
    ddgi_blend_pose(&a, &b, 0.5f, &out);
    EXPECT_FLOAT_EQ(out.scene.casters[0].centre[0], 100.0f);  // no link: the newer
    b.scene.previous_pose = 1;
    ddgi_blend_pose(&a, &b, 0.5f, &out);
    EXPECT_FLOAT_EQ(out.scene.casters[0].centre[0], 50.0f);
    // Halfway between (1, 0, 0) and (0, 1, 0) lies (0.5, 0.5, 0), with a length of 0.707; scaled
    // back to unit length, each part is 0.7071.
    EXPECT_NEAR(out.scene.casters[0].facing_hint[0], std::sqrt(0.5), 1e-6);  // renormalised
    EXPECT_FLOAT_EQ(out.scene.lamps[0].fade, 0.5f);
}

// Equal stamps mean the same map, so only its weight mixes: 0.75 x 1 + 0.25 x 0 = 0.75. Different
// stamps can't mix: the newer map comes first with its weight times 0.25, then the older with its
// own times 0.75.
TEST(DdgiFrame, DetailMapsBlendTheirWeightOrKeepBoth) {
    ddgi_light_state a = state_at(1, 0), b = state_at(2, 0);
    a.detail[0] = {5, 1.0f};
    b.detail[0] = {5, 0.0f};
    ddgi_light_state out{};
    ddgi_blend_pose(&a, &b, 0.25f, &out);
    EXPECT_FLOAT_EQ(out.detail[0].weight, 0.75f);
    b.detail[0] = {6, 1.0f};
    ddgi_blend_pose(&a, &b, 0.25f, &out);
    EXPECT_EQ(out.detail[0].stamp, 6u);
    EXPECT_FLOAT_EQ(out.detail[0].weight, 0.25f);
    EXPECT_EQ(out.detail[1].stamp, 5u);
    EXPECT_FLOAT_EQ(out.detail[1].weight, 0.75f);
}

}  // namespace
