// The air: its density from the switch and PSX_DDGI_AIR, the volume's shots round a
// frame lamp and light from a fitted one, its history mixed a tenth at a time and
// restarted by a mission change, and the sky lit through it only while it is on.
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ddgi_synthetic_frame.h"
#include "gl_fixture.h"
#include "files.h"
#include "temp_dir.h"
#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/ddgi_gl/ddgi_air.h"
#include "renderer_gl/draw/gl_passes.h"

namespace gl_test {
namespace {

// A PSX_DDGI_AIR value overrides the switch and scales the default density: "2" gives 2 x 0.02 =
// 0.04 even with the switch off. The density variable replaces the default outright.
TEST(DdgiMapsAirParams, TheDensityFollowsTheSwitchAndTheAirVariable) {
    struct Case {
        bool on;
        const char* air;      // PSX_DDGI_AIR; null unset
        const char* density;  // PSX_DDGI_AIR_DENSITY
        float want;
    } cases[] = {{false, nullptr, nullptr, 0.0f}, {true, nullptr, nullptr, 0.02f}, {false, "2", nullptr, 0.04f},
                 {true, "2", nullptr, 0.04f},      {true, nullptr, "0.1", 0.1f}};
    for (const Case& c : cases) {
        c.air ? setenv("PSX_DDGI_AIR", c.air, 1) : unsetenv("PSX_DDGI_AIR");
        c.density ? setenv("PSX_DDGI_AIR_DENSITY", c.density, 1) : unsetenv("PSX_DDGI_AIR_DENSITY");
        // The reset stands between changing the variables and reading the parameters, so each case
        // is judged by its own environment.
        ddgi_air_reset();
        EXPECT_FLOAT_EQ(ddgi_air_params(c.on).density, c.want) << c.on << " " << (c.air ? c.air : "-");
    }
    // The defaults below need an environment without the cases' values, and so do the tests that
    // follow.
    unsetenv("PSX_DDGI_AIR");
    unsetenv("PSX_DDGI_AIR_DENSITY");
    ddgi_air_reset();
    const DdgiAirParams p = ddgi_air_params(true);
    EXPECT_FLOAT_EQ(p.sun, 2.0f);
    EXPECT_FLOAT_EQ(p.lamps, 0.5f);
    EXPECT_FLOAT_EQ(p.shots, 1.0f);
    EXPECT_FALSE(p.open);
    // The jitter mirrors the index's digits behind the point in the given base and subtracts a
    // half: 3 in base 2 is 11, mirrored to 0.11 = 3/4. Index 0 gives 0, not -0.5.
    EXPECT_FLOAT_EQ(ddgi_air_jitter(0, 2), 0.0f);
    EXPECT_FLOAT_EQ(ddgi_air_jitter(1, 2), 0.0f);   // 1/2 - 0.5
    EXPECT_FLOAT_EQ(ddgi_air_jitter(1, 3), -1.0f / 6.0f);
    EXPECT_FLOAT_EQ(ddgi_air_jitter(3, 2), 0.25f);  // 3/4 - 0.5
}

// Each test starts from a fresh grid, a plain lamp input and reset air. The lamp input and the air
// are globals that the passes share, so the tear-down puts them back for the next test.
class DdgiMapsAir : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(presenter_on(192, 144, 1));
        ddgi_grid_release();
        ASSERT_TRUE(ddgi_grid_create());
        ddgi_gl_test::plain_lamp_input();
        ddgi_air_reset();
    }
    void TearDown() override {
        // Checked before anything is released, so a GL error here comes from the set-up or the
        // test and not from the clean-up.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        ddgi_lamp_input = DdgiLampInput{};
        ddgi_air_release();
        ddgi_lamp_release(0);
        ddgi_grid_release();
    }
    // Returns the lamp by reference, so a test can change it between two volumes.
    static ddgi_lamp& lamp(int kind, float x, float y, float z, float range, float power) {
        return ddgi_gl_test::add_lamp(kind, x, y, z, range, power);
    }
    // Builds one volume from the current lamp input, with the switch on. The mission number is the
    // only input a test passes: the same number continues the history, another one restarts it.
    bool volume(int mission) {
        const DdgiLampInput& in = ddgi_lamp_input;
        const DdgiAirInput air{&in.state, true, true, 1.5f, mission, in.frame_nodes, in.frame_faces, 0, 0, in.vram};
        return ddgi_air_volume(&air, ddgi_air_params(true));
    }
    // The red of the cell holding world point (x, y, z) in the last volume's light or shots.
    static float cell(bool shots, float x, float y, float z) {
        // Needs a volume that was made: `current` is -1 until then and would index before the
        // arrays.
        const GLuint t = shots ? ddgi_air.shots[ddgi_air.current] : ddgi_air.light[ddgi_air.current];
        // The volume lies flat in a 1024 x 64 texture: a row for each z, holding 16 runs of 64
        // cells, one run for each y. Cell (3, 2, 5) is texel 3 + 64 x 2 = 131 of row 5. Nothing is
        // clamped, so the point must lie inside the volume.
        std::vector<float> px(size_t(1024) * 64 * 4);
        glBindTexture(GL_TEXTURE_2D, t);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, px.data());
        const int cx = int((x - ddgi_air.corner[0]) / kDdgiAirCell), cy = int((y - ddgi_air.corner[1]) / kDdgiAirCell);
        const int cz = int((z - ddgi_air.corner[2]) / kDdgiAirCell);
        return px[(size_t(cz) * 1024 + size_t(cx + 64 * cy)) * 4];
    }
    // Two lamp passes over the synthetic floor with the air on, the second dumped into
    // `path`; what the dump holds.
    static std::string dumped_pass(const std::string& path) {
        setenv("PSX_DDGI_AIR_DUMP", path.c_str(), 1);
        // Picks the second pass, which is why the file must still be empty after the first.
        setenv("PSX_DDGI_AIR_DUMP_AT", "2", 1);
        const std::vector<float> codes = ddgi_gl_test::floor_codes(192, 144, 150, 200);
        const GLuint depth = gl_create_texture(GL_R32F, 192, 144, GL_RED, GL_FLOAT);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 192, 144, GL_RED, GL_FLOAT, codes.data());
        DdgiLampInput& in = ddgi_lamp_input;
        // The pass takes its air from the lamp input, so the volume's current textures are put
        // there by hand; a volume must have been made before.
        in.air_light = ddgi_air.light[ddgi_air.current];
        in.air_shots = ddgi_air.shots[ddgi_air.current];
        in.air_density = 0.02f;
        in.air_ends = ddgi_air_params(true).ends;
        // The view is the focal lengths and then the picture's centre: 150 pixels each way, about
        // (96, 72).
        const float view[4] = {150, 150, 96, 72}, rect[4] = {0, 0, 1, 1};
        ddgi_lamp_pass(0, depth, depth, view, rect, 192, 144);
        EXPECT_EQ(vt_test::read_file(path), "") << "not the first pass";
        ddgi_lamp_pass(0, depth, depth, view, rect, 192, 144);
        // Cleared before returning, so later passes in the same process don't dump.
        unsetenv("PSX_DDGI_AIR_DUMP");
        unsetenv("PSX_DDGI_AIR_DUMP_AT");
        gl_delete_textures(1, &depth);
        return vt_test::read_file(path);
    }
};

TEST_F(DdgiMapsAir, AFrameLampShootsIntoTheCellsInItsReach) {
    lamp(1, 0, 0, 1000, 1500, 20000);
    ASSERT_TRUE(volume(1));
    // The lamp stands at z 1000 with a range of 1500: 1100 is 100 units from it and lit, 4000 is
    // 3000 units away and must be exactly zero.
    EXPECT_GT(cell(true, 0, 0, 1100), 0.01f);
    EXPECT_EQ(cell(true, 0, 0, 4000), 0.0f);
    // A lamp of kind 1 goes into the shots only; the light texture belongs to the fitted kind 0.
    EXPECT_EQ(cell(false, 0, 0, 1100), 0.0f) << "no fitted lamp, no light";
}

// The frame's dual-source blend function, left with blending off, would make the
// draw into the light and shot volumes fail.
TEST_F(DdgiMapsAir, AfterTheFramesDualSourceBlendingTheVolumeIsDrawn) {
    lamp(1, 0, 0, 1000, 1500, 20000);
    gl_blend_dual_source(0);
    gl_cap_set(GL_BLEND, 0);
    ASSERT_TRUE(volume(1));
    EXPECT_GT(cell(true, 0, 0, 1100), 0.01f);
}

// With the first value v, doubling the power makes the new sample 2v, and the mix is 0.9v + 0.1 x
// 2v = 1.1v. The new mission drops the history, so 2v appears at once.
TEST_F(DdgiMapsAir, TheHistoryMixesATenthAndAMissionChangeRestartsIt) {
    ddgi_lamp& l = lamp(0, 0, 0, 1000, 5000, 1e6f);
    ASSERT_TRUE(volume(1));
    const float first = cell(false, 0, 0, 1000);
    ASSERT_GT(first, 0.0f);
    l.power = 2e6f;
    ASSERT_TRUE(volume(1));
    EXPECT_NEAR(cell(false, 0, 0, 1000), 1.1f * first, 0.03f * first);
    ASSERT_TRUE(volume(2));
    EXPECT_NEAR(cell(false, 0, 0, 1000), 2.0f * first, 0.05f * first);
}

TEST_F(DdgiMapsAir, WithoutALampOrDensityThereIsNoVolume) {
    EXPECT_FALSE(volume(1));
    EXPECT_EQ(ddgi_air.current, -1);
    lamp(1, 0, 0, 1000, 1500, 20000);
    const DdgiLampInput& in = ddgi_lamp_input;
    const DdgiAirInput air{&in.state, true, true, 1.5f, 1, in.frame_nodes, in.frame_faces, 0, 0, in.vram};
    // Now there is a lamp, but the switch is off and the density 0, which alone is enough to
    // refuse the volume.
    EXPECT_FALSE(ddgi_air_volume(&air, ddgi_air_params(false)));
}

TEST_F(DdgiMapsAir, TheAirDumpHoldsTheLineAndTheAttachmentOfItsPass) {
    lamp(1, 0, -300, 1500, 3000, 1e6f);
    ASSERT_TRUE(volume(1));
    vt_test::TempDir dir;
    const std::string bytes = dumped_pass(dir.path() + "/air.bin");
    // Counts the header with its newline, so the binary data starts at this offset.
    const size_t line = bytes.find('\n') + 1;
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test.
    EXPECT_EQ(bytes.rfind("air 64 48 eye 0.000 0.000 0.000 sun 0.000000 0.000000 0.000000 density 0.020000 ", 0), 0u)
        << bytes.substr(0, line);
    EXPECT_NE(bytes.find(" steps 24 far 8000.0 fog 0.000 0.000 0.0000 0 box "), std::string::npos);
    EXPECT_NE(bytes.find(" level 0 ends 0 tint "), std::string::npos);
    // The attachment is a third of the 192 x 144 frame each way, 64 x 48, with four floats (16
    // bytes) a pixel: 49152 bytes, then 48 more.
    EXPECT_EQ(bytes.size(), line + size_t(64) * 48 * 16 + 48) << "no sun map: its rows as zeros";
}

// PSX_DDGI_AIR_ENDS: each pixel of the air attachment holds where its view ray ends,
// from the eye, and the fog's depth scale, each / 16: the floor point under a floor
// pixel, the far end (8000) over a sky pixel.
TEST_F(DdgiMapsAir, WithAirEndsTheAttachmentHoldsWhereTheViewRaysEnd) {
    setenv("PSX_DDGI_AIR_ENDS", "", 1);
    // Makes the attachment as large as the frame, so each pixel checked below has a texel of its
    // own.
    setenv("PSX_DDGI_LAMP_FULL", "1", 1);
    ddgi_air_reset();
    lamp(1, 0, -300, 1500, 3000, 1e6f);
    // The result is kept rather than asserted here: an assertion would leave the test with both
    // variables still set.
    const bool made = volume(1);
    vt_test::TempDir dir;
    const std::string bytes = made ? dumped_pass(dir.path() + "/air.bin") : std::string();
    unsetenv("PSX_DDGI_AIR_ENDS");
    unsetenv("PSX_DDGI_LAMP_FULL");
    ddgi_air_reset();
    ASSERT_TRUE(made);
    const size_t line = bytes.find('\n') + 1;
    EXPECT_NE(bytes.find(" level 0 ends 1 tint "), std::string::npos) << bytes.substr(0, line);
    ASSERT_EQ(bytes.size(), line + size_t(192) * 144 * 16 + 48);
    // The header line leaves the floats unaligned in the text: copied out, not cast.
    std::vector<float> air(size_t(192) * 144 * 4);
    std::memcpy(air.data(), bytes.data() + line, air.size() * sizeof(float));
    struct Case {
        int x, y;
        bool floor;
    } cases[] = {{96, 110, true}, {20, 130, true}, {96, 20, false}, {180, 60, false}};
    for (const Case& c : cases) {
        const float* px = air.data() + (size_t(c.y) * 192 + size_t(c.x)) * 4;
        // The ray through the pixel's centre, with z = 1. A floor point is this ray times its
        // depth; a sky point is the ray scaled to a length of 8000. For (96, 20) the length is
        // 1.057, so z is 8000 / 1.057 / 16, about 473.
        const float cam[3] = {(c.x + 0.5f - 96) / 150, (c.y + 0.5f - 72) / 150, 1};
        const float d = ddgi_gl_test::floor_depth(c.y, 144, 150, 200);
        const float len = std::sqrt(cam[0] * cam[0] + cam[1] * cam[1] + 1);
        for (int a = 0; a < 3; ++a) {
            const float want = (c.floor ? cam[a] * d : cam[a] / len * 8000) / 16;
            // The fixed 0.02 is for axes whose value is near zero, such as x at column 96, where a
            // relative bound would allow almost nothing.
            EXPECT_NEAR(px[a], want, 0.002f * std::fabs(want) + 0.02f) << c.x << " " << c.y << " axis " << a;
        }
        EXPECT_FLOAT_EQ(px[3], 1.0f / 16) << "no fog: depth as it is";
    }
}

// The sky over the synthetic floor: lit by the air's shots while it is on, as drawn
// while it is off.
TEST_F(DdgiMapsAir, TheSkyTakesTheAirsLightOnlyWhileItIsOn) {
    constexpr int kW = 192, kH = 144;
    lamp(1, 0, -300, 1500, 3000, 1e6f);
    ASSERT_TRUE(volume(1));
    const std::vector<float> codes = ddgi_gl_test::floor_codes(kW, kH, 150, 200);
    // On a little-endian host the bytes read R 0x20, G 0x30, B 0x40, so the undisturbed sky has a
    // red of 0x20.
    std::vector<uint32_t> picture(size_t(kW) * kH, 0xFF403020u);
    const GLuint colour = gl_create_texture(GL_RGBA8, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    const GLuint depth = gl_create_texture(GL_R32F, kW, kH, GL_RED, GL_FLOAT);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kW, kH, GL_RED, GL_FLOAT, codes.data());
    const GLuint out = gl_create_texture(GL_RGBA8, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE);
    GLuint fbo = 0;
    ASSERT_TRUE(gl_fbo_attach_color(&fbo, out, 0));
    const float view[4] = {150, 150, kW / 2.0f, kH / 2.0f}, rect[4] = {0, 0, 1, 1};
    // Runs the lamp pass and then the composite on the same volume; only the density differs
    // between calls, so a change in red comes from the air.
    auto sky_red = [&](float density) {
        DdgiLampInput& in = ddgi_lamp_input;
        in.air_light = ddgi_air.light[ddgi_air.current];
        in.air_shots = ddgi_air.shots[ddgi_air.current];
        const float box[4] = {ddgi_air.corner[0], ddgi_air.corner[1], ddgi_air.corner[2], kDdgiAirCell};
        std::copy(box, box + 4, in.air_box);
        in.air_density = density;
        ddgi_lamp_pass(0, colour, depth, view, rect, kW, kH);
        // Bound after the lamp pass, so the composite lands in `out` whatever that pass left
        // bound.
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, kW, kH);
        EXPECT_TRUE(ddgi_composite(0, colour, depth, 0, view, rect, kW, kH, 0, 0, 0, 0, 0));
        uint8_t px[4];
        // Rows count from the bottom here: picture row 60 is read at 83. It lies above the centre
        // row 72, in the sky.
        glReadPixels(96, kH - 1 - 60, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return int(px[0]);
    };
    // Two steps of margin keep a rounding difference from passing as light; with no density the
    // sky must come back exactly.
    EXPECT_GT(sky_red(0.02f), 0x20 + 2);
    EXPECT_EQ(sky_red(0.0f), 0x20);
    gl_delete_framebuffers(1, &fbo);
    const GLuint textures[3] = {colour, depth, out};
    gl_delete_textures(3, textures);
}

}  // namespace
}  // namespace gl_test
