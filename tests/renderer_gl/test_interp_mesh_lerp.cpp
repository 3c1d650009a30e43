// A geometry in-between's vertex arithmetic: the perspective-correct step of a point
// (with the eye-plane case), the depth order of a corner and the water tick.
#include <gtest/gtest.h>

#include <vector>

#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/interp/interp_mesh_lerp.h"
#include "renderer_gl/interp/interp_mesh_render.h"
#include "renderer_gl/interp/interp_records.h"

namespace {

TEST(InterpMeshLerp, APointStepsPerspectiveCorrectAndNeverDividesByZero) {
    const struct {
        float px, py, ratio, fraction;
        float point[3];
        float want[3];
    } cases[] = {
        {0.0f, 0.0f, 1.0f, 0.5f, {10.0f, 20.0f, 2.0f}, {5.0f, 10.0f, 2.0f}},  // equal weights: a plain lerp
        {0.0f, 0.0f, 1.0f, 1.0f, {10.0f, 20.0f, 2.0f}, {10.0f, 20.0f, 2.0f}},
        {4.0f, 8.0f, 1.0f, 0.0f, {10.0f, 20.0f, 2.0f}, {4.0f, 8.0f, 2.0f}},
        {0.0f, 0.0f, 3.0f, 0.5f, {10.0f, 20.0f, 1.0f}, {2.5f, 5.0f, 2.0f}},  // g = 2
        // g = (1 - -1) x 0.5 + -1 = 0: the eye plane, -0.000001 instead
        {0.0f, 0.0f, -1.0f, 0.5f, {1.0f, 2.0f, 3.0f}, {-500000.0f, -1000000.0f, -0.000003f}},
    };
    for (const auto& c : cases) {
        float p[3] = {c.point[0], c.point[1], c.point[2]};
        interp_persp_lerp(c.px, c.py, c.ratio, c.fraction, p);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(p[i], c.want[i]) << c.ratio << " " << c.fraction << " " << i;
    }
}

TEST(InterpMeshLerp, DepthOrderOfACorner) {
    const struct {
        float depth, order;
    } cases[] = {{32.0f, 0.0f}, {64.0f, 0.5f}, {16.0f, -0.999999f}, {0.0f, -0.999999f}, {3200.0f, 0.99f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(interp_depth_order(c.depth), c.order) << c.depth;
}

TEST(InterpMeshLerp, TheWaterTickStepsOnlyForAnAdvanceOfEightAtMost) {
    const struct {
        int previous_valid;
        long long previous, newest;
        double fraction;
        float tick;
    } cases[] = {
        {1, 10, 14, 0.5, 13.0f},     {1, 10, 18, 1.0, 19.0f},    {1, 10, 19, 0.5, 0.0f},
        {1, 10, 8, 0.5, 0.0f},       {0, 10, 14, 0.5, 0.0f},     {1, -1, 4, 0.5, 0.0f},
        {1, 10, -2, 0.5, 0.0f},      {1, 10, 14, 2.0, 15.0f},    {1, 10, 14, -1.0, 11.0f},
        {1, 65535, 65537, 0.5, 1.0f}, {1, 0x12340005, 0x12340005, 0.5, 6.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(interp_water_tick(c.previous_valid, c.previous, c.newest, c.fraction), c.tick)
            << c.previous << " -> " << c.newest << " at " << c.fraction;
}

MeshFace triangle(float x0, float y0, float x1, float y1, float x2, float y2) {
    MeshFace f{};
    f.x[0] = x0, f.y[0] = y0, f.x[1] = x1, f.y[1] = y1, f.x[2] = x2, f.y[2] = y2;
    f.valid = 1;
    return f;
}

// A face that folds over on its way out (its third corner crossing the first edge) is
// drawn until it turns its back.
TEST(InterpMeshLerp, ADepartingFaceIsDrawnOnlyWhileItKeepsItsWinding) {
    const MeshFace from = triangle(0, 0, 10, 0, 0, 10), to = triangle(0, 0, 10, 0, 0, -10);
    const struct {
        float fraction;
        bool drawn;
    } cases[] = {{0.0f, true}, {0.25f, true}, {0.49f, true}, {0.5f, false}, {0.75f, false}, {1.0f, false}};
    for (const auto& c : cases) {
        MeshFace out{};
        EXPECT_EQ(interp_departed_lerp(&from, &to, c.fraction, &out), c.drawn) << c.fraction;
        EXPECT_FLOAT_EQ(out.y[2], 10.0f - 20.0f * c.fraction) << c.fraction;
    }
    const MeshFace flat = triangle(0, 0, 10, 0, 20, 0);
    MeshFace out{};
    EXPECT_FALSE(interp_departed_lerp(&flat, &to, 0.25f, &out)) << "a face without area has no winding";
}

TEST(InterpMeshLerp, ADepartingSpriteShowsOnlyWhereNoNewSpriteStands) {
    MeshFace newest[2] = {triangle(20, 20, 30, 20, 20, 30), triangle(50, 50, 60, 50, 50, 60)};
    newest[0].sprite_id = 7;  // the second is no sprite
    const struct {
        float x;
        bool departs;
    } cases[] = {{0.0f, true}, {15.0f, false}, {25.0f, false}, {30.0f, true}, {45.0f, true}, {55.0f, true}};
    for (const auto& c : cases) {
        const MeshFace face = triangle(c.x, 22, c.x + 6, 22, c.x, 28);
        EXPECT_EQ(interp_sprite_may_depart(&face, newest, 2), c.departs) << c.x;
    }
}

// The order value each corner of a recorded draw gets: a valid face by its depth, the
// others behind the scene before its first valid face and over it after; with world
// depth everything up to the last valid face stays behind, a valid face of unknown
// depth too. Faces: 0 invalid, 1 valid at depth 64, 2 invalid, 3 valid without depth,
// 4 invalid; a line draw starting at face 2 is ordered by that face.
TEST(InterpMeshLerp, OrderValuesOfTheFacesAroundTheValidOnes) {
    constexpr int kFaces = 5, kFar = 1, kNear = -1;
    std::vector<MeshFace> faces(kFaces);
    for (int k = 0; k < kFaces; ++k) {
        faces[k] = triangle(10.0f * k, 0, 10.0f * k + 8, 0, 10.0f * k, 8);
        faces[k].valid = k == 1 || k == 3;
        for (float& d : faces[k].depth) d = k == 1 ? 64.0f : 0.0f;
    }
    std::vector<float> vertices((size_t)kFaces * 3 * RECORD_VERTEX_FLOATS, 0.0f);
    DrawRecording m{};
    m.vertices = vertices.data();
    m.faces = faces.data();
    m.previous_faces = faces.data();
    m.face_count = kFaces;
    const auto record = [](int32_t first, int32_t count, int32_t face, int32_t textured, int32_t mode) {
        DrawRecord r{};
        r.first_vertex = first;
        r.vertex_count = count;
        r.first_face = face;
        r.textured = textured;
        r.mode = mode;
        return r;
    };
    const DrawRecord triangles = record(0, kFaces * 3, 0, 1, 4), lines = record(6, 2, 2, 0, 2);
    const struct {
        int world;
        float face_order[kFaces];  // 2: the valid face's own 0.5
        float line_order;
    } cases[] = {
        {0, {kFar, 2, kNear, kNear, kNear}, kFar},
        {1, {kFar, 2, kFar, kFar, kNear}, kNear},
    };
    const int saved = gl_settings.world_depth;
    for (const auto& c : cases) {
        gl_settings.world_depth = c.world;
        std::vector<float> out(vertices.size());
        interp_mesh_draw_interpolate(&m, &triangles, 0.5f, 1, 3, out.data(), 0);
        for (int v = 0; v < kFaces * 3; ++v) {
            const float o = c.face_order[v / 3];
            const float want = o == 2 ? 0.5f : o == kFar ? 0.999999f : -0.999999f;
            EXPECT_FLOAT_EQ(out[(size_t)v * RECORD_VERTEX_FLOATS + 23], want) << "world " << c.world << " vertex " << v;
        }
        interp_mesh_draw_interpolate(&m, &lines, 0.5f, 1, 3, out.data(), 0);
        const float want = c.line_order == kFar ? 0.999999f : -0.999999f;
        for (int v = 0; v < 2; ++v) EXPECT_FLOAT_EQ(out[(size_t)v * RECORD_VERTEX_FLOATS + 9], want) << c.world;
    }
    gl_settings.world_depth = saved;
}

}  // namespace
