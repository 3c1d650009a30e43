// Sprite quads matched through the camera, and the camera-guided face lookups.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mesh_fixture.h"
#include "renderer_gl/interp/mesh/cell_index.h"
#include "renderer_gl/interp/mesh/face_match.h"
#include "renderer_gl/interp/mesh/sprite_match.h"

namespace {

using mesh_test::tri;

// An upright sprite quad of half-size h about (cx, cy) at one depth, as two faces.
void sprite(std::vector<MeshFace>* faces, float cx, float cy, float h, float depth, uint64_t key, int32_t id) {
    const float px[4] = {cx - h, cx + h, cx - h, cx + h}, py[4] = {cy - h, cy - h, cy + h, cy + h};
    const int corners[2][3] = {{0, 1, 2}, {1, 2, 3}};
    for (const auto& c : corners) {
        MeshFace f = tri(0, 0, key, 1, depth);
        for (int j = 0; j < 3; ++j) {
            f.x[j] = px[c[j]];
            f.y[j] = py[c[j]];
        }
        f.sprite_id = id;
        faces->push_back(f);
    }
}

struct SpriteRun {
    std::vector<MeshFace> prev, cur, out;
    std::vector<int32_t> match, kind, owner;
    void run() {
        out = cur;
        owner.assign(prev.size(), -1);
        for (size_t k = 0; k < cur.size(); ++k)
            if (match[k] >= 0) owner[size_t(match[k])] = int32_t(k);
        const CameraModel camera = mesh_test::still_camera();
        mesh_match_sprites(prev.data(), int32_t(prev.size()), cur.data(), int32_t(cur.size()), &camera, match.data(),
                           kind.data(), owner.data(), out.data());
    }
};

TEST(MeshSprites, AQuadWhosePictureChangesIsRescaled) {
    // Farther away now, so smaller: its previous shape is the current one scaled by the
    // depth ratio about the previous centre.
    SpriteRun s;
    s.prev.push_back(tri(200, 200, 3));
    sprite(&s.prev, 110, 110, 10, 200, 50, MESH_SPRITE_RESCALE | 7);
    s.cur.push_back(tri(200, 200, 3));
    sprite(&s.cur, 111, 110, 10 * 200.0f / 220, 220, 51, MESH_SPRITE_RESCALE | 7);
    s.match = {1, -1, -1};  // the plain face took the quad's first face by some earlier match
    s.kind = {1, 0, 0};
    s.run();
    EXPECT_EQ(s.match, (std::vector<int32_t>{-1, 1, 2}));
    EXPECT_EQ(s.kind, (std::vector<int32_t>{0, 4, 4}));
    EXPECT_EQ(s.owner, (std::vector<int32_t>{-1, 1, 2}));
    for (int f = 1; f <= 2; ++f)
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(s.out[size_t(f)].x[j], s.prev[size_t(f)].x[j], 1e-4) << f << j;
            EXPECT_NEAR(s.out[size_t(f)].y[j], s.prev[size_t(f)].y[j], 1e-4) << f << j;
        }
}

TEST(MeshSprites, KeptPicturesAndOtherIdentities) {
    struct Case {
        uint64_t cur_key;
        int32_t cur_id;
        float cur_depth;
        int32_t kind;
    } cases[] = {
        {50, 7, 220, 2},                          // same picture: matched, not rescaled
        {51, 7, 220, 2},                          // another picture without the rescale bit
        {50, 8, 220, 0},                          // another identity
        {50, MESH_SPRITE_RESCALE | 7, 300, 0},    // depth ratio below 0.75
        {50, 7, 200, 2},
    };
    for (const Case& c : cases) {
        SpriteRun s;
        sprite(&s.prev, 110, 110, 10, 200, 50, 7);
        sprite(&s.cur, 112, 110, 10, c.cur_depth, c.cur_key, c.cur_id);
        s.match = {-1, -1};
        s.kind = {0, 0};
        s.run();
        EXPECT_EQ(s.kind, std::vector<int32_t>(2, c.kind)) << c.cur_key << " " << c.cur_id;
        EXPECT_EQ(std::memcmp(s.out.data(), s.cur.data(), 2 * sizeof(MeshFace)), 0);
    }
}

TEST(MeshSprites, TheNearestCandidateWinsAndStrongMatchesStay) {
    SpriteRun s;
    sprite(&s.prev, 100, 100, 10, 200, 50, 7);
    sprite(&s.prev, 104, 100, 10, 200, 50, 7);
    sprite(&s.cur, 103, 100, 10, 200, 50, 7);
    s.match = {-1, -1};
    s.kind = {0, 0};
    s.run();
    EXPECT_EQ(s.match, (std::vector<int32_t>{2, 3}));
    // A previous quad owned by a stronger match is not taken away.
    SpriteRun t;
    sprite(&t.prev, 104, 100, 10, 200, 50, 7);
    sprite(&t.cur, 103, 100, 10, 200, 50, 7);
    t.cur.push_back(tri(200, 200, 1));
    t.match = {-1, -1, 0};
    t.kind = {0, 0, 3};
    t.run();
    EXPECT_EQ(t.match, (std::vector<int32_t>{-1, -1, 0}));
}

// Previous faces in a row, two of them with one key at one place.
std::vector<MeshFace> row() {
    std::vector<MeshFace> faces;
    for (int i = 0; i < 40; ++i) faces.push_back(tri(float(5 + 7 * i), float(10 + 5 * (i % 7)), uint64_t(i % 5)));
    faces[33] = faces[12];
    return faces;
}

TEST(MeshCellIndex, FindsTheLowestFaceWhereTheCameraPutsIt) {
    const std::vector<MeshFace> faces = row();
    CameraModel pan = mesh_test::still_camera();
    pan.params[2] -= 0.5;  // half a pixel: still within reach
    FaceCellIndex index{};
    struct Case {
        MeshFace query;
        int32_t found;
    } cases[] = {
        {faces[7], 7}, {faces[12], 12}, {faces[33], 12}, {tri(7, 7, 99), -1},
        {tri(faces[20].x[0] + 0.2f, faces[20].y[0], faces[20].key), 20},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mesh_cell_index_find(&index, faces.data(), 40, &pan, &c.query), c.found);
        EXPECT_EQ(mesh_find_face_linear(&pan, faces.data(), 40, &c.query), c.found);
    }
    CameraModel far = pan;
    far.params[2] -= 1.0;  // 1.5 pixels away now
    EXPECT_EQ(mesh_cell_index_find(&index, faces.data(), 40, &far, &faces[7]), -1);
    MeshFace no_depth = faces[7];
    no_depth.depth[0] = 0;
    EXPECT_EQ(mesh_cell_index_find(&index, faces.data(), 40, &pan, &no_depth), -1);
    mesh_cell_index_free(&index);
}

TEST(MeshCellIndex, AFailedBuildFallsBackToTheScan) {
    const std::vector<MeshFace> faces = row();
    const CameraModel still = mesh_test::still_camera();
    FaceCellIndex index{};
    {
        mesh_test::RefuseAlloc refuse(1);
        EXPECT_EQ(mesh_cell_index_find(&index, faces.data(), 40, &still, &faces[33]), 12);
        EXPECT_EQ(index.failed, 1);
        // Failed once, it is not tried again within the solve.
        EXPECT_EQ(mesh_cell_index_find(&index, faces.data(), 40, &still, &faces[8]), 8);
        EXPECT_EQ(refuse.made, 1);
    }
    mesh_cell_index_free(&index);
}

}  // namespace
