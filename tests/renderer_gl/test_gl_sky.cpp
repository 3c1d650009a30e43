// The painted sky: its rules (flash clock, headings, smoke times, halving, the game
// layer's query) and its draw behind a wide target's frame-sized fill.
#include <webp/encode.h>

#include <cmath>
#include <vector>

#include "gl_fixture.h"
#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "gpu/soft/sw_renderer.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_game_data.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/enhance/gl_sky.h"
#include "renderer_gl/present/gl_wide.h"

namespace gl_test {
namespace {

// The rule tests give the sky's helpers plain numbers, and the query test puts scripted functions
// in the game layer's place. The draw tests register an encoded picture, install the queries and
// run one wide frame in a fixed order: set the width, begin the target, fill rows with a source
// colour that names the sky, end the target. They then dump the wide picture and look at single
// pixels. Queries, pictures, settings and wide width are global, so tests and fixture put them
// back.
TEST(GlSkyRules, TheStormFlashRisesIn40MsAndFallsBy310) {
    // Both slopes are straight: 20 of 40 ms gives 500, and 175 lies halfway through the 270 ms of
    // the fall. At 309 the level is 1000 / 270 = 3.7, cut to 3.
    const int cases[][2] = {{0, 0}, {20, 500}, {40, 1000}, {175, 500}, {309, 3}, {310, 0}, {11999, 0}};
    for (const auto& c : cases) EXPECT_EQ(gl_sky_flash_level(c[0]), c[1]) << "t " << c[0];
    // This one follows a running clock, so its range is all that can be checked.
    const int now = gl_sky_flash_now();
    EXPECT_GE(now, 0);
    EXPECT_LE(now, 1000);
}

TEST(GlSkyRules, AHeadingTurnsTheShortWayRound) {
    // 250 to 5 goes up through 0, never back through 128.
    float last = 250.0f;
    for (int i = 1; i <= 10; ++i) {
        // A full turn is 256 units, so 250 to 5 is 11 units upward and each tenth adds 1.1.
        const float h = gl_sky_blend_heading(250.0f, 5.0f, (float)i / 10.0f);
        EXPECT_TRUE(h >= 250.0f || h <= 5.0f) << h;
        // Adding 256 before the remainder keeps the step positive at the wrap: from 255.5 to 0.6
        // it is -254.9 + 256 = 1.1.
        EXPECT_NEAR(std::fmod(h - last + 256.0f, 256.0f), 1.1f, 1e-3f);
        last = h;
    }
    EXPECT_NEAR(gl_sky_blend_heading(250.0f, 5.0f, 6.0f / 11.0f), 0.0f, 1e-3f);
    // The other way round goes down: 5 - 5.5 = -0.5, which wraps to 255.5.
    EXPECT_NEAR(gl_sky_blend_heading(5.0f, 250.0f, 0.5f), 255.5f, 1e-3f);
}

TEST(GlSkyRules, SmokeTimeBlendsOnlyFromARecentStamp) {
    GlSkyState before, now;
    before.kind = now.kind = -2;
    before.stamp = 100;
    now.stamp = 110;
    // Halfway between stamps 100 and 110 is 105, and 1024 frames make one full smoke time.
    EXPECT_FLOAT_EQ(gl_sky_smoke_time(&before, now, 0.5f), 105.0f / 1024.0f);
    now.stamp = 2100;  // 2000 frames newer: the current stamp alone
    EXPECT_FLOAT_EQ(gl_sky_smoke_time(&before, now, 0.5f), (2100 & 1023) / 1024.0f);
    // Back to a recent stamp, so that the differing kind alone stops the blend.
    now.stamp = 110;
    before.kind = -1;
    EXPECT_FLOAT_EQ(gl_sky_smoke_time(&before, now, 0.5f), 110.0f / 1024.0f) << "another kind";
    EXPECT_FLOAT_EQ(gl_sky_smoke_time(nullptr, now, 0.5f), 110.0f / 1024.0f);
}

TEST(GlSkyRules, APictureOverTheLimitIsHalvedBy2x2Averages) {
    // Only the width is over 4096, but both sides are halved to keep the picture's shape.
    int w = 4608, h = 640;
    std::vector<uint8_t> rgb((size_t)w * h * 3, 0);
    // The first 2 x 2 block: 10, 20, 30, 41 in red.
    rgb[0] = 10, rgb[3] = 20, rgb[(size_t)w * 3] = 30, rgb[(size_t)w * 3 + 3] = 41;
    gl_sky_fit_picture(rgb, &w, &h, 4096);
    EXPECT_EQ(w, 2304);
    EXPECT_EQ(h, 320);
    ASSERT_EQ(rgb.size(), (size_t)2304 * 320 * 3);
    // The sum is 101; adding 2 before the shift rounds to the nearest value, here 103 >> 2 = 25.
    EXPECT_EQ(rgb[0], (10 + 20 + 30 + 41 + 2) >> 2);
    int small_w = 1280, small_h = 384;
    std::vector<uint8_t> small((size_t)small_w * small_h * 3, 7);
    gl_sky_fit_picture(small, &small_w, &small_h, 4096);
    EXPECT_EQ(small_w, 1280) << "under the limit";
}

// What the scripted queries answer. It is a global because the queries are plain function pointers
// and cannot carry data of their own.
struct Script {
    int32_t word = 0, kind = -1;
    int64_t stamp = 77;
} script;

int32_t scripted_clouds(int, GlSkyState* out, int64_t* stamp) {
    out->kind = script.kind;
    *stamp = script.stamp;
    return script.word;
}
// Leaves the state untouched, so the kind seen after a single-band query was set by gl_sky_query
// itself.
int32_t scripted_single(int, GlSkyState*) { return script.word; }

TEST(GlSkyRules, TheQueryAsksTheGameLayerBySource) {
    GlSkyState s;
    // A negative word means no sky. This check relies on earlier tests having removed their
    // queries.
    gl_sky_query(&s, GL_SKY_SOURCE_CLOUDS, 240, 0);
    EXPECT_LT(s.word, 0) << "no game layer: none";
    GlGameQueries q{};
    q.sky_clouds = scripted_clouds;
    q.sky_single = scripted_single;
    gl_set_game_queries(&q);
    script = Script{};
    script.word = 0x05100020;
    gl_sky_query(&s, GL_SKY_SOURCE_CLOUDS, 240, 3);
    EXPECT_EQ(s.word, 0x05100020);
    EXPECT_EQ(s.kind, -1);
    EXPECT_EQ(s.stamp, 77);
    EXPECT_GE(s.flash, 0);
    gl_sky_query(&s, GL_SKY_SOURCE_CLOUDS, 256, 3);
    EXPECT_LT(s.word, 0) << "only 240 lines are answered";
    // The state is reused and held stamp 77 from the answer before; a refused query has to clear
    // it.
    EXPECT_EQ(s.stamp, -1);
    gl_sky_query(&s, 1234, 240, 3);
    EXPECT_LT(s.word, 0) << "another colour";
    gl_sky_query(&s, GL_SKY_SOURCE_SINGLE, 240, 3);
    EXPECT_EQ(s.kind, -4);
    // The table was zeroed and has no outdoor function, which must read as no sky and not be
    // called.
    gl_sky_query(&s, GL_SKY_SOURCE_OUTDOOR, 240, 3);
    EXPECT_LT(s.word, 0) << "no outdoor query";
    // The word is still a valid one here, so the refusal comes from the kind alone.
    script.kind = -4;
    gl_sky_query(&s, GL_SKY_SOURCE_CLOUDS, 240, 3);
    EXPECT_LT(s.word, 0) << "a cloud sky of no band";
    // Now the kind is valid again and the game layer itself says there is no sky.
    script.word = -1;
    script.kind = -1;
    gl_sky_query(&s, GL_SKY_SOURCE_CLOUDS, 240, 3);
    EXPECT_LT(s.word, 0);
    gl_set_game_queries(nullptr);
}

// The 320 native columns plus a margin of 54 on either side make 428; the target holds 2 x 2
// pixels for each native one.
constexpr int kWide = 428, kMargin = 54, kScale = 2;

// A 64 x 32 single-band sky, deep blue, as a lossless WebP.
std::vector<uint8_t> blue_sky() {
    std::vector<uint8_t> rgb(64 * 32 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 0, rgb[i + 1] = 0, rgb[i + 2] = 255;
    uint8_t* out = nullptr;
    const size_t n = WebPEncodeLosslessRGB(rgb.data(), 64, 32, 64 * 3, &out);
    // The encoder allocated its output, so it is copied into a vector and then given back with
    // WebPFree.
    std::vector<uint8_t> file(out, out + n);
    WebPFree(out);
    return file;
}

class GlSky : public GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_TRUE(gl_pipeline_at(kScale));
        gl_renderer_set_geometry_correction(1);
        gl_game_data_clear();
        gl_sky_release();
    }
    // The sky's state is cleared before the base class tears down, the reverse of SetUp.
    void TearDown() override {
        gl_game_data_clear();
        gl_sky_release();
        gl_renderer_set_geometry_correction(0);
        GlTest::TearDown();
    }
};

// A frame of the single-band sky's fill colour, a red rectangle over part of it; the
// wide target's pixels at native (x, y).
struct Frame {
    std::vector<uint32_t> px;
    int w = 0;
    // Native x 0 lies kMargin columns in, so x runs from -54 to 373. The + 1 picks the second
    // pixel of each 2 x 2 block: (-40, 10) reads column 29 of row 21. Nothing checks the range or
    // an empty px.
    uint32_t at(int x, int y) const { return px[(size_t)(y * kScale + 1) * w + (x + kMargin) * kScale + 1]; }
};

Frame sky_frame() {
    // The commands take the renderer as an argument, so that both renderers get exactly the same
    // ones.
    const auto steps = [](const RendererOps* ops) {
        // 0x001F is full red in VRAM's 15-bit colour, the texture of the rectangle below.
        upload(640, 0, 64, 64, std::vector<uint16_t>(64 * 64, 0x001F));
        ops->set_wide_width(kWide, kMargin);
        ops->begin_wide_target(0);
        gp0({0x02907878u, xy(0, 0), xy(320, 240)});
        ops->wide_fill_rows(0, 0, 240, GL_SKY_SOURCE_SINGLE);
        // A textured quad from (100, 100) to (200, 200) whose page word selects x 640 with 15-bit
        // texels. It comes after the fill and so must cover the sky.
        gp0({0x2D808080u, xy(100, 100), 0, xy(200, 100), (10u | 2u << 7) << 16 | 0x3Fu, xy(100, 200), 0x3F00u,
             xy(200, 200), 0x3F3Fu});
        ops->end_wide_target();
    };
    Frame f;
    const RendererOps* ops = gl_renderer_get_ops();
    const Vram from_gl = run_on(ops, [&] {
        steps(ops);
        f.px.resize((size_t)kWide * kScale * 512 * kScale);
        int h = 0;
        // The dump's return value becomes the size, so px ends up empty if nothing was dumped.
        f.px.resize((size_t)ops->wide_dump_full(f.px.data(), (int)f.px.size(), &f.w, &h, 0));
    });
    const Vram from_sw = run_on(&sw_renderer_ops, [&] { steps(&sw_renderer_ops); });
    sw_renderer_set_wide_width(0, 0);
    gl_direct_ops.set_wide_width(0, 0);
    // The software renderer's run is the reference: the sky may show in the wide picture but must
    // leave VRAM as the plain fill does.
    EXPECT_EQ(vram_diff(from_sw, from_gl), "");
    // Black pixels stand in for an empty dump, so that at() has something to read and the colour
    // checks fail instead of the process.
    if (f.px.empty()) f.px.assign((size_t)kWide * kScale * 1024 * kScale, 0), f.w = kWide * kScale;
    return f;
}

// A w x h picture of one colour as a WebP (lossy, fast: the tests look at hues only).
std::vector<uint8_t> solid_picture(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgb((size_t)w * h * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = r, rgb[i + 1] = g, rgb[i + 2] = b;
    uint8_t* out = nullptr;
    const size_t n = WebPEncodeRGB(rgb.data(), w, h, w * 3, 20.0f, &out);
    std::vector<uint8_t> file(out, out + n);
    WebPFree(out);
    return file;
}

// Blue is the lowest byte and red the third. The loose bounds leave room for the fog.
bool blue(uint32_t c) { return (c & 255) > 200 && (c >> 16 & 255) < 40 && (c >> 8 & 255) < 40; }

TEST_F(GlSky, ARegisteredSkyDrawsBehindAFrameSizedFill) {
    GlGameQueries q{};
    q.sky_single = scripted_single;
    gl_set_game_queries(&q);
    // The default word is 0, which is not negative and therefore counts as a sky.
    script = Script{};
    const std::vector<uint8_t> file = blue_sky();
    ASSERT_TRUE(gl_register_sky_picture(GL_SKY_SINGLE, file.data(), file.size()));
    const Frame f = sky_frame();
    EXPECT_TRUE(gl_sky_instance_ready(0, GL_SKY_SINGLE));
    EXPECT_TRUE(blue(f.at(20, 10))) << std::hex << f.at(20, 10);
    EXPECT_TRUE(blue(f.at(-40, 10))) << "the wide margin too";
    EXPECT_EQ(f.at(150, 150) >> 16 & 255, 255u) << "the rectangle drawn after it";
    // Both points lie left of the rectangle and differ in height only, so the change comes from
    // the sky.
    EXPECT_NE(f.at(20, 10), f.at(20, 118)) << "fogged toward the horizon";
}

TEST_F(GlSky, NoSkyDrawsWithoutItsPictureOrItsQuery) {
    // Gives the plain fill's colour, which the two half-equipped cases below must match exactly.
    const Frame plain = sky_frame();  // neither
    const uint32_t fill = plain.at(20, 10);
    EXPECT_FALSE(blue(fill));
    GlGameQueries q{};
    q.sky_single = scripted_single;
    gl_set_game_queries(&q);
    script = Script{};
    EXPECT_EQ(sky_frame().at(20, 10), fill) << "a query but no picture";
    EXPECT_FALSE(gl_sky_instance_ready(0, GL_SKY_SINGLE));
    gl_set_game_queries(nullptr);
    // Starts the sky afresh, so that the last case has a picture and nothing that asks for it.
    gl_sky_release();
    const std::vector<uint8_t> file = blue_sky();
    ASSERT_TRUE(gl_register_sky_picture(GL_SKY_SINGLE, file.data(), file.size()));
    EXPECT_EQ(sky_frame().at(20, 10), fill) << "a picture but no query";
}

// A ground quad below and ahead of the camera, textured from the red page.
struct TerrainVertex {
    // The array reaches the renderer as a bare pointer and a count, so the order and sizes of
    // these fields are part of the interface; a change here would still compile.
    float pos[3], uv[2];
    uint16_t material[2];
};
// Two triangles sharing a diagonal, at height 0 and 200 to 2000 ahead. The material holds the same
// page word as the rectangle in sky_frame, and the coordinates 0 to 63 span the 64 x 64 red
// upload.
const TerrainVertex kGround[6] = {
    {{-2000, 0, 200}, {0, 0}, {10 | 2 << 7, 0}},   {{2000, 0, 200}, {63, 0}, {10 | 2 << 7, 0}},
    {{-2000, 0, 2000}, {0, 63}, {10 | 2 << 7, 0}}, {{2000, 0, 200}, {63, 0}, {10 | 2 << 7, 0}},
    {{2000, 0, 2000}, {63, 63}, {10 | 2 << 7, 0}}, {{-2000, 0, 2000}, {0, 63}, {10 | 2 << 7, 0}}};

int32_t scripted_outdoor(int, GlSkyState* out, int32_t* rim) {
    out->kind = 7;
    out->camera[1] = 100;
    *rim = 0;
    // The strength sits in the top byte, so it has to stay below 128: a larger one would make the
    // word negative, which means no sky.
    return 100 << 24;  // openness 100 as the sky's strength
}
const void* scripted_terrain(int scene, int* count) {
    *count = scene == 7 ? 6 : 0;
    // Answers for scene 7 alone, the kind that scripted_outdoor reports.
    return scene == 7 ? kGround : nullptr;
}

TEST_F(GlSky, TheOutdoorPanoramaShowsTheGamesTerrainBelowTheHorizon) {
    GlGameQueries q{};
    q.sky_outdoor = scripted_outdoor;
    q.sky_terrain = scripted_terrain;
    gl_set_game_queries(&q);
    const std::vector<uint8_t> file = solid_picture(1280, 384, 0, 255, 0);
    ASSERT_TRUE(gl_register_sky_picture(GL_SKY_OUTDOOR, file.data(), file.size()));
    gl_sky_inject_max_texture_size(1024);  // halved once, to 640 x 192
    // The outdoor sky needs the scene's fog range.
    const GlSettings kept = gl_settings;
    gl_settings.smooth_fade = 1;
    gl_settings.arena_mode = 4;
    gl_settings.arena_shape[0] = 800.0f, gl_settings.arena_shape[1] = 400.0f;
    gl_settings.arena_pair[1] = 4000.0f;
    const auto steps = [](const RendererOps* ops) {
        upload(640, 0, 64, 64, std::vector<uint16_t>(64 * 64, 0x001F));
        ops->set_wide_width(kWide, kMargin);
        ops->begin_wide_target(0);
        ops->wide_fill_rows(0, 0, 240, GL_SKY_SOURCE_OUTDOOR);
        ops->end_wide_target();
    };
    Frame f;
    const RendererOps* ops = gl_renderer_get_ops();
    run_on(ops, [&] {
        steps(ops);
        f.px.resize((size_t)kWide * kScale * 512 * kScale);
        int h = 0;
        f.px.resize((size_t)ops->wide_dump_full(f.px.data(), (int)f.px.size(), &f.w, &h, 0));
    });
    gl_direct_ops.set_wide_width(0, 0);
    gl_sky_inject_max_texture_size(0);
    // Settings, width and texture limit are put back before the first ASSERT after the draw, which
    // could leave the test early.
    gl_settings = kept;
    ASSERT_FALSE(f.px.empty());
    EXPECT_TRUE(gl_sky_instance_ready(0, GL_SKY_OUTDOOR));
    // The first point lies above the horizon, the second below it.
    const uint32_t sky = f.at(100, 20), ground = f.at(100, 170);
    EXPECT_GT(sky >> 8 & 255, 150u) << std::hex << sky;
    EXPECT_GT(ground >> 16 & 255, 200u) << std::hex << ground;
    // Hardly any green may be left: the ground has to replace the panorama, not mix with it.
    EXPECT_LT(ground >> 8 & 255, 40u) << std::hex << ground;
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(GlSky, TheCloudSkyDrawsItsBandAndSmoke) {
    GlGameQueries q{};
    q.sky_clouds = scripted_clouds;
    gl_set_game_queries(&q);
    script = Script{};
    script.kind = -2;  // the second band, with smoke
    const std::vector<uint8_t> wrong = solid_picture(1024, 768, 255, 0, 0);
    // Registering accepts a picture of the wrong size; it is turned down later, so the check has
    // to follow a drawn frame.
    ASSERT_TRUE(gl_register_sky_picture(GL_SKY_CLOUDS, wrong.data(), wrong.size()));
    Frame f;
    const RendererOps* ops = gl_renderer_get_ops();
    // Used twice, once for each picture; f then holds the latest frame.
    const auto frame = [&] {
        run_on(ops, [&] {
            ops->set_wide_width(kWide, kMargin);
            ops->begin_wide_target(0);
            ops->wide_fill_rows(0, 0, 240, GL_SKY_SOURCE_CLOUDS);
            ops->end_wide_target();
            f.px.resize((size_t)kWide * kScale * 512 * kScale);
            int h = 0;
            f.px.resize((size_t)ops->wide_dump_full(f.px.data(), (int)f.px.size(), &f.w, &h, 0));
        });
        gl_direct_ops.set_wide_width(0, 0);
    };
    frame();
    EXPECT_FALSE(gl_sky_instance_ready(0, GL_SKY_CLOUDS)) << "a cloud sky is 2048 x 1536";
    // Drops what the refused picture left behind before the right one is registered.
    gl_sky_release();
    const std::vector<uint8_t> file = solid_picture(2048, 1536, 255, 0, 0);
    ASSERT_TRUE(gl_register_sky_picture(GL_SKY_CLOUDS, file.data(), file.size()));
    frame();
    ASSERT_FALSE(f.px.empty());
    EXPECT_TRUE(gl_sky_instance_ready(0, GL_SKY_CLOUDS));
    EXPECT_GT(f.at(20, 10) >> 16 & 255, 200u) << std::hex << f.at(20, 10);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

}  // namespace
}  // namespace gl_test
