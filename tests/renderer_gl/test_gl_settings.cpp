// The settings functions: each setter's rule, the reason the synchronised ones give the
// sync seam, and the queued ones' opcodes in call order (this build runs them at once).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "renderer_gl/gl_present.h"
#include "renderer_gl/gl_present_internal.h"
#include "renderer_gl/gl_settings.h"
#include "renderer_gl/gl_wide.h"

namespace {

struct Case {
    const char* name;
    std::function<void()> call;
    std::function<int()> stored;
    int want;
    const char* reason;  // null for a queued setter
};

TEST(GlSettings, EachSetterStoresWhatItsRuleSays) {
    const Case cases[] = {
        {"aspect 0:9 gives 4:3", [] { gl_renderer_set_display_aspect(0, 9); },
         [] { return gl_presenter.aspect_n * 10 + gl_presenter.aspect_d; }, 43, nullptr},
        {"aspect 16:9", [] { gl_renderer_set_display_aspect(16, 9); },
         [] { return gl_presenter.aspect_n * 10 + gl_presenter.aspect_d; }, 169, nullptr},
        {"lod anisotropy 0 gives 1", [] { gl_renderer_set_texture_lod(1, 0); }, [] { return gl_settings.anisotropy; },
         1, "gl_renderer_set_texture_lod"},
        {"lod anisotropy 64 gives 16", [] { gl_renderer_set_texture_lod(1, 64); },
         [] { return gl_settings.anisotropy; }, 16, "gl_renderer_set_texture_lod"},
        {"multisampling 1 is off", [] { gl_renderer_set_multisampling(1); }, gl_renderer_get_multisampling, 0, nullptr},
        {"multisampling 4 asks 4", [] { gl_renderer_set_multisampling(4); }, gl_renderer_get_multisampling, 4, nullptr},
        {"arena level 7 gives 3", [] { gl_renderer_set_arena_level(7); }, [] { return gl_settings.arena_level; }, 3,
         nullptr},
        {"arena level 0 gives 1", [] { gl_renderer_set_arena_level(0); }, [] { return gl_settings.arena_level; }, 1,
         nullptr},
        {"ssao view 9 gives 0", [] { gl_renderer_set_ssao_view(9); }, [] { return gl_settings.ssao_view; }, 0,
         "gl_renderer_set_ssao_view"},
        {"ssao view 4", [] { gl_renderer_set_ssao_view(4); }, [] { return gl_settings.ssao_view; }, 4,
         "gl_renderer_set_ssao_view"},
        {"probe lighting unavailable keeps ddgi off", [] { gl_renderer_set_ddgi(1); }, gl_renderer_get_ddgi, 0,
         "gl_renderer_set_ddgi"},
        {"ablation mode 4 gives 0", [] { gl_renderer_set_ws_ablate(4); },
         [] { return int(gl_renderer_get_ws_ablate()); }, 0, "gl_renderer_set_ws_ablate"},
        {"strength clamped to 2", [] { gl_renderer_set_ddgi_strength(5.0f); },
         [] { return int(gl_settings.ddgi_strength * 10); }, 20, "gl_renderer_set_ddgi_strength"},
        {"ssao radius 0 is kept out", [] { gl_renderer_set_ssao_shape(0.0f, 0.25f); },
         [] { return int(gl_renderer_get_ssao_radius() * 100) * 1000 + int(gl_renderer_get_ssao_strength() * 100); },
         16000025, "gl_renderer_set_ssao_shape"},
        {"hidden rows -3 give 0", [] { gl_renderer_set_hidden_rows(-3); }, [] { return gl_presenter.hidden_rows; }, 0,
         nullptr},
        {"arena list clamped to 64 pairs", [] {
             static int32_t pairs[200];
             gl_renderer_set_arena_list(pairs, 100);
         }, [] { return gl_settings.arena_list_count; }, 64, nullptr},
    };
    for (const Case& c : cases) {
        gl_render_sync("");
        c.call();
        EXPECT_EQ(c.stored(), c.want) << c.name;
        if (c.reason) {
            EXPECT_STREQ(gl_render_last_sync_reason(), c.reason) << c.name;
        }
    }
    gl_renderer_set_display_aspect(4, 3);
    gl_renderer_set_multisampling(0);
}

TEST(GlSettings, InterpolationHasNoThreadAndSaysItIsDisabled) {
    struct Interp {
        double target;
        int kind;
        double asked;
    } cases[] = {{24.0, 0, 59.94}, {-5.0, 1, -1.0}, {120.0, 2, 120.0}};
    for (const Interp& c : cases) {
        testing::internal::CaptureStdout();
        gl_renderer_set_interpolation(1, 59.94, c.target, c.kind);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("morvelant: GL frame interpolation disabled (host 59.9 Hz)\n"), std::string::npos) << out;
        EXPECT_DOUBLE_EQ(gl_interp_asked_target(), c.asked) << c.target;
        int enabled = -1;
        double host = 0, target = -2;
        gl_renderer_get_interp_status(&enabled, nullptr, nullptr, &host, &target, nullptr);
        EXPECT_EQ(enabled, 0);
        EXPECT_DOUBLE_EQ(host, 59.94);
        EXPECT_EQ(target, 0.0);
        EXPECT_FALSE(gl_renderer_geometry_interp_on());
    }
}

TEST(GlSettings, QueuedSettersRunInCallOrderUnderTheirOpcodes) {
    const uint64_t first = gl_executed_opcode_count();
    gl_renderer_set_arena_enabled(1);
    gl_renderer_set_hidden_rows(2);
    gl_renderer_invalidate_history();
    gl_renderer_suspend_interpolation(1);
    gl_renderer_set_game_mode(13, 1);
    const int32_t source[3] = {1, 2, 3};
    gl_renderer_set_prim_source(source);
    const int want[] = {GL_OP_ARENA_ENABLED, GL_OP_HIDDEN_ROWS, GL_OP_INVALIDATE_HISTORY, GL_OP_SUSPEND_INTERP,
                        GL_OP_GAME_MODE, GL_OP_PRIM_SOURCE};
    ASSERT_EQ(gl_executed_opcode_count() - first, std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(gl_executed_opcode(first + i), want[i]) << i;
    EXPECT_EQ(gl_presenter.hidden_rows, 2);
    EXPECT_EQ(gl_presenter.forced, 8);
    int suspended = 0;
    gl_renderer_get_interp_status(nullptr, &suspended, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(suspended, 1);
    gl_renderer_suspend_interpolation(0);
    gl_renderer_set_hidden_rows(0);
    gl_renderer_set_prim_source(nullptr);
    EXPECT_EQ(gl_settings.prim_source_present, 0);
}

TEST(GlSettings, TwoEqualSuspendRequestsQueueOneCommand) {
    gl_renderer_suspend_interpolation_menu(0);
    const uint64_t first = gl_executed_opcode_count();
    gl_renderer_suspend_interpolation_menu(1);
    gl_renderer_suspend_interpolation_menu(1);
    EXPECT_EQ(gl_executed_opcode_count() - first, 1u);
    gl_renderer_suspend_interpolation_menu(0);
    EXPECT_EQ(gl_executed_opcode_count() - first, 2u);
}

TEST(GlSettings, TheSunPointsFromItsAngles) {
    gl_renderer_set_sun(1, 90.0f, 0.0f);
    EXPECT_NEAR(gl_settings.sun[0], 1.0f, 1e-6);
    EXPECT_NEAR(gl_settings.sun[1], 0.0f, 1e-6);
    EXPECT_EQ(gl_settings.sun[3], 1.0f);
    gl_renderer_set_sun(-1, 35.0f, 50.0f);
    EXPECT_EQ(gl_settings.sun[0], 0.0f);
    EXPECT_EQ(gl_settings.sun[3], -1.0f);
}

}  // namespace
