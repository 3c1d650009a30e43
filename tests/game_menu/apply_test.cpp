// The settings handed to the running game, read back from the renderer's and the GPU's
// switches and from recording fakes of the features still neutral here.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <string>

#include "apply_fakes.h"
#include "game/camera/vertical_camera.h"
#include "game/controls/controls.h"
#include "game/glue/wake.h"
#include "game/settings/apply.h"
#include "game/settings/catalog.h"
#include "game/settings/live.h"
#include "gpu/renderer/renderer.h"
#include "gpu/wide/gpu_enhance.h"
#include "host/host_services.h"
#include "keybinds_folder.h"
#include "renderer_gl/backend/gl_settings.h"

namespace s = vantorque::settings;

namespace {

// Hands settings to the running game through apply_all, apply_changed and two single appliers,
// then reads the result from the renderer, the GPU, the host, the controls and the camera. These
// variables can override what the settings say, so the fixture removes them and resets the live
// state before and after each test. Tests that loop over cases with different variables or discs
// call clear() again for each case.
const char* const kVariables[] = {"PSX_RENDER_THREAD", "PSX_VANTORQUE_CAPSULE_REPLAY", "PSX_GEOMETRY_CORRECTION",
                                  "PSX_TEXTURE_CORRECTION", "PSX_VANTORQUE_MOUSE_SENSITIVITY_Y",
                                  "PSX_VANTORQUE_MOUSE_AIM"};

class Apply : public ::testing::Test {
protected:
    void SetUp() override {
        clear();
        // The controls and the camera take settings only on the supported disc, so without this
        // the tests of mouse aim and field of view would see no change.
        vantorque::wake::note_disc_serial(vantorque::wake::kSupportedSerial);
    }
    void TearDown() override {
        clear();
        vantorque::wake::note_disc_serial("");
    }
    static void clear() {
        for (const char* v : kVariables) unsetenv(v);
        s::reset_live_state();
        // Back to -1, so a call that never came cannot pass for the value left by an earlier case.
        apply_record = ApplyRecord{};
    }
    KeybindsFolder keys_;
};

user_settings complete(const std::map<std::string, std::int32_t>& values) {
    user_settings r = settings_defaults();
    // The found option is used directly, so each key must be one the catalog knows.
    for (const auto& [key, value] : values) s::find_option(key)->set(r, value);
    return s::with_defaults(r);
}

TEST_F(Apply, TheRecordReachesItsServices) {
    struct Case {
        const char* what;
        std::map<std::string, const char*> env;
        std::map<std::string, std::int32_t> values;
        bool geometry_off;
        bool render_thread_off;
        // True unless a case says otherwise; the one that does is the replay with
        // high_precision_camera at 0.
        bool smooth_turning = true;
    };
    // Outside a replay the file's 0 for geometry correction or the render thread does not count,
    // and both end up on. In a replay the file's 0 is obeyed. The render thread's variable at 0
    // turns it off in a plain run too.
    const Case cases[] = {
        {"a plain run", {}, {{"vantorque.geometry_correction", 0}}, false, false},
        {"render thread variable 0", {{"PSX_RENDER_THREAD", "0"}}, {}, false, true},
        {"render thread off in the file", {}, {{"vantorque.render_thread", 0}}, false, false},
        {"a replay without geometry correction",
         {{"PSX_VANTORQUE_CAPSULE_REPLAY", "1"}},
         {{"vantorque.geometry_correction", 0}, {"vantorque.perspective_textures", 1},
          {"vantorque.high_precision_camera", 0}},
         true, false, false},
        {"a replay with the render thread off",
         {{"PSX_VANTORQUE_CAPSULE_REPLAY", "1"}},
         {{"vantorque.render_thread", 0}, {"vantorque.geometry_correction", 1}},
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        for (const auto& [name, value] : c.env) setenv(name.c_str(), value, 1);
        // Starts the switch at the opposite of what is expected, so the check below passes only if
        // apply_all sets it. The plain run starts at 0 and must end on; the replay without
        // correction starts at 1 and must end off.
        gpu_set_geometry_correction(c.geometry_off ? 1 : 0);
        s::apply_all(complete(c.values));
        EXPECT_EQ(gpu_geometry_correction_enabled() != 0, !c.geometry_off);
        EXPECT_EQ(gl_settings.full_yaw != 0, c.smooth_turning);
        EXPECT_EQ(apply_record.render_thread_wanted, c.render_thread_off ? 0 : 1);
        EXPECT_TRUE(vantorque::controls::mouse_aim_on()) << "on by default";
        EXPECT_TRUE(vantorque::controls::shared_vertical_speed()) << "separate vertical speed is off by default";
    }
}

TEST_F(Apply, AnOwnVerticalSpeedVariableKeepsTheFilesSpeed) {
    setenv("PSX_VANTORQUE_MOUSE_SENSITIVITY_Y", "0.3", 1);
    // 0.5 differs from both the variable's 0.3 and the file's 1.25, so finding it unchanged shows
    // that apply_all wrote neither.
    vantorque::controls::set_vertical_sensitivity(0.5);
    user_settings r = complete({});
    r.game.vertical_sensitivity.choose(1.25);
    s::apply_all(r);
    EXPECT_DOUBLE_EQ(vantorque::controls::vertical_sensitivity(), 0.5) << "not applied";
    EXPECT_FALSE(vantorque::controls::shared_vertical_speed());
}

TEST_F(Apply, TextureFilteringRows) {
    struct Row {
        std::int32_t index;
        int mode, lod, anisotropy;
    };
    // Index 4 gives an anisotropy of 4 and index 6 gives 16. Indices outside the list end like its
    // ends: -2 as 0, and 9 as 7.
    const Row rows[] = {{0, 0, 0, 1}, {1, 1, 0, 1}, {2, 1, 1, 1}, {4, 1, 1, 4},
                        {6, 1, 1, 16}, {7, 3, 0, 1}, {9, 3, 0, 1}, {-2, 0, 0, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        s::apply_texture_filtering(r.index);
        EXPECT_EQ(gl_settings.texture_lod, r.lod);
        EXPECT_EQ(gl_settings.anisotropy, r.anisotropy);
    }
}

TEST_F(Apply, ResolutionTexts) {
    struct Case {
        const char* text;
        std::int32_t width, height;
    };
    // The whole text must be a width, an x and a height. A trailing space, a zero width, a missing
    // height or a number too large for 32 bits each lead to 0 by 0.
    const Case cases[] = {{"2560x1440", 2560, 1440}, {"2560x1440 ", 0, 0}, {"0x720", 0, 0},
                          {"1280x", 0, 0},           {"", 0, 0},           {"99999999999x2", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Gives each case a size to replace: a refused text must end at 0 by 0 and not leave 640
        // by 480 standing.
        host_set_window_size(640, 480);
        s::apply_resolution(c.text);
        // Starting at -1 keeps outputs that were never written from passing as the expected 0.
        std::int32_t w = -1, h = -1;
        host_saved_window_size(&w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

TEST_F(Apply, ChangedLightingKeepsTheAirOff) {
    // Switched on first, so the 0 read below has to come from applying the lighting change.
    gl_renderer_set_ddgi_air(1);
    s::record_change("vantorque.air_haze", 40);
    s::apply_changed();
    EXPECT_EQ(gl_settings.ddgi_air, 0);
    EXPECT_EQ(gl_settings.ddgi_environment, 0);
}

TEST_F(Apply, DiagnosticViews) {
    struct Case {
        std::int32_t view;
        int ssao_view, mesh, uv, oracle;
    };
    // Nothing is cleared between the views, so each one must also switch off what the one before
    // it turned on. View 5 has to undo the SSAO view 3, and view 0 the mesh view.
    for (const Case c : {Case{7, 2, 0, 0, 1}, Case{3, 3, 0, 0, 0}, Case{5, 0, 1, 0, 0}, Case{0, 0, 0, 0, 0}}) {
        SCOPED_TRACE(c.view);
        s::live_settings.game.diagnostic_view.choose(c.view);
        // The view is chosen straight on the live record, without record_change, so its flag is
        // raised by hand for apply_changed to act on.
        s::diagnostic_view_changed = true;
        s::apply_changed();
        EXPECT_EQ(gl_settings.ssao_view, c.ssao_view);
        EXPECT_EQ(gl_settings.mesh_view, c.mesh);
        EXPECT_EQ(gl_settings.uv_view, c.uv);
        EXPECT_EQ(gl_settings.zbuffer_oracle, c.oracle);
    }
}

TEST_F(Apply, ChangedOptionsOnly) {
    // Mouse aim is on by default, so finding it still off shows that apply_changed did not apply
    // the whole record.
    vantorque::controls::set_mouse_aim(0);
    vantorque::vertical_camera::set_field_of_view(125);
    s::record_change("vantorque.field_of_view", 95);
    s::apply_changed();
    EXPECT_FALSE(vantorque::controls::mouse_aim_on()) << "unchanged options stay";
    EXPECT_LT(vantorque::vertical_camera::field_of_view(), 125);
}

}  // namespace

// Settings are the player's on every disc; the controls and the camera reach game addresses
// and wait for the supported one.
TEST_F(Apply, AnotherDiscTakesTheRenderersSettingsAndNotTheGameLayers) {
    struct Case {
        const char* serial;
        bool game_layer;
    };
    for (const Case c : {Case{"SLUS-09921", true}, Case{"SLUS-99999", false}, Case{"", false}}) {
        SCOPED_TRACE(c.serial);
        clear();
        vantorque::wake::note_disc_serial(c.serial);
        vantorque::controls::set_mouse_aim(0);
        vantorque::vertical_camera::set_field_of_view(125);
        // The renderer's values start away from the expected ones, so an anisotropy of 4 and SSAO
        // at 0 must come from the settings on each disc.
        gl_renderer_set_texture_lod(0, 1);
        gl_renderer_set_ssao(1);
        s::apply_all(complete({{"vantorque.texture_filtering", 4}, {"vantorque.field_of_view", 85}}));
        EXPECT_EQ(gl_settings.anisotropy, 4) << "the renderer's";
        EXPECT_EQ(vantorque::controls::mouse_aim_on(), c.game_layer) << "on by default";
        EXPECT_EQ(vantorque::vertical_camera::field_of_view() < 125, c.game_layer);

        // Back to 125, so the second half tests apply_changed by itself and not what apply_all
        // left behind.
        vantorque::vertical_camera::set_field_of_view(125);
        s::record_change("vantorque.ambient_occlusion", 0);
        s::record_change("vantorque.field_of_view", 95);
        s::apply_changed();
        EXPECT_EQ(gl_settings.ssao, 0) << "a changed renderer option";
        EXPECT_EQ(vantorque::vertical_camera::field_of_view() < 125, c.game_layer);
    }
}
