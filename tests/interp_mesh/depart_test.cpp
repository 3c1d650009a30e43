// Departing faces: previous faces nothing matched, sent to where the camera puts them now
// and tied to live corners of the same model point.
#include <gtest/gtest.h>

#include <vector>

#include "solve_fixture.h"

namespace {

using mesh_test::Solve;
using mesh_test::tri;

// A camera scene moving 5 pixels left, and previous-only faces after it.
Solve turning(std::vector<MeshFace> gone) {
    Solve s;
    mesh_test::scene(&s, 30, 5, true);
    for (MeshFace& f : gone) s.prev.push_back(f);
    return s;
}

TEST(MeshDepart, AWallLeavingTheViewDepartsOntoItsProjection) {
    Solve s = turning({tri(300, 100, 9001, 16, 400), tri(300, 130, 9002, 16, 500)});
    s.run();
    ASSERT_GT(s.stats.camera_inliers, 0);
    EXPECT_EQ(s.stats.departed, 2);
    for (size_t p = 30; p < 32; ++p) {
        EXPECT_EQ(s.depart[p], 1);
        for (int j = 0; j < 3; ++j) {
            ASSERT_NE(s.to[p].w[j], 0);
            EXPECT_NEAR(s.to[p].x[j] / s.to[p].w[j], s.prev[p].x[j] - 5, 0.05);
            EXPECT_EQ(s.from[p].x[j], s.prev[p].x[j]);
            EXPECT_EQ(s.from[p].w[j], 0);
        }
    }
    for (size_t p = 0; p < 30; ++p) EXPECT_EQ(s.depart[p], 0) << "matched faces stay";
}

TEST(MeshDepart, AFaceBeyondTheDepthRangeStays) {
    MeshFace far = tri(300, 100, 9001, 16, 400);
    far.depth[1] = 70000;
    Solve s = turning({far});
    s.run();
    EXPECT_EQ(s.depart[30], 0);
    EXPECT_EQ(s.stats.departed, 0);
}

// A previous-only face with a corner at the model point of live face 0's corner 0, placed
// `off` pixels from where the camera has that corner in the previous frame.
TEST(MeshDepart, CornersTieToLiveCounterpartsWithin1p5Pixels) {
    for (const float off : {0.0f, 1.6f}) {
        Solve base = turning({});
        MeshFace gone = tri(0, 0, 9001, 16, 300);
        mesh_test::set_model(&gone, 20000, 300, 0);
        gone.model[0] = base.cur[0].model[0];
        gone.model[1] = base.cur[0].model[1];
        gone.model[2] = base.cur[0].model[2];
        gone.depth[0] = base.cur[0].depth[0];
        const float x0 = base.prev[0].x[0] + off, y0 = base.prev[0].y[0];
        const float dx[3] = {0, 16, 0}, dy[3] = {0, 0, 16};
        for (int j = 0; j < 3; ++j) gone.x[j] = x0 + dx[j], gone.y[j] = y0 + 40 + dy[j] - (j == 0 ? 40 : 0);
        Solve s = turning({gone});
        s.run();
        ASSERT_GT(s.stats.camera_inliers, 0);
        ASSERT_EQ(s.depart[30], 1) << off;
        if (off == 0) {
            EXPECT_EQ(s.stats.departed_corners_linked, 1);
            EXPECT_NE(s.from[30].w[0], 0);
            EXPECT_NEAR(s.from[30].x[0] / s.from[30].w[0], x0, 0.05);
            EXPECT_EQ(s.to[30].x[0], s.cur[0].x[0]);
            EXPECT_EQ(s.to[30].y[0], s.cur[0].y[0]);
            EXPECT_EQ(s.to[30].w[0], 0);
        } else {
            EXPECT_EQ(s.stats.departed_corners_linked, 0);
            EXPECT_EQ(s.from[30].w[0], 0);
            EXPECT_NE(s.to[30].w[0], 0);
        }
    }
}

}  // namespace
