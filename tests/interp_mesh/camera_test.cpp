// The camera motion model: its fit from matched faces, the solver, the inlier count, the
// depth scale, the inverse and the projections.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "mesh_fixture.h"
#include "renderer_gl/interp/mesh/face_match.h"

namespace {

using mesh_test::deep_tri;

// Matched meshes: current faces, and previous faces where the map sends them.
struct Scene {
    std::vector<MeshFace> prev, cur;
    std::vector<int32_t> match, kind;

    // Faces of the given kind whose previous corners lie `dx` pixels to the right.
    void add(int n, int32_t face_kind, float dx) {
        for (int i = 0; i < n; ++i) {
            const int index = int(cur.size());
            MeshFace c = deep_tri(index, uint64_t(index)), p = c;
            for (float& x : p.x) x += dx;
            match.push_back(int32_t(prev.size()));
            kind.push_back(face_kind);
            cur.push_back(c);
            prev.push_back(p);
        }
    }
    bool fit(CameraModel* out, const CameraModel* previous = nullptr) const {
        return camera_fit_from_matches(prev.data(), int32_t(prev.size()), cur.data(), int32_t(cur.size()),
                                       match.data(), kind.data(), previous, out);
    }
};

// Where the model puts the screen point (x, y) at depth z.
void through(const CameraModel& m, double x, double y, double z, double* px, double* py) {
    ASSERT_TRUE(camera_project_point(m.params, x, y, z, px, py));
}

void expect_pan(const CameraModel& m, double dx) {
    for (auto [x, y, z] : {std::tuple{10.0, 20.0, 100.0}, {300.0, 200.0, 2500.0}, {160.0, 120.0, 60.0}}) {
        double px, py;
        through(m, x, y, z, &px, &py);
        EXPECT_NEAR(px, x + dx, 1e-6);
        EXPECT_NEAR(py, y, 1e-6);
    }
}

TEST(CameraFit, APurePanMapsEveryPointAcross) {
    Scene s;
    s.add(20, 1, -3);
    CameraModel m{};
    ASSERT_TRUE(s.fit(&m));
    expect_pan(m, -3);
    EXPECT_EQ(m.samples, 60);
    EXPECT_EQ(m.inliers, 60);
    EXPECT_EQ(m.scale, 1.0);
}

TEST(CameraFit, EightFacesFitSevenDoNot) {
    for (auto [faces, fits] : {std::pair{8, true}, {7, false}}) {
        Scene s;
        s.add(faces, 0, -3);
        CameraModel m{};
        EXPECT_EQ(s.fit(&m), fits) << faces;
        EXPECT_EQ(m.samples, 3 * faces);
        if (!fits) {
            EXPECT_EQ(m.inliers, 0);
        }
    }
}

TEST(CameraFit, KeyMatchesLeadTheSearchWhenThereAreEnough) {
    // Key matches pan one way, the rest (more of them) another. With 36 or more key-match
    // samples the search runs on those alone; the final count still covers all samples.
    struct Case {
        int key_faces;
        double pan;
        int32_t inliers;
    } cases[] = {{14, -3, 42}, {11, 40, 60}};
    for (const Case& c : cases) {
        Scene s;
        s.add(c.key_faces, 1, -3);
        s.add(20, 0, 40);
        CameraModel m{};
        ASSERT_TRUE(s.fit(&m)) << c.key_faces;
        EXPECT_EQ(m.samples, 3 * (c.key_faces + 20));
        EXPECT_EQ(m.inliers, c.inliers) << c.key_faces;
        expect_pan(m, c.pan);
    }
}

TEST(CameraFit, TheSearchRunsOnTheSubsetAndTheCountOnAll) {
    // 70 samples: the first 40 hold 9 faces of one pan and 13 samples of another, the last 30
    // two faces of the first pan and 24 samples of the second. Searched on 40 the first pan
    // wins and is counted over all 70; searched on all 70 the second wins.
    Scene s;
    s.add(9, 0, -3);
    s.add(5, 0, 40);  // of the last face only its first corner
    s.add(2, 0, -3);
    s.add(8, 0, 40);
    std::vector<double> u, v, w, tx, ty;
    for (size_t k = 0; k < s.cur.size(); ++k)
        for (int j = 0; j < 3; ++j) {
            if (k == 13 && j > 0) continue;  // 70 samples, 40 of them up to this corner
            const MeshFace &c = s.cur[k], &p = s.prev[k];
            u.push_back((c.x[j] - 160.0) / 320);
            v.push_back((c.y[j] - 120.0) / 240);
            w.push_back(256.0 / c.depth[j]);
            tx.push_back(p.x[j]);
            ty.push_back(p.y[j]);
        }
    ASSERT_EQ(u.size(), 70u);
    const CameraSamples samples{u.data(), v.data(), w.data(), tx.data(), ty.data(), 70};
    CameraModel m{};
    ASSERT_TRUE(camera_ransac(&samples, 70, 40, nullptr, &m));
    EXPECT_EQ(m.inliers, 33);
    expect_pan(m, -3);
    ASSERT_TRUE(camera_ransac(&samples, 70, 70, nullptr, &m));
    EXPECT_EQ(m.inliers, 37);
    expect_pan(m, 40);
}

TEST(CameraFit, FacesOfOtherKindsOrBadShapeGiveNoSamples) {
    Scene s;
    s.add(10, 2, -3);
    s.add(10, 3, -3);
    s.add(10, 4, -3);
    s.add(2, 0, -3);
    s.match.back() = -1;
    s.cur[s.cur.size() - 2].depth[1] = 0;
    CameraModel m{};
    EXPECT_FALSE(s.fit(&m));
    EXPECT_EQ(m.samples, 0);
    // Without kinds every face offers its corners.
    EXPECT_TRUE(camera_fit_from_matches(s.prev.data(), int32_t(s.prev.size()), s.cur.data(), int32_t(s.cur.size()),
                                        s.match.data(), nullptr, nullptr, &m));
    EXPECT_EQ(m.samples, 90);
}

TEST(CameraFit, APreviousModelThatStillFitsStays) {
    // Two equal groups, each fitted exactly by its own pan: no trial scores higher than the
    // previous model, so it stays.
    for (double kept : {-3.0, 40.0}) {
        Scene s;
        for (int i = 0; i < 10; ++i) {
            s.add(1, 0, -3);
            s.add(1, 0, 40);
        }
        CameraModel previous = mesh_test::still_camera();
        previous.params[2] += kept;
        CameraModel m{};
        ASSERT_TRUE(s.fit(&m, &previous));
        expect_pan(m, kept);
        EXPECT_EQ(m.inliers, 30);
    }
}

TEST(CameraFit, TheRandomSequenceDecidesBetweenEqualGroups) {
    // Faces take turns among three pans; the first trial triple drawn from one group wins.
    const float pans[3] = {-3, 40, 80};
    Scene s;
    for (int i = 0; i < 24; ++i) s.add(1, 0, pans[i % 3]);
    uint32_t state = 0x9E3779B9u;
    float first = 0;
    for (int it = 0; it < 64 && first == 0; ++it) {
        uint32_t f[3];
        for (uint32_t& n : f) {
            state = state * 1664525u + 1013904223u;
            n = (state >> 8) % 24;
        }
        if (f[0] != f[1] && f[1] != f[2] && f[0] != f[2] && f[0] % 3 == f[1] % 3 && f[1] % 3 == f[2] % 3)
            first = pans[f[0] % 3];
    }
    ASSERT_NE(first, 0);
    CameraModel m{};
    ASSERT_TRUE(s.fit(&m));
    EXPECT_EQ(m.inliers, 24);
    expect_pan(m, first);
}

TEST(CameraFit, TheSameInputGivesTheSameModel) {
    Scene s;
    s.add(12, 1, -3);
    s.add(9, 0, 5);
    for (size_t i = 0; i < s.prev.size(); i += 4) s.prev[i].y[1] += 2.5f;
    CameraModel a{}, b{};
    ASSERT_EQ(s.fit(&a), s.fit(&b));
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

TEST(CameraInliers, WOfAQuarterIsAnOutlier) {
    // At the picture's centre and depth 256, W = 1 + p10 and X = p2: the target is p2 / W.
    for (auto [p10, inliers] : {std::pair{-0.75, 0}, {-0.74, 1}, {3.0, 0}, {2.99, 1}}) {
        double p[11] = {};
        p[2] = 10;
        p[10] = p10;
        double u = 0, v = 0, w = 1, tx = 10 / (1 + p10), ty = 0;
        const CameraSamples s{&u, &v, &w, &tx, &ty, 1};
        EXPECT_EQ(camera_count_inliers(p, &s, 1, 0.75, -1), inliers) << p10;
    }
}

TEST(CameraInliers, TheCountStopsEvery64OnceItCannotWin) {
    // 200 samples, only the last 8 fit: against a best of 10 the count stops at sample 192.
    std::vector<double> u(200, 0), v(200, 0), w(200, 1), tx(200, 100), ty(200, 0);
    for (int i = 192; i < 200; ++i) tx[size_t(i)] = 0;
    const CameraSamples s{u.data(), v.data(), w.data(), tx.data(), ty.data(), 200};
    const double p[11] = {};
    EXPECT_EQ(camera_count_inliers(p, &s, 200, 1, -1), 8);
    EXPECT_EQ(camera_count_inliers(p, &s, 200, 1, 7), 8);
    EXPECT_EQ(camera_count_inliers(p, &s, 200, 1, 8), 0);
    EXPECT_EQ(camera_count_inliers(p, &s, 200, 1, 10), 0);
    // Only at multiples of 64: 100 samples whose last 10 fit reach the end against a best of 10.
    for (int i = 90; i < 100; ++i) tx[size_t(i)] = 0;
    const CameraSamples h{u.data(), v.data(), w.data(), tx.data(), ty.data(), 100};
    EXPECT_EQ(camera_count_inliers(p, &h, 100, 1, 10), 10);
}

void identity_system(double m[11][12]) {
    std::memset(m, 0, sizeof(double) * 11 * 12);
    for (int i = 0; i < 11; ++i) {
        m[i][i] = 2;
        m[i][11] = 2.0 * i;
    }
}

TEST(CameraSolve, PivotingAndItsTwoFailures) {
    double m[11][12], x[11];
    identity_system(m);
    ASSERT_TRUE(solve_linear_11(m, x));
    for (int i = 0; i < 11; ++i) EXPECT_DOUBLE_EQ(x[i], i);
    // Zero on the first diagonal entry: only a row swap solves it.
    identity_system(m);
    m[0][0] = 0;
    m[0][1] = 2;
    m[1][0] = 2;
    m[1][1] = 0;
    ASSERT_TRUE(solve_linear_11(m, x));
    EXPECT_DOUBLE_EQ(x[0], 1);
    EXPECT_DOUBLE_EQ(x[1], 0);
    // No positive diagonal before elimination.
    std::memset(m, 0, sizeof m);
    m[0][1] = 1;
    EXPECT_FALSE(solve_linear_11(m, x));
    // Two equal rows: a pivot below 1e-10 of the largest diagonal.
    identity_system(m);
    std::memcpy(m[4], m[3], sizeof m[3]);
    m[4][4] = 0;
    m[4][3] = 2;
    m[3][4] = 0;
    EXPECT_FALSE(solve_linear_11(m, x));
}

TEST(CameraDepthScale, ElevenSamplesAreNotEnough) {
    // Four key-matched faces under a still camera whose previous depths are a factor away.
    for (auto [dropped, taken] : {std::pair{0, true}, {1, false}}) {
        std::vector<MeshFace> prev, cur;
        for (int i = 0; i < 4; ++i) {
            MeshFace c = deep_tri(i, 1), p = c;
            for (int j = 0; j < 3; ++j) p.depth[j] = c.depth[j] * float(1.0 + 0.01 * (3 * i + j));
            cur.push_back(c);
            prev.push_back(p);
        }
        if (dropped) prev[2].depth[1] = -5;
        const std::vector<int32_t> match = {0, 1, 2, 3}, kind = {1, 1, 1, 1};
        const CameraModel m = mesh_test::still_camera();
        const double scale = camera_depth_scale(m.params, prev.data(), 4, cur.data(), 4, match.data(), kind.data());
        if (taken)
            EXPECT_NEAR(scale, 1.06, 1e-6);  // rank 6 of the ratios 1.00 .. 1.11
        else
            EXPECT_EQ(scale, 0);
        const std::vector<int32_t> seeded = {0, 0, 0, 0};
        EXPECT_EQ(camera_depth_scale(m.params, prev.data(), 4, cur.data(), 4, match.data(), seeded.data()), 0);
    }
}

// A model with every parameter at work.
CameraModel leaning_camera() {
    CameraModel m{};
    const double p[11] = {300, 12, 150, 4, -8, 250, 118, -3, 0.05, -0.04, 0.02};
    std::memcpy(m.params, p, sizeof p);
    m.inliers = 50;
    m.scale = 1.25;
    m.translation[1] = 60;
    return m;
}

TEST(CameraInverse, ForwardThenInverseReturnsThePoint) {
    const CameraModel forward = leaning_camera();
    CameraModel inverse{};
    ASSERT_TRUE(camera_invert(&forward, &inverse));
    EXPECT_EQ(inverse.inliers, 50);
    EXPECT_EQ(inverse.translation[1], 60);
    for (auto [x, y, z] : {std::tuple{10.0f, 20.0f, 100.0f}, {300.0f, 220.0f, 4000.0f}, {160.0f, 120.0f, 256.0f}}) {
        double X, Y, W;
        ASSERT_TRUE(camera_project_vertex(&forward, x, y, z, &X, &Y, &W));
        const double px = X / W, py = Y / W, pz = W * z;  // W carries the scale
        double X2, Y2, W2;
        ASSERT_TRUE(camera_project_vertex(&inverse, float(px), float(py), float(pz), &X2, &Y2, &W2));
        // The float rounding of the previous point is all that separates them.
        EXPECT_NEAR(X2 / W2, x, 1e-3);
        EXPECT_NEAR(Y2 / W2, y, 1e-3);
        EXPECT_NEAR(W2 * pz, z, 1e-3 * z);
    }
    // In double precision the round trip is exact to 1e-6.
    double px, py;
    through(forward, 40, 50, 300, &px, &py);
    double u, v, w;
    const double* p = forward.params;
    u = (40 - 160.0) / 320, v = (50 - 120.0) / 240, w = 256.0 / 300;
    const double W = p[8] * u + p[9] * v + 1 + p[10] * w, pz = forward.scale * W * 300;
    double qx, qy;
    through(inverse, px, py, pz, &qx, &qy);
    EXPECT_NEAR(qx, 40, 1e-6);
    EXPECT_NEAR(qy, 50, 1e-6);
    const double* q = inverse.params;
    const double u2 = (px - 160) / 320, v2 = (py - 120) / 240, w2 = 256 / pz;
    EXPECT_NEAR(inverse.scale * (q[8] * u2 + q[9] * v2 + 1 + q[10] * w2) * pz, 300, 1e-6);
}

TEST(CameraInverse, RefusesWhatCannotBeInverted) {
    CameraModel m = leaning_camera(), out{};
    m.scale = 0;
    EXPECT_FALSE(camera_invert(&m, &out));
    m = leaning_camera();
    m.params[1] = 0;
    m.params[5] = 0;
    m.params[9] = 0;
    m.params[4] = 0;
    m.params[6] = 120;  // no v dependence left: singular
    EXPECT_FALSE(camera_invert(&m, &out));
    m = leaning_camera();
    m.params[0] = NAN;
    EXPECT_FALSE(camera_invert(&m, &out));
}

TEST(CameraProjection, FacesNeedDepthAndARoomyDenominator) {
    const CameraModel m = mesh_test::still_camera();
    MeshFace f = deep_tri(3, 1);
    double x[3], y[3];
    ASSERT_TRUE(camera_project_face(&m, &f, x, y));
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(x[j], f.x[j], 1e-9);
        EXPECT_NEAR(y[j], f.y[j], 1e-9);
    }
    f.depth[2] = 65535;
    EXPECT_FALSE(camera_project_face(&m, &f, x, y));
    CameraModel steep = m;
    steep.params[10] = 3;  // W = 1 + 3 * 256 / z reaches 4 at z = 256
    MeshFace g = deep_tri(3, 1);
    for (float& z : g.depth) z = 256;
    EXPECT_FALSE(camera_project_face(&steep, &g, x, y));
    double X, Y, W;
    EXPECT_FALSE(camera_project_vertex(&m, 10, 10, 0, &X, &Y, &W));  // w = 256 / 0
    ASSERT_TRUE(camera_project_vertex(&m, 10, 10, 5, &X, &Y, &W));
    EXPECT_DOUBLE_EQ(X, 10);
}

}  // namespace
