// Draws recorded into a wide target's recording by the GL renderer: the limits that
// abandon it, lines without faces, draws outside its band, the VRAM snapshots its
// textured draws take, and the mesh two frames of a moving quad publish.
#include <epoxy/gl.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "gl_wide_scene.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_neighbours.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/interp/interp_frame.h"
#include "renderer_gl/interp/interp_mesh.h"
#include "renderer_gl/interp/interp_records.h"
#include "renderer_gl/present/gl_wide.h"

namespace gl_test {
namespace {

// Rows 0..239 of the wide target of display start 0 are the recorded band. The GPU sets
// the wide width as the draw area changes (emptying the targets): before the frames.
void frame_area() { gp0({0xE3000000u, 0xE4000000u | 239u << 10 | 319u, 0xE5000000u}); }

// Switches interpolation on by writing interp_state directly, and offers the steps of a recorded
// frame. The order matters: draw area, wide width, target, clear, then draws, then the end of the
// target. The recording is found by the cleared rows, so begin_frame asks for the same 0 and 240
// that it has just filled.
class InterpRecordDraw : public GlWideScene {
  protected:
    void SetUp() override {
        GlWideScene::SetUp();
        interp_state.enabled = 1;
        interp_state.mode = 2;
        interp_state.suspended = 0;
    }
    void TearDown() override {
        interp_state.enabled = 0;
        interp_state.mode = 0;
        interp_state.diagnostics = 0;
        // The recordings and the wide width are global and would otherwise reach the next test, so
        // they go before the base class takes down its scene.
        interp_records_free(true);
        gl_direct_ops.set_wide_width(0, 0);
        GlWideScene::TearDown();
    }
    // A frame of the wide target begun and its band cleared (the draw area set before):
    // the recording it begins.
    static DrawRecording* begin_frame(const RendererOps* ops) {
        ops->set_wide_width(kWide, kMargin);
        ops->begin_wide_target(0);
        ops->wide_fill_rows(0, 0, 240, 0x0842);
        return interp_record_find(gl_wide_target_get(0), 0, 240);
    }
    // `count` vertices of one layout (30 floats textured, 10 untextured), corners of
    // small triangles inside the band.
    static std::vector<float> vertices(int count, bool textured) {
        const int n = textured ? RECORD_VERTEX_FLOATS : 10;
        std::vector<float> v((size_t)count * n, 0.0f);
        // Only x and y are set and the rest stays 0. Corners repeat in threes as (10, 10), (18,
        // 10) and (26, 18), so a count that is not a multiple of three just stops partway through
        // a triangle.
        for (int i = 0; i < count; ++i) {
            v[(size_t)i * n + 0] = float(10 + (i % 3) * 8);
            v[(size_t)i * n + 1] = float(10 + (i % 3 == 2) * 8);
        }
        return v;
    }
    // `steps` in a frame begun on the wide target, given the recording the frame began.
    static void in_frame(const std::function<void(const RendererOps*, DrawRecording*)>& steps) {
        const RendererOps* ops = gl_renderer_get_ops();
        run_on(ops, [&] {
            frame_area();
            DrawRecording* r = begin_frame(ops);
            ASSERT_NE(r, nullptr);
            steps(ops, r);
            ops->end_wide_target();
        });
    }
    // Hands vertices straight to the recorder without a GP0 command, which lets a test choose the
    // exact count. The modes are GL's numbers: 4 for triangles, 1 for lines.
    static void draw(int count, int mode = 4, bool textured = false) {
        const std::vector<float> v = vertices(count, textured);
        interp_frame_record_draw(v.data(), nullptr, nullptr, count, textured, mode, -1, 0, 0, nullptr, 0, 0);
    }
};

TEST_F(InterpRecordDraw, LimitsOfDrawsAndVerticesAbandonWithReasonTwo) {
    struct Case {
        const char* what;
        std::vector<int> draws;  // vertices per draw, in order
        int reason, recorded;
    };
    // Each limit is tried at its last accepted value and one past it. Six draws of 8190 make 49140
    // vertices, so 12 more reach 49152 exactly and 13 go over. The 2048 small draws hold only 6144
    // vertices, so there the draw count alone decides.
    const std::vector<Case> cases = {
        {"the 2048th draw records", std::vector<int>(2048, 3), 0, 2048},
        {"the 2049th abandons", std::vector<int>(2049, 3), RECORD_LIMIT, 2048},
        {"a draw of 8190 vertices records", {8190}, 0, 1},
        {"a draw of 8191 vertices abandons", {8191}, RECORD_LIMIT, 0},
        {"49152 vertices record", {8190, 8190, 8190, 8190, 8190, 8190, 12}, 0, 7},
        {"the 49153rd abandons", {8190, 8190, 8190, 8190, 8190, 8190, 13}, RECORD_LIMIT, 6},
    };
    for (const Case& c : cases) {
        in_frame([&](const RendererOps*, DrawRecording* r) {
            for (int n : c.draws) draw(n);
            EXPECT_EQ(r->abandon_reason, c.reason) << c.what;
            // The draw that goes over is not counted, but those before it stay in the count: the
            // last case stops at 6.
            EXPECT_EQ(r->draw_count, c.recorded) << c.what;
        });
    }
}

TEST_F(InterpRecordDraw, LinesRecordVerticesButNoFaces) {
    in_frame([](const RendererOps*, DrawRecording* r) {
        draw(2, 1);
        draw(3, 4);
        EXPECT_EQ(r->abandon_reason, 0);
        EXPECT_EQ(r->vertex_count, 5);
        EXPECT_EQ(r->face_count, 1) << "only the triangle";
        EXPECT_EQ(r->draws[0].mode, 1);
        // The line added no face, so the triangle's faces start at 0 although its vertices start
        // at 2.
        EXPECT_EQ(r->draws[1].first_face, 0);
        // Placed on the wide target: VRAM column 10 lands past the margin.
        EXPECT_FLOAT_EQ(r->vertices[0], float(10 + kMargin));
    });
}

TEST_F(InterpRecordDraw, ADrawOutsideTheBandAbandonsTheOverlappingRecording) {
    in_frame([](const RendererOps* ops, DrawRecording* r) {
        // A second clear in the same frame begins the recording again with a shorter band. The
        // triangle's corners lie at rows 10 to 18, within that band, but the draw area from
        // frame_area still reaches row 239; the draw is refused all the same.
        ops->wide_fill_rows(0, 0, 120, 0x0842);  // a recording of rows 0..119 only
        DrawRecording* top = interp_record_find(gl_wide_target_get(0), 0, 120);
        ASSERT_EQ(top, r) << "the same entry begins again";
        draw(3);
        EXPECT_EQ(r->abandon_reason, RECORD_OUTSIDE_BAND);
        EXPECT_EQ(r->draw_count, 0);
    });
}

TEST_F(InterpRecordDraw, AMaskCheckingDrawAbandonsWithReasonOne) {
    in_frame([](const RendererOps*, DrawRecording* r) {
        // Bit 1 of the E6h command makes the GPU test the mask bit of the pixels it draws over. It
        // is cleared again below because the setting outlasts the draw.
        gp0({0xE6000002u});
        draw(3);
        EXPECT_EQ(r->abandon_reason, RECORD_MASK_CHECKED);
        gp0({0xE6000000u});
    });
}

// A raw textured triangle with precise corners, depth 100 and the given vertex tags.
void tagged_triangle(const RendererOps* ops, uint32_t page, const uint64_t* tags) {
    {
        TestMetadata from_test;
        slot(ops->set_prim_class, 1);
        // Precise corners are 16.16 fixed point, so 40 << 16 is pixel 40, and they name the same
        // three points as the integer corners of the command below. The metadata has to be in
        // place before that command draws.
        slot(ops->set_precise_xy, 1, 40 << 16, 40 << 16, 100 << 16, 40 << 16, 40 << 16, 100 << 16);
        slot(ops->set_vertex_depths, 1, 100.0f, 100.0f, 100.0f);
        slot(ops->set_vertex_tags, tags[0], tags[1], tags[2]);
    }
    gp0({0x25000000u, xy(40, 40), 0, xy(100, 40), page << 16 | 0x003Fu, xy(40, 100), 0x3F00u});
}

TEST_F(InterpRecordDraw, VertexTagsGiveFacesModelCoordinatesSpritesAndScreenFaces) {
    // A corner's model x, y, z in the tag's low 48 bits.
    const auto model = [](uint64_t x, uint64_t y, uint64_t z) { return x | y << 16 | z << 32; };
    struct Case {
        const char* what;
        uint64_t tags[3];
        int valid, has_model, sprite_id;
    };
    // A face has model coordinates only if all three corners do: one zero tag, or one with bit 59,
    // drops them yet leaves the face valid. Bit 62 marks a sprite, whose low bits give the id,
    // with 1 standing in when the tag names none. Bit 61 alone leaves a valid face with neither,
    // and bit 60 alone makes it invalid.
    const Case cases[] = {
        {"model coordinates", {model(1, 2, 3), model(4, 5, 6), model(7, 8, 0xFFFF)}, 1, 1, 0},
        {"a corner without", {model(1, 2, 3), 0, model(7, 8, 9)}, 1, 0, 0},
        {"bit 59 keeps them out", {model(1, 2, 3), model(4, 5, 6) | 1ull << 59, model(7, 8, 9)}, 1, 0, 0},
        {"an anonymous sprite", {0x4000000000000000ull, 0x4000000000000000ull, 0x4000000000000000ull}, 1, 0, 1},
        {"a sprite with its id", {0x4100000000001234ull, 0x4100000000001234ull, 0x4100000000001234ull}, 1, 0, 0x1234},
        {"a screen-only face", {0x2000000000000000ull, 0x2000000000000000ull, 0x2000000000000000ull}, 1, 0, 0},
        {"a face kept out", {0x1000000000000000ull, 0x1000000000000000ull, 0x1000000000000000ull}, 0, 0, 0},
    };
    const RendererOps* ops = test_metadata_ops(gl_renderer_get_ops());
    for (const Case& c : cases) {
        run_on(ops, [&] {
            frame_area();
            const uint32_t page = begin_grey_wide_frame(ops, kWide, kMargin);
            DrawRecording* r = interp_record_find(gl_wide_target_get(0), 0, 240);
            ASSERT_NE(r, nullptr) << c.what;
            tagged_triangle(ops, page, c.tags);
            ops->end_wide_target();
            ASSERT_EQ(r->face_count, 1) << c.what;
            const MeshFace& f = r->faces[0];
            EXPECT_EQ(f.valid, c.valid) << c.what;
            EXPECT_EQ(f.has_model, c.has_model) << c.what;
            EXPECT_EQ(f.sprite_id, c.sprite_id) << c.what;
            if (c.has_model) {
                // The model array holds x, y, z corner after corner, so index 3 is the second
                // corner's x and index 8 the third's z. The fields are signed 16-bit values:
                // 0xFFFF comes back as -1.
                EXPECT_EQ(f.model[3], 4) << c.what;
                EXPECT_EQ(f.model[8], -1) << c.what;
            }
        });
    }
}

// Compares two results of the same draw: the corners kept in the recording and the pixels that
// reached the wide target. A turn applied to one and not the other would shift the edges apart.
TEST_F(InterpRecordDraw, RecordedCornersLieWhereTheMirrorDrewThem) {
    struct Case {
        const char* what;
        double sin;
        bool full_yaw;
    };
    const Case cases[] = {{"straight", 0.0, false}, {"turned", 0.05, false}, {"turned with full yaw", 0.05, true}};
    const RendererOps* ops = test_metadata_ops(gl_renderer_get_ops());
    for (const Case& c : cases) {
        gl_renderer_set_full_yaw(c.full_yaw);
        Picture p;
        DrawRecording* r = nullptr;
        run_on(ops, [&] {
            frame_area();
            const uint32_t page = begin_grey_wide_frame(ops, kWide, kMargin);
            r = interp_record_find(gl_wide_target_get(0), 0, 240);
            ASSERT_NE(r, nullptr) << c.what;
            slot(ops->set_view_tilt, asin(c.sin), 2.0 * M_PI, 160.0, 120.0, 40.0, 40.0);
            precise_rect(ops, page, 100, 60, 140, 140, 100.0f, 100.0f);
            // The tilt is put back to zero once the rectangle is drawn, so it applies to nothing
            // after it.
            slot(ops->set_view_tilt, 0.0, 0.0, 160.0, 120.0, 160.0, 160.0);
            ops->end_wide_target();
            p.px.resize((size_t)kWide * kScale * 512 * kScale);
            // The buffer is first made large enough for the whole target, then cut to the count
            // the dump returns.
            p.px.resize((size_t)ops->wide_dump_full(p.px.data(), (int)p.px.size(), &p.w, &p.h, 0));
        });
        ASSERT_EQ(r->face_count, 2) << c.what;
        const MeshFace& f = r->faces[0];  // corners (100, 60), (140, 60), (100, 140)
        // Tells the rectangle from the cleared band by one colour byte. The clear colour 0x0842
        // has 2 of 31 in each channel, about 16 of 255, well under the threshold of 64.
        const auto grey = [&](int tx, int ty) { return (p.target(tx, ty) >> 8 & 255) > 64; };
        // The first grey target pixel along row 100, and down the column just inside the
        // top left corner (a full yaw slants the top edge).
        int left = 0, top = 0;
        while (left < p.w && !grey(left, 100 * kScale)) ++left;
        // Recorded corners are in unscaled target columns, so kScale turns them into pixels. Two
        // pixels further right keeps the downward scan off the left edge, where rounding could
        // miss the rectangle.
        const int column = int(f.x[0] * kScale) + 2;
        while (top < p.h && !grey(column, top)) ++top;
        EXPECT_NEAR(f.x[0] * kScale, left, 1.0) << c.what;
        EXPECT_NEAR(f.y[0] * kScale, top, 1.0) << c.what;
        if (c.sin == 0.0) {
            EXPECT_FLOAT_EQ(f.x[0], float(100 + kMargin)) << c.what;
        } else {
            // An untilted corner sits at exactly 100 + kMargin. Asking for more than two columns
            // beyond that shows that the tilt took effect, as a turn ignored by both recording and
            // picture would still pass the edge checks.
            EXPECT_GT(f.x[0], float(100 + kMargin + 2)) << c.what << ": the turn moves it";
        }
    }
    gl_renderer_set_full_yaw(0);
}

// The R16UI texel of a snapshot at (x, y).
uint16_t snapshot_texel(GLuint texture, int x, int y) {
    // glGetTexImage returns a whole level, so all of VRAM is read to pick one texel. The pack
    // alignment of 1 keeps rows free of padding, which the index y * GL_VRAM_W + x relies on.
    std::vector<uint16_t> texels((size_t)GL_VRAM_W * GL_VRAM_H);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED_INTEGER, GL_UNSIGNED_SHORT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texels[(size_t)y * GL_VRAM_W + x];
}

TEST_F(InterpRecordDraw, SnapshotsFollowVramWritesAndCopyOnlyWhatChanged) {
    const RendererOps* ops = gl_renderer_get_ops();
    run_on(ops, [&] {
        upload(640, 0, 4, 4, std::vector<uint16_t>(16, 0x1111));
        upload(700, 100, 4, 4, std::vector<uint16_t>(16, 0x2222));
        // Uploads are queued, and flushing them puts the new texels into the VRAM texture before a
        // draw takes its snapshot.
        gl_upload_pending_rects();
        frame_area();
        DrawRecording* r = begin_frame(ops);
        ASSERT_NE(r, nullptr);
        draw(3, 4, true);
        draw(3, 4, true);
        // Snapshots are taken by textured draws, not by writes. Two draws with no write between
        // share index 0; the write of 0x3333 makes the third take index 1, while texture 0 keeps
        // 0x1111 for the draws that used it.
        EXPECT_EQ(r->draws[0].snapshot, 0);
        EXPECT_EQ(r->draws[1].snapshot, 0) << "no VRAM write between: the same snapshot";
        EXPECT_EQ(r->draws[0].textured, 1);
        upload(640, 0, 4, 4, std::vector<uint16_t>(16, 0x3333));
        gl_upload_pending_rects();
        draw(3, 4, true);
        EXPECT_EQ(r->draws[2].snapshot, 1);
        EXPECT_EQ(r->snapshots.used, 2);
        const GLuint first = r->snapshots.texture[0];
        EXPECT_EQ(snapshot_texel(first, 640, 0), 0x1111);
        EXPECT_EQ(snapshot_texel(r->snapshots.texture[1], 640, 0), 0x3333);
        ops->end_wide_target();

        // The next frame brings texture 0 up to date with the one rectangle written since
        // (the other area keeps what the texture held, so a whole copy would show).
        glBindTexture(GL_TEXTURE_2D, first);
        // The marker goes into the snapshot texture only, while VRAM still holds 0x2222 at that
        // place. A full copy would overwrite it, so finding 0x7777 afterwards proves that the
        // refresh was partial.
        const uint16_t marker = 0x7777;
        glTexSubImage2D(GL_TEXTURE_2D, 0, 700, 100, 1, 1, GL_RED_INTEGER, GL_UNSIGNED_SHORT, &marker);
        glBindTexture(GL_TEXTURE_2D, 0);
        r = begin_frame(ops);
        ASSERT_NE(r, nullptr);
        // A new frame starts with no snapshot in use but keeps the GL textures, and the next
        // textured draw refreshes the first of them.
        EXPECT_EQ(r->snapshots.used, 0);
        draw(3, 4, true);
        ASSERT_EQ(r->snapshots.texture[0], first) << "the texture is kept";
        EXPECT_EQ(snapshot_texel(first, 640, 0), 0x3333);
        EXPECT_EQ(snapshot_texel(first, 700, 100), 0x7777) << "only the written rectangle was copied";
        ops->end_wide_target();
    });
}

TEST_F(InterpRecordDraw, QuietFramesFreeTheTexturesPastSixteen) {
    in_frame([](const RendererOps*, DrawRecording* r) {
        for (int i = 0; i < 20; ++i) {
            // A noted write before each draw, even of a single texel, makes the previous snapshot
            // stale, so 20 draws take 20 textures.
            interp_frame_note_vram_write(0, 0, 1, 1);
            draw(3, 4, true);
        }
        EXPECT_EQ(r->snapshots.used, 20);
        ASSERT_NE(r->snapshots.texture[19], 0u);
        interp_record_snapshots_restart(r);  // the busy frame ends
        // The first restart closes the frame that used 20 textures, and this loop adds one quiet
        // frame fewer than the limit. The restart after it reaches the limit and frees indices 16
        // to 19, while 0 to 15 stay.
        for (int frame = 1; frame < RECORD_QUIET_FRAMES; ++frame) interp_record_snapshots_restart(r);
        EXPECT_NE(r->snapshots.texture[19], 0u) << "599 quiet frames keep them";
        interp_record_snapshots_restart(r);
        EXPECT_EQ(r->snapshots.texture[19], 0u);
        EXPECT_EQ(r->snapshots.texture[16], 0u);
        EXPECT_NE(r->snapshots.texture[15], 0u);
    });
}

TEST_F(InterpRecordDraw, AFallbackWithDiagnosticsPrintsItsLine) {
    in_frame([](const RendererOps*, DrawRecording* r) {
        // 8191 vertices go over the limit of one draw, so the recording is abandoned with nothing
        // in it. That gives the line below its reason=2 and commands=0.
        draw(8191);
        setenv("PSX_GL_INTERP_DIAG", "1", 1);
        // The switch is copied into interp_state.diagnostics here, so the variable can be unset at
        // once; TearDown clears the copy.
        interp_frame_configure(1, 2, 120.0, 60.0);  // where the switch is read
        unsetenv("PSX_GL_INTERP_DIAG");
        ASSERT_EQ(interp_state.diagnostics, 1);
        const unsigned target = gl_wide_target_get(0);
        interp_mesh_build_inline(target, 0, kWide, 240);
        EXPECT_EQ(interp_records.current_mesh, nullptr) << "an abandoned recording is not taken";
        testing::internal::CaptureStderr();
        // The build leaves no current mesh, so publishing takes the fallback path: it prints the
        // line, counts one fallback capture and leaves the recording inactive.
        interp_mesh_publish(target, 0, 240);
        const std::string line = testing::internal::GetCapturedStderr();
        EXPECT_EQ(line,
                  "morvelant: GL geometry fallback: builder=1 active=1 reason=2 commands=0 clear=0+240 "
                  "display=0+240\n");
        EXPECT_EQ(interp_records.fallback_captures, 1u);
        EXPECT_EQ(r->active, 0);
    });
}

TEST_F(InterpRecordDraw, AStillMeshMovesWhenItsAnimationStepsOnByOneToEight) {
    struct Case {
        const char* what;
        int step, moving;
    };
    // Steps of 1 to 8 count as motion. A step of 0 is a still picture, and 9 is too far to be
    // taken as the same animation moving on.
    const Case cases[] = {{"no step", 0, 0}, {"one", 1, 1}, {"eight", 8, 1}, {"nine", 9, 0}};
    // One precise textured triangle whose material words name animation 1 at `tick`.
    const auto still_triangle = [](int tick) {
        std::vector<float> v = vertices(3, true);
        for (int i = 0; i < 3; ++i) {
            float* c = &v[(size_t)i * RECORD_VERTEX_FLOATS];
            // Floats 20 and 21 repeat the position. It is the same in both frames, so only the
            // tick in float 29 can make the triangle count as moving.
            c[19] = 1.0f, c[20] = c[0], c[21] = c[1], c[23] = 100.0f;
            c[2] = float(i * 16), c[3] = float(i * 8);
            c[28] = 5.0f, c[29] = float(tick);
        }
        interp_frame_record_draw(v.data(), nullptr, nullptr, 3, 1, 4, -1, 0, 0, nullptr, 0, 0);
    };
    const RendererOps* ops = gl_renderer_get_ops();
    for (const Case& c : cases) {
        // Drops the meshes of the case before, so the first of the two frames here has no
        // predecessor and the second is compared with that one alone.
        interp_records_free(true);
        run_on(ops, [&] {
            frame_area();
            for (int tick : {100, 100 + c.step}) {
                DrawRecording* r = begin_frame(ops);
                ASSERT_NE(r, nullptr) << c.what;
                still_triangle(tick);
                ops->end_wide_target();
                // The key holds the animation number above the low 16 bits and the tick in them:
                // animation 1 at tick 100 is 65636, and one step on is 65637.
                EXPECT_EQ(r->animation_key, 1 * 65536 + tick) << c.what;
                const unsigned target = gl_wide_target_get(0);
                interp_mesh_build_inline(target, 0, kWide, 240);
                interp_mesh_publish(target, 0, 240);
            }
        });
        EXPECT_EQ(interp_records.newest_mesh.had_previous, 1) << c.what;
        EXPECT_EQ(interp_records.newest_mesh.moving_triangles, c.moving) << c.what;
    }
}

TEST_F(InterpRecordDraw, AQuadMovingEightPixelsPublishesAMovingMesh) {
    const RendererOps* ops = test_metadata_ops(gl_renderer_get_ops());
    run_on(ops, [&] {
        // The GPU sets the wide width as the draw area changes: once, before the frames.
        frame_area();
        for (int frame = 0; frame < 3; ++frame) {
            // The left edge is at 60, 68 and 76 in the three frames, a steady 8 pixels a frame.
            const int x = 60 + 8 * frame;
            const uint32_t page = begin_grey_wide_frame(ops, kWide, kMargin);
            DrawRecording* r = interp_record_find(gl_wide_target_get(0), 0, 240);
            ASSERT_NE(r, nullptr) << frame;
            precise_rect(ops, page, x, 60, x + 40, 100, 100.0f, 100.0f);
            ops->end_wide_target();
            EXPECT_EQ(r->abandon_reason, 0) << frame;
            EXPECT_EQ(r->face_count, 2) << frame;
            const unsigned target = gl_wide_target_get(0);
            interp_mesh_build_inline(target, 0, kWide, 240);
            // The build makes the finished recording the current mesh, and publishing then turns
            // it into newest_mesh, so the checks below come after both calls.
            ASSERT_EQ(interp_records.current_mesh, r) << frame;
            interp_mesh_publish(target, 0, 240);
            const DrawRecording& newest = interp_records.newest_mesh;
            EXPECT_EQ(newest.active, 1) << frame;
            // The first frame has nothing to be compared with. From the second on, both triangles
            // of the quad find their earlier selves, and the first recorded corner was 8 columns
            // further left.
            EXPECT_EQ(newest.had_previous, frame > 0 ? 1 : 0) << frame;
            if (frame > 0) {
                EXPECT_EQ(newest.seeded_faces, 2) << frame;
                EXPECT_EQ(newest.moving_triangles, 2) << frame;
                EXPECT_FLOAT_EQ(newest.previous_faces[0].x[0], newest.faces[0].x[0] - 8.0f) << frame;
            }
        }
        // Three published frames count as three scenes, and the moving flag still stands after the
        // last.
        EXPECT_EQ(interp_records.scenes, 3u);
        EXPECT_EQ(interp_records.mesh_moving, 1);
    });
}

}  // namespace
}  // namespace gl_test
