// The geometry method through submit on the renderer's own context: frames of a
// textured quad moving 8 pixels a frame drawn into a wide target and submitted publish a
// moving mesh.
#include <cstring>
#include <string>

#include "gl_fixture.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/interp/interp_frame.h"
#include "renderer_gl/interp/interp_records.h"
#include "renderer_gl/interp/interp_slots.h"
#include "renderer_gl/present/gl_wide.h"

namespace gl_test {
namespace {

constexpr int kWide = 428, kMargin = 54;
constexpr uint64_t kFreq = 1000000;
uint64_t fake_now = 0;
uint64_t now_fn() { return fake_now; }
uint64_t freq_fn() { return kFreq; }

// What a run of frames left published.
struct Outcome {
    uint64_t scenes = 0, fallbacks = 0;
    int moving = 0, seeded = 0, mesh_moving = 0;
    MeshSolveStats stats{};
    int taken = 0;  // submits the presenter took
};

class InterpMeshFlow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(presenter_on(320, 240, 2));
        gl_renderer_set_geometry_correction(1);
        fake_now = 1000 * kFreq;
        interp_state.retry_after = 0;
        interp_set_clock(now_fn, freq_fn);
        interp_frame_configure(1, 2, 120.0, 60.0);
    }
    void TearDown() override {
        interp_frame_configure(0, 0, 0.0, 60.0);
        interp_set_clock(nullptr, nullptr);
        interp_slots_release(1);
        interp_records_free(true);
        gl_direct_ops.set_wide_width(0, 0);
        gl_renderer_set_geometry_correction(0);
    }
    // Four frames, each quad 8 pixels right of the last, each submitted as the wide
    // target's capture.
    static Outcome frames() {
        Outcome o;
        const RendererOps* ops = test_metadata_ops(gl_renderer_get_ops());
        run_on(ops, [&] {
            // The GPU sets the wide width as the draw area changes: once, before the frames.
            gp0({0xE3000000u, 0xE4000000u | 239u << 10 | 319u, 0xE5000000u});
            for (int frame = 0; frame < 4; ++frame) {
                const uint32_t page = begin_grey_wide_frame(ops, kWide, kMargin);
                precise_rect(ops, page, 60 + 8 * frame, 60, 100 + 8 * frame, 100, 100.0f, 100.0f);
                ops->end_wide_target();
                fake_now += kFreq / 60;
                o.taken += interp_frame_submit(gl_wide_target_get(0), 0, 0, kWide, 240, 0, 0, 1, -1) != 0;
            }
            interp_frame_wait_idle();
        });
        const InterpRecords& m = interp_records;
        o.scenes = m.scenes, o.fallbacks = m.fallback_captures, o.mesh_moving = m.mesh_moving;
        o.moving = m.newest_mesh.moving_triangles, o.seeded = m.newest_mesh.seeded_faces;
        o.stats = m.newest_mesh.stats;
        return o;
    }
};

TEST_F(InterpMeshFlow, MovingQuadPublishesAMovingMesh) {
    const Outcome inline_run = frames();
    // The first capture starts a history (its recording dropped with the old one).
    EXPECT_EQ(inline_run.fallbacks, 1u);
    EXPECT_EQ(inline_run.scenes, 3u);
    EXPECT_EQ(inline_run.moving, 2);
    EXPECT_EQ(inline_run.seeded, 2);
    EXPECT_EQ(inline_run.mesh_moving, 1);
    EXPECT_EQ(inline_run.taken, 3) << "inline, the second capture on is the presenter's";
}

}  // namespace
}  // namespace gl_test
