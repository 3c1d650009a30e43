// The game layer's one set-up before main, in start-up's order: the capsules' switches
// (a replay asked for reads its capsule, and ends the program when it cannot), the wait for
// a game being restarted, then the run diagnostics (whose frame hook prints the first-frame line the
// launcher waits for), then the language disc the launcher chose, then the game screens' and
// the language texts' and timing hooks, then far rendering's, the vertical camera's and the
// render arena's, then the controls' record with the environment's switches and their frame
// hook, then the mouse-aim probe when asked for, then the HUD's facts for the GPU, then the
// game's timing.
#include <cstdlib>

#include "game/arena/render_arena.h"
#include "game/camera/vertical_camera.h"
#include "game/capsule/capsule.h"
#include "game/controls/controls_state.h"
#include "game/controls/probe.h"
#include "game/diagnostics/run_diagnostics.h"
#include "game/far/far_rendering.h"
#include "game/glue/restart.h"
#include "game/hud/hud_text.h"
#include "game/language/language_disc.h"
#include "game/language/text_hooks.h"
#include "game/language/timing_hooks.h"
#include "game/screens/register.h"
#include "game/timing/timing.h"
#include "host/frame/frame_hooks.h"
#include "platform/clock.h"

namespace {

void diagnostics_setup() {
    namespace d = vantorque::diagnostics;
    d::run().set_program_start(double(platform_monotonic_ns()) / 1e9);
    if (d::environment_switch() >= 0) d::apply_logging_setting(false);
    host_add_frame_hook(d::on_host_frame);
}

// Until the settings menu applies the saved settings, the environment sets the distance.
void view_setup() {
    vantorque::far_rendering::install_hooks(vantorque::screens::hook_registry());
    vantorque::vertical_camera::install_hooks(vantorque::screens::hook_registry());
    vantorque_register_render_arena();
    vantorque::far_rendering::apply_draw_distance_env(std::getenv("PSX_VANTORQUE_DRAW_DISTANCE"));
}

struct GameLayerSetup {
    GameLayerSetup() {
        vantorque::capsule::configure();
        vantorque::restart::wait_for_previous();
        diagnostics_setup();
        vantorque::language::read_launch_language();
        vantorque::screens::register_all(vantorque::screens::hook_registry());
        vantorque::language::register_text_hooks();
        vantorque::language::register_timing_hooks();
        view_setup();
        vantorque::controls::construct_state();
        vantorque::controls::read_switches();
        vantorque::probe::read_switch();
        vantorque_register_hud_text_strokes();
        vantorque::timing::register_all(vantorque::screens::hook_registry());
    }
} setup;

}  // namespace
