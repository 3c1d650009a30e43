// Whether an option can be used while the game runs: its prerequisites asked of the GPU's
// and the renderer's switches as they stand, a chain of them followed to its root.
#include <gtest/gtest.h>

#include "game/menu/switches.h"
#include "gpu/wide/gpu_enhance.h"
#include "renderer_gl/backend/gl_settings.h"

namespace {

// Puts the actual GPU and renderer switches into a chosen state, then checks which option keys
// count as available and which options count as switched on. Running describes one complete state
// with everything off by default, and apply() writes all seven switches, so no case inherits one
// from the case before. The switches outlive a test, so both tests finish by applying an all-off
// state.
struct Running {
    bool geometry = false, occlusion = false, fade = false, lamps = false, shadows = false, sun = false, air = false;
    void apply() const {
        gpu_set_geometry_correction(geometry);
        gl_renderer_set_ssao(occlusion);
        gl_renderer_set_smooth_fade(fade);
        gl_renderer_set_ddgi_lamps(lamps);
        gl_renderer_set_ddgi_shadows(shadows);
        gl_renderer_set_ddgi_sun(sun);
        gl_renderer_set_ddgi_air(air);
    }
};

TEST(MenuSwitches, AnOptionIsAvailableWhenItsPrerequisitesRun) {
    struct Case {
        const char* key;
        Running running;
        bool available;
    };
    // Fields that are not named stay false. Designated initialisers have to follow the order in
    // which Running declares its fields.
    const Running geometry{.geometry = true};
    const Running occlusion_alone{.occlusion = true};
    const Running occlusion{.geometry = true, .occlusion = true};
    const Running shadows{.geometry = true, .shadows = true};
    const Running sun{.geometry = true, .shadows = true, .sun = true};
    const Running air{.geometry = true, .air = true};
    const Running fade_alone{.fade = true};
    const Running fade{.geometry = true, .fade = true};
    // Chains are broken at different links. Occlusion reach fails with geometry alone because
    // occlusion itself is off, and with occlusion alone because geometry, one step further back,
    // is off. An option without prerequisites is available with everything off, while an unknown
    // key is simply unavailable.
    const Case cases[] = {
        {"vantorque.hud_scale", {}, true},
        {"vantorque.perspective_textures", {}, false},
        {"vantorque.perspective_textures", geometry, true},
        {"vantorque.occlusion_reach", occlusion_alone, false},  // ambient occlusion needs the geometry
        {"vantorque.occlusion_reach", occlusion, true},
        {"vantorque.occlusion_reach", geometry, false},
        {"vantorque.sun_turn", shadows, false},
        {"vantorque.sun_turn", sun, true},
        {"vantorque.air_haze", geometry, false},
        {"vantorque.air_haze", air, true},
        {"vantorque.fog_shape", fade, true},
        {"vantorque.fog_shape", fade_alone, false},  // the fade's own prerequisite
        // The controls and the achievements do not run here.
        {"vantorque.horizontal_sensitivity", geometry, false},
        {"vantorque.psionic_keys_use", geometry, false},
        {"vantorque.achievements_popup_time", geometry, false},
        {"vantorque.look_speed", geometry, false},
        {"vantorque.no_such_option", geometry, false},
    };
    for (const Case& c : cases) {
        c.running.apply();
        EXPECT_EQ(vantorque::settings::option_available(c.key), c.available) << c.key;
    }
    Running{}.apply();
}

TEST(MenuSwitches, OnlyTheNamedSwitchesAnswer) {
    // Positional values, one for each field; a field added to Running would stay false here until
    // this list grows too.
    Running all{true, true, true, true, true, true, true};
    all.apply();
    const vantorque::settings::Option* hud = vantorque::settings::find_option("vantorque.hud_scale");
    const vantorque::settings::Option* geometry = vantorque::settings::find_option("vantorque.geometry_correction");
    // Stops the test on a missing option, since both pointers are dereferenced below.
    ASSERT_TRUE(hud && geometry);
    // Every switch is on here, so the false answer does not mean that something is off. The same
    // option counts as available in the test above: being usable and being a running switch are
    // separate questions.
    EXPECT_FALSE(vantorque::menu::switch_is_on(*hud)) << "not a switch the running game holds";
    EXPECT_TRUE(vantorque::menu::switch_is_on(*geometry));
    Running{}.apply();
}

}  // namespace
