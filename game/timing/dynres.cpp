// The dynamic-resolution policy over its own controller. While it is on and the supported
// disc plays it is the one driver of the scale: the host's own feed is turned off, with a
// line.
#include "game/timing/dynres.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "game/diagnostics/run_diagnostics.h"
#include "game/neighbours/neighbours.h"
#include "game/screens/guest.h"
#include "game/selection/selection.h"
#include "game/timing/timing_runtime.h"
#include "host/frame/frame_hooks.h"

namespace vantorque::dynamic_resolution {
namespace {

using timing::runtime;

constexpr double kBudget = 0.016683350016683352;  // 1 / 59.94
// Half a budget: the most a switch may count for in the controller, however long it took.
constexpr double kMostSwitch = 0.008341675008341676;

// chosen is the scale last asked for and the controller's ceiling, 0 while there is none; started
// is the scale of the last restart, and 0 makes the next driven frame restart. A last_frame of 0
// means there is no earlier frame to measure from.
struct State {
    bool enabled = false;
    int chosen = 0, started = 0;
    bool previously_live = false, previously_late = false;
    double last_frame = 0, last_gpu_ms = 0;
    DynresController controller;
    DynresSample sample{};
    double work_scale = 1.0;
    bool replay_hold = false;
    int env = -2;  // -2: not read yet
};

State& state() {
    static State s;
    return s;
}

// The chosen scale is both ceiling and start, and the floor is at most 1: for 4 the controller
// works between 1 and 4, beginning at 4. Zeroing last_frame makes the next frame only a baseline,
// so time from before the restart is not measured.
void restart(int scale) {
    State& s = state();
    s.chosen = s.started = scale;
    s.previously_late = false;
    DynresGpuConfig settings;
    dynres_controller_defaults(&settings);
    dynres_controller_reset(s.controller, &settings, std::min(scale, 1), scale, scale);
    s.last_frame = 0;
}

void one_driver() {
    if (!runtime().host_feed_on()) return;
    runtime().host_feed_off();
    std::fputs("vantorque: dynamic resolution follows the game's policy; the host's own feed is off\n", stdout);
}

// The settings menu over the picture: it wants to render, and is presented by the game's
// path, open, or not a layer of its own.
bool menu_visible() {
    const uint32_t bits = runtime().menu_render_request();
    // Bit 0x10 is required; 0x30 alone does not count as visible, while 0x10, 0x31 and 0x38 do.
    return (bits & 0x10u) && ((bits & 0x08u) || (bits & 0x07u) || !(bits & 0x20u));
}

bool busy_screen() {
    const uint32_t pause = screens::guest().read8(0x8007145Cu);
    return pause == 2 || pause == 3 || pause == 4 || selection::change_notice_recent();
}

void log_window(const State& s) {
    const DynresController& k = s.controller;
    // A held window is marked as held even when GPU timing was absent too.
    const char* suffix = s.sample.hold ? ", held" : k.gpu_timing ? "" : ", no GPU timing";
    diagnostics::log("dynamic resolution window: %dx, GPU load %.2f, %d late%s", k.level(), k.last_load(),
                     k.last_late(), suffix);
}

void apply(State& s, int target, double now) {
    const int current = runtime().internal_scale();
    if (target == current) return;
    const double t0 = runtime().now_seconds();
    if (runtime().set_internal_scale(target)) {
        const double t1 = runtime().now_seconds();
        // The controller gets the capped time, the printed line the real one: a 20 ms switch
        // counts as about 8.3 ms.
        dynres_controller_note_switch(s.controller, std::min(t1 - t0, kMostSwitch));
        const char* reason = s.controller.reason();
        std::printf("vantorque: dynamic resolution %dx to %dx, GPU load %.2f, %s, %.1f ms\n", current, target,
                    s.controller.last_load(), reason ? reason : "", (t1 - t0) * 1000);
        return;
    }
    // The host kept its scale, so the controller goes back to it, and a ten-second hold follows
    // the refusal.
    dynres_controller_set_level(s.controller, current);
    dynres_controller_hold(s.controller, now, 10.0);
    std::printf("vantorque: dynamic resolution %dx refused, staying at %dx\n", target, current);
}

}  // namespace

void install() {
    host_add_frame_hook(dynres_frame);
    read_environment();
}

void read_environment() {
    State& s = state();
    // Being set is enough here, even to an empty value.
    s.replay_hold = std::getenv("PSX_VANTORQUE_CAPSULE_REPLAY") != nullptr;
    const char* work = std::getenv("PSX_DYNRES_WORK_SCALE");
    s.work_scale = work ? std::atof(work) : 1.0;
    if (dynres_env_override() >= 0) set_enabled(dynres_env_override() != 0);
}

void set_enabled(bool on) {
    State& s = state();
    // PSX_DYNRES wins over the caller: with it at 0, a request to turn the policy on is read as
    // off.
    if (dynres_env_override() >= 0) on = dynres_env_override() != 0;
    if (on == s.enabled) return;
    s.enabled = on;
    runtime().set_gpu_timing(on ? 1 : 0);
    const int current = runtime().internal_scale();
    // The controller may have left a lower scale, so turning the policy off brings the chosen one
    // back. With chosen at 0 the present scale stays.
    if (!on && s.chosen && s.chosen != current && !runtime().set_internal_scale(s.chosen))
        std::printf("vantorque: dynamic resolution off, the scale %dx was refused, %dx stays\n", s.chosen, current);
    // Makes the first driven frame after the policy is turned on again restart the controller, so
    // old timing is not carried over.
    s.started = 0;
}

// A refused scale leaves the choice as it was; an accepted one becomes the new ceiling at once if
// the policy is on.
bool set_scale(int32_t scale) {
    if (!runtime().set_internal_scale(scale)) return false;
    state().chosen = scale;
    if (state().enabled) restart(scale);
    return true;
}

bool enabled() { return state().enabled; }
int chosen_scale() { return state().chosen ? state().chosen : runtime().internal_scale(); }
const DynresSample& last_sample() { return state().sample; }
const DynresController& controller() { return state().controller; }

void reset() { state() = State{}; }

}  // namespace vantorque::dynamic_resolution

namespace dr = vantorque::dynamic_resolution;

extern "C" {

int dynres_env_override(void) {
    int& env = dr::state().env;
    // Text without a leading number reads as 0, which means off; callers here treat values below 0
    // as no override.
    if (env == -2) {
        const char* v = std::getenv("PSX_DYNRES");
        env = v ? std::atoi(v) : -1;
    }
    return env;
}

double dynres_now_seconds(void) { return vantorque::timing::runtime().now_seconds(); }

void dynres_frame(void) {
    using vantorque::timing::runtime;
    dr::State& s = dr::state();
    // It reads the game's pause byte: on another disc the host's own feed drives alone.
    if (!s.enabled || !runtime().game_awake()) return;
    if (s.started < 1) dr::restart(s.chosen ? s.chosen : runtime().internal_scale());
    // At a scale of 1 there is no lower step to take, and the host's own feed is left as it is.
    if (s.started <= 1) return;
    dr::one_driver();
    const double now = dynres_now_seconds();
    uint32_t frames = 0;
    const double gpu_ms = runtime().gpu_time_total(&frames);
    if (s.last_frame == 0) {
        s.last_frame = now, s.last_gpu_ms = gpu_ms;
        return;
    }
    const bool live = !runtime().capture_slot_state() && !runtime().capture_slot_kind();
    if (live && !s.previously_live) dr::dynres_controller_hold(s.controller, now, 1.0);
    s.previously_live = live;
    const double dt = now - s.last_frame;
    // The GPU total is cumulative: a rise from 1000 to 1030 ms over 2 frames makes g 0.030 and p
    // 0.015 seconds. A total that did not rise gives 0.
    const double g = frames && gpu_ms > s.last_gpu_ms ? (gpu_ms - s.last_gpu_ms) / 1000 : 0;
    const double p = frames ? g / frames : 0;
    // A long GPU-bound frame right after a late one counts as four budgets.
    const bool stalled = dt > 4 * dr::kBudget && p >= 0.75 * dt && s.previously_late;
    const bool hold = !live || dr::busy_screen() || dr::menu_visible() || s.replay_hold;
    // Only a stalled frame has its time replaced: 100 ms goes in as about 66.7 ms.
    s.sample = {dr::kBudget, stalled ? 4 * dr::kBudget : dt, s.work_scale * g, hold, frames ? int32_t(frames) : -1};
    // Set after stalled has used the previous frame's value. Late means over about 18.4 ms with
    // the GPU busy for at least three quarters of it.
    s.previously_late = dt > 1.1 * dr::kBudget && p >= 0.75 * dt;
    s.last_frame = now, s.last_gpu_ms = gpu_ms;
    // Read before the submit, since a change in either count afterwards is what shows that a
    // window has ended and should be logged.
    const uint64_t evaluated = s.controller.evaluated(), dropped = s.controller.dropped();
    const int target = dr::dynres_controller_submit(s.controller, now, &s.sample);
    if (s.controller.evaluated() != evaluated || s.controller.dropped() != dropped) dr::log_window(s);
    dr::apply(s, target, now);
}

}  // extern "C"
