// The geometry method through submit on the renderer's own context: frames of a
// textured quad moving 8 pixels a frame drawn into a wide target and submitted, matched
// inline or on the worker "psx-gl-match", publish a moving mesh with the same statistics;
// that mesh redrawn at fractions of its move, read back from the presenter's target.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/interp/interp_draw.h"
#include "renderer_gl/interp/interp_frame.h"
#include "renderer_gl/interp/interp_match.h"
#include "renderer_gl/interp/interp_mesh_render.h"
#include "renderer_gl/interp/interp_present.h"
#include "renderer_gl/interp/interp_programs.h"
#include "renderer_gl/interp/interp_records.h"
#include "renderer_gl/interp/interp_slots.h"
#include "renderer_gl/interp/interp_verify.h"
#include "renderer_gl/present/gl_wide.h"

namespace gl_test {
namespace {

constexpr int kWide = 428, kMargin = 54;
constexpr uint64_t kFreq = 1000000;
// The worker reads the clock too.
std::atomic<uint64_t> fake_now{0};
uint64_t now_fn() { return fake_now.load(); }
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
        interp_frame_stop_worker();
        interp_frame_configure(0, 0, 0.0, 60.0);
        interp_set_clock(nullptr, nullptr);
        interp_slots_release(1);
        interp_records_free(true);
        gl_direct_ops.set_wide_width(0, 0);
        gl_renderer_set_geometry_correction(0);
    }
    // `steps` with the draw area of a frame: the GPU sets the wide width as the draw
    // area changes, so it is set once, before the frames.
    static void in_frames(const std::function<void(const RendererOps*)>& steps) {
        const RendererOps* ops = test_metadata_ops(gl_renderer_get_ops());
        run_on(ops, [&] {
            gp0({0xE3000000u, 0xE4000000u | 239u << 10 | 319u, 0xE5000000u});
            steps(ops);
        });
    }
    // Frame `frame` of the wide target: the quad 8 pixels further right each frame.
    static void draw_frame(const RendererOps* ops, int frame) {
        const uint32_t page = begin_grey_wide_frame(ops, kWide, kMargin);
        precise_rect(ops, page, 60 + 8 * frame, 60, 100 + 8 * frame, 100, 100.0f, 100.0f);
        ops->end_wide_target();
    }
    // Four frames, each submitted as the wide target's capture.
    static Outcome frames() {
        Outcome o;
        in_frames([&](const RendererOps* ops) {
            for (int frame = 0; frame < 4; ++frame) {
                draw_frame(ops, frame);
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

TEST_F(InterpMeshFlow, MovingQuadPublishesTheSameMeshInlineAndOnTheWorker) {
    const Outcome inline_run = frames();
    // The first capture starts a history (its recording dropped with the old one).
    EXPECT_EQ(inline_run.fallbacks, 1u);
    EXPECT_EQ(inline_run.scenes, 3u);
    EXPECT_EQ(inline_run.moving, 2);
    EXPECT_EQ(inline_run.seeded, 2);
    EXPECT_EQ(inline_run.mesh_moving, 1);
    EXPECT_EQ(inline_run.taken, 3) << "inline, the second capture on is the presenter's";

    interp_records_free(true);
    interp_frame_configure(0, 0, 0.0, 60.0);
    interp_frame_configure(1, 2, 120.0, 60.0);
    ASSERT_TRUE(interp_match_start());
    ASSERT_TRUE(interp_match_running());
    const Outcome worker_run = frames();
    EXPECT_EQ(worker_run.fallbacks, inline_run.fallbacks);
    EXPECT_EQ(worker_run.scenes, inline_run.scenes);
    EXPECT_EQ(worker_run.moving, inline_run.moving);
    EXPECT_EQ(worker_run.seeded, inline_run.seeded);
    EXPECT_EQ(std::memcmp(&worker_run.stats, &inline_run.stats, sizeof(MeshSolveStats)), 0)
        << "the same solve statistics";
    EXPECT_EQ(worker_run.taken, 2) << "on the worker, the third capture on";
}

TEST_F(InterpMeshFlow, TheWorkerCommitsOnlyAResultOfTheCurrentGeneration) {
    struct Case {
        const char* what;
        bool reset_meanwhile;
        uint64_t scenes;
        int history, active;
    };
    const Case cases[] = {
        {"kept", false, 1, 1, 1},
        {"a reset while it matched", true, 0, 0, 0},
    };
    ASSERT_TRUE(interp_match_start());
    for (const Case& c : cases) {
        interp_records_free(true);
        in_frames([&](const RendererOps* ops) {
            draw_frame(ops, 0);
            const unsigned target = gl_wide_target_get(0);
            DrawRecording* r = interp_mesh_take(target, 0, kWide, 240);
            ASSERT_NE(r, nullptr) << c.what;
            MatchJob job{};
            job.recording = r;
            job.framebuffer = target;
            job.height = 240, job.scale = 2, job.kind = 1, job.time = fake_now.load();
            {
                std::lock_guard<std::mutex> hold(interp_mutex);
                job.generation = interp_state.generation;
                interp_match_post(job);
                if (c.reset_meanwhile) interp_frame_reset();
                interp_match_verdict(MATCH_KEEP);
            }
            interp_frame_wait_idle();
            std::lock_guard<std::mutex> hold(interp_mutex);
            EXPECT_EQ(interp_records.scenes, c.scenes) << c.what;
            EXPECT_EQ(interp_state.history_count, c.history) << c.what;
            EXPECT_EQ(interp_records.newest_mesh.active, c.active) << c.what;
            r->in_use = 0;
        });
    }
}

TEST_F(InterpMeshFlow, TheInlineSwitchKeepsTheWorkerFromStarting) {
    setenv("PSX_GL_TEMPORAL_MATCH_INLINE", "1", 1);
    EXPECT_FALSE(interp_match_start());
    unsetenv("PSX_GL_TEMPORAL_MATCH_INLINE");
    EXPECT_FALSE(interp_match_running());
}

// The red of each pixel of row `row` of the geometry target (scaled pixels).
std::vector<uint8_t> row_red(int row) {
    const InterpGeometryTarget& t = interp_geometry_target;
    std::vector<uint8_t> rgba((size_t)t.width * 4), red((size_t)t.width);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.framebuffer);
    glReadPixels(0, row, t.width, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    for (int x = 0; x < t.width; ++x) red[(size_t)x] = rgba[(size_t)x * 4];
    return red;
}

// The left edge of the quad on row `row`, -1 when the row shows none: the grey texture
// against the darker fill.
int quad_left_edge(int row) {
    const std::vector<uint8_t> red = row_red(row);
    for (size_t x = 0; x < red.size(); ++x)
        if (red[x] > 90) return (int)x;
    return -1;
}

GLenum failing_reader() { return GL_INVALID_OPERATION; }

// The presenter's programs on this context, as its thread builds them at its start.
struct RedrawPrograms {
    RedrawPrograms() {
        built = interp_programs_build();
        glGenVertexArrays(1, &interp_presenter_gl.vao);
    }
    ~RedrawPrograms() {
        glDeleteVertexArrays(1, &interp_presenter_gl.vao);
        interp_presenter_gl.vao = 0;
        interp_programs_release();
        interp_mesh_targets_release();
    }
    bool built = false;
};

// The quad moves 8 pixels a frame: half-way between the last two it stands 4 further
// back (8 target pixels at scale 2), and only a moving mesh is drawn at all.
TEST_F(InterpMeshFlow, AnInBetweenRedrawsTheQuadHalfWayAlongItsMove) {
    ASSERT_EQ(frames().moving, 2);
    RedrawPrograms programs;
    ASSERT_TRUE(programs.built);
    const uint64_t redraws = interp_mesh_redraws;
    ASSERT_TRUE(interp_mesh_render(1.0, 0, 0, 320, 240));
    const int at_newest = quad_left_edge(160);
    ASSERT_TRUE(interp_mesh_render(0.5, 0, 0, 320, 240));
    const int half_way = quad_left_edge(160);
    ASSERT_GE(at_newest, 0);
    EXPECT_NEAR(at_newest - half_way, 8, 1) << at_newest << " " << half_way;
    ASSERT_TRUE(interp_mesh_render(0.0, 0, 0, 320, 240));
    EXPECT_NEAR(at_newest - quad_left_edge(160), 16, 1);
    EXPECT_EQ(interp_mesh_redraws, redraws + 3);

    interp_records.newest_mesh.moving_triangles = 0;
    EXPECT_FALSE(interp_mesh_render(0.5, 0, 0, 320, 240)) << "a still mesh is never redrawn";
    EXPECT_EQ(interp_draw_picture(0.5, interp_state.newest, 0, 0, 0, 0, 320, 240, interp_presenter_gl.vao), 1.0);
    EXPECT_EQ(interp_mesh_redraws, redraws + 3);
}

// The first pixel of row `row` of the geometry target brighter than the fill: full grey
// where the quad's edge covers it whole, a mix where the samples found it part covered.
int edge_red(int row) {
    for (uint8_t red : row_red(row))
        if (red > 24) return red;
    return -1;
}

// With the renderer multisampling the in-between is drawn into the multisampled pair and
// resolved: the quad stands where it does single-sampled, and across a pixel's worth of
// fractions its edge pixel shows part coverage, which one sample per pixel never gives.
TEST_F(InterpMeshFlow, AMultisampledRedrawResolvesItsEdgesIntoTheTarget) {
    ASSERT_EQ(frames().moving, 2);
    RedrawPrograms programs;
    ASSERT_TRUE(programs.built);
    struct Case {
        int samples, shading;
        bool mixed_edge;
    };
    for (const Case c : {Case{0, 0, false}, Case{4, 0, true}, Case{4, 1, true}}) {
        gl_renderer_set_multisampling(c.samples);
        gl_renderer_set_sample_shading(c.shading);
        gl_msaa_frame_start();
        ASSERT_EQ(gl_msaa_samples(), c.samples);
        ASSERT_TRUE(interp_mesh_render(1.0, 0, 0, 320, 240)) << c.samples;
        const int at_newest = quad_left_edge(160);
        ASSERT_TRUE(interp_mesh_render(0.5, 0, 0, 320, 240));
        EXPECT_NEAR(at_newest - quad_left_edge(160), 8, 1) << c.samples;
        const InterpGeometryTarget& t = interp_geometry_target;
        EXPECT_EQ(t.msaa_framebuffer != 0, c.samples > 0);
        EXPECT_EQ(t.msaa_height, c.samples ? 240 * 2 : 0);
        if (c.samples) {
            EXPECT_EQ(glIsEnabled(GL_SAMPLE_SHADING) != GL_FALSE, c.shading != 0);
        }
        int mixed = 0;
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(interp_mesh_render(0.5 + i / 64.0, 0, 0, 320, 240));
            const int red = edge_red(160);
            ASSERT_GT(red, 24) << c.samples;
            mixed += red < 120;
        }
        EXPECT_EQ(mixed > 0, c.mixed_edge) << c.samples << " samples, " << mixed << " mixed edges";
    }
    gl_renderer_set_multisampling(0);
    gl_renderer_set_sample_shading(0);
    gl_msaa_frame_start();
}

// The depth a replay left on row `row` of the geometry target: the first value the
// clear's 1 gave way to, or 1.
float written_depth(int row) {
    const InterpGeometryTarget& t = interp_geometry_target;
    std::vector<float> depth((size_t)t.width);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.framebuffer);
    glReadPixels(0, row, t.width, 1, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    for (float d : depth)
        if (d < 1.0f) return d;
    return 1.0f;
}

// The quad's draw replayed with its second triangle laid over its first, the two at
// different order values, depth written always: the triangles go last to first when the
// first is the deeper, so the deeper one is drawn last and its depth stays either way.
TEST_F(InterpMeshFlow, ADrawWhoseFirstTriangleIsDeeperIsReplayedLastToFirst) {
    ASSERT_EQ(frames().moving, 2);
    RedrawPrograms programs;
    ASSERT_TRUE(programs.built);
    ASSERT_TRUE(interp_mesh_render(1.0, 0, 0, 320, 240));
    const DrawRecording& m = interp_records.newest_mesh;
    const DrawRecord* quad = nullptr;
    for (int i = 0; i < m.draw_count; ++i)
        if (m.draws[i].textured && m.draws[i].mode == 4 && m.draws[i].vertex_count >= 3) quad = &m.draws[i];
    ASSERT_NE(quad, nullptr);
    const InterpGeometryTarget& t = interp_geometry_target;
    constexpr int kFloats = RECORD_VERTEX_FLOATS, kOrder = 23;
    // Replays `count` vertices of the triangle laid twice, the copies at these orders.
    const auto replay = [&](float first, float last, int count) {
        std::vector<float> v(m.vertices + (size_t)quad->first_vertex * kFloats,
                             m.vertices + (size_t)(quad->first_vertex + 3) * kFloats);
        v.insert(v.end(), v.begin(), v.end());
        for (int i = 0; i < 6; ++i) v[(size_t)i * kFloats + kOrder] = i < 3 ? first : last;
        glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
        glViewport(0, 0, t.width, t.height);
        gl_cap_set(GL_SCISSOR_TEST, 0);
        gl_cap_set(GL_DEPTH_TEST, 1);
        glDepthFunc(GL_ALWAYS);
        glDepthMask(GL_TRUE);
        glClearDepth(1.0);
        glClear(GL_DEPTH_BUFFER_BIT);
        interp_mesh_replay_draw(&m, quad, v.data(), count, 2, 0.0f, 0.0f);
        gl_cap_set(GL_DEPTH_TEST, 0);
        gl_cap_set(GL_SCISSOR_TEST, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        const int row = (int)(v[1] + v[kFloats + 1] + v[2 * kFloats + 1]) / 3 * 2;
        return written_depth(row);
    };
    const float deeper = replay(0.5f, 0.5f, 3), nearer = replay(-0.5f, -0.5f, 3);
    ASSERT_LT(nearer, deeper);
    const struct {
        float first, last;
        int count;
        float want;
    } cases[] = {
        {0.5f, -0.5f, 6, deeper},   // reversed: the first drawn last
        {-0.5f, 0.5f, 6, deeper},   // in order
        {-0.5f, -0.5f, 6, nearer},  // equal sums stay in order
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(replay(c.first, c.last, c.count), c.want) << c.first << " then " << c.last;
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// In the picture call: an in-between of the moving mesh keeps its fraction, a GL error
// on the way shows the newest whole.
TEST_F(InterpMeshFlow, AGlErrorInTheRedrawShowsTheNewestWhole) {
    ASSERT_EQ(frames().moving, 2);
    RedrawPrograms programs;
    ASSERT_TRUE(programs.built);
    ASSERT_EQ(interp_state.history_count, 2);
    EXPECT_EQ(interp_draw_picture(0.5, interp_state.newest, 0, 0, 0, 0, 320, 240, interp_presenter_gl.vao), 0.5);
    gl_set_error_reader(failing_reader);
    EXPECT_EQ(interp_draw_picture(0.5, interp_state.newest, 0, 0, 0, 0, 320, 240, interp_presenter_gl.vao), 1.0);
    gl_set_error_reader(nullptr);
    while (glGetError() != GL_NO_ERROR) {
    }
    EXPECT_EQ(interp_draw_picture(0.5, interp_state.newest, 1, 0, 0, 0, 320, 240, interp_presenter_gl.vao), 1.0)
        << "asked whole";
}

// PSX_GL_TEMPORAL_VERIFY's budget of three checks, each one line; the redraw at fraction
// 1 gives back the captured picture but for a few edge pixels.
TEST_F(InterpMeshFlow, TheEndpointCheckRunsThreeTimesAndFindsThePictureAgain) {
    ASSERT_EQ(frames().moving, 2);
    RedrawPrograms programs;
    ASSERT_TRUE(programs.built);
    interp_programs.verify_budget = 3;
    gl_set_error_reader(failing_reader);
    testing::internal::CaptureStdout();
    interp_endpoint_check(0, 0, 320, 240);
    std::string out = testing::internal::GetCapturedStdout();
    gl_set_error_reader(nullptr);
    EXPECT_EQ(out, "") << "a failed redraw prints nothing";
    EXPECT_EQ(interp_programs.verify_budget, 2) << "and still uses a check";
    testing::internal::CaptureStdout();
    for (int i = 0; i < 4; ++i) interp_endpoint_check(0, 0, 320, 240);
    out = testing::internal::GetCapturedStdout();
    const char kLine[] = "morvelant: GL geometry endpoint check: ";
    int lines = 0;
    for (size_t at = out.find(kLine); at != std::string::npos; at = out.find(kLine, at + 1)) ++lines;
    EXPECT_EQ(lines, 2) << out;
    unsigned long long differing = 0, total = 0;
    int largest = -1;
    unsigned error = 1;
    ASSERT_EQ(std::sscanf(out.c_str(), "morvelant: GL geometry endpoint check: %llu/%llu RGB pixels differ >1, max delta "
                                       "%d, GL error 0x%x",
                          &differing, &total, &largest, &error),
              4)
        << out;
    EXPECT_EQ(total, (unsigned long long)kWide * 2 * 240 * 2);
    EXPECT_LT(differing * 100, total) << out;
    EXPECT_EQ(error, 0u);
}

}  // namespace
}  // namespace gl_test
