// The renderer's diagnostic switches: the geometry diagnostics that pipeline creation
// reads from the environment (its line, and the exact-coverage tint of corrected faces
// in the wide target only), the driver debug output installed on the game's context,
// and the anisotropy level the texture LOD setter keeps.
#include <stdlib.h>

#include <string>

#include "gl_wide_scene.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/present/gl_wide.h"

namespace gl_test {
namespace {

// The pipeline built at kScale with the two variables as given (null: unset); its lines.
std::string pipeline_with(const char* full_yaw, const char* tint) {
    const auto put = [](const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    put("PSX_GEOMETRY_FULL_YAW", full_yaw);
    put("PSX_GEOMETRY_COVERAGE_TINT", tint);
    testing::internal::CaptureStdout();
    // Built afresh: the variables are read as the pipeline is made.
    gl_release_draw_pipeline();
    EXPECT_TRUE(gl_pipeline_at(kScale));
    const std::string out = testing::internal::GetCapturedStdout();
    unsetenv("PSX_GEOMETRY_FULL_YAW");
    unsetenv("PSX_GEOMETRY_COVERAGE_TINT");
    return out;
}

class GlDiagSwitches : public GlWideScene {
  protected:
    void TearDown() override {
        pipeline_with(nullptr, nullptr);
        GlWideScene::TearDown();
    }
};

TEST_F(GlDiagSwitches, TheGeometryDiagnosticsLine) {
    const struct {
        const char *full_yaw, *tint, *line;
    } cases[] = {
        {nullptr, nullptr, nullptr},
        {"0", "", nullptr},
        {"1", nullptr, "full X/Y yaw enabled, exact-coverage tint disabled"},
        {"yes", "1", "full X/Y yaw enabled, exact-coverage tint enabled"},
        {"0", "on", "full X/Y yaw disabled, exact-coverage tint enabled"},
    };
    for (const auto& c : cases) {
        const std::string out = pipeline_with(c.full_yaw, c.tint);
        SCOPED_TRACE(out);
        const size_t at = out.find("morvelant: geometry diagnostics: ");
        if (!c.line) {
            EXPECT_EQ(at, std::string::npos);
            EXPECT_EQ(gl_settings.full_yaw, 0);
            continue;
        }
        EXPECT_NE(out.find(std::string("morvelant: geometry diagnostics: ") + c.line + " (presentation mirror only)\n"),
                  std::string::npos);
        EXPECT_EQ(gl_settings.full_yaw, c.full_yaw && c.full_yaw[0] != '0' ? 1 : 0);
    }
}

TEST_F(GlDiagSwitches, TheCoverageTintMarksCorrectedFacesInTheWideTargetOnly) {
    for (const char* tint : {"1", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(tint ? "tint" : "no tint");
        pipeline_with(nullptr, tint);
        gl_renderer_set_geometry_correction(1);
        // draw_wide also holds VRAM to the software renderer's: the tint is the mirror's.
        const Picture p = draw_wide(
            [](const RendererOps* ops) { precise_rect(ops, kRedPage, 40, 60, 100, 120, 0, 63, 100); }, "tint");
        const uint32_t c = p.at(70, 90);
        EXPECT_GT(c >> 16 & 255, 200u);
        if (tint) {
            // Red mixed 0.55 of the way to (1, 0.15, 0.85).
            EXPECT_NEAR((int)(c & 255), 119, 12);
            EXPECT_NEAR((int)(c >> 8 & 255), 21, 12);
        } else {
            EXPECT_LT(c & 255, 16u);
        }
    }
}

TEST(GlDiagOutput, TheDebugOutputIsInstalledOnTheGamesContextWhenAskedFor) {
    for (int asked : {1, 0}) {
        gl_renderer_set_debug_output(asked);
        ASSERT_TRUE(presenter_on(64, 64, 1));
        EXPECT_EQ(gl_renderer_debug_output_on(), asked);
    }
}

TEST(GlDiagOutput, TheTextureLodKeepsItsAnisotropyLevel) {
    const struct {
        int asked, kept;
    } cases[] = {{0, 1}, {-3, 1}, {4, 4}, {16, 16}, {64, 16}};
    for (const auto& c : cases) {
        gl_renderer_set_texture_lod(1, c.asked);
        EXPECT_EQ(gl_renderer_get_anisotropy(), c.kept) << c.asked;
    }
    gl_renderer_set_texture_lod(0, 1);
}

}  // namespace
}  // namespace gl_test
