// The vertical camera's frame: the renderer hook applies the field of view and the pitch
// at the frame render routine's entry; its return (camera_sites.cpp) takes them back.
#include "game/camera/vertical_camera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/camera/camera_internal.h"
#include "game/far/far_rendering.h"
#include "game/far/view_runtime.h"

namespace vantorque::vertical_camera {
namespace {

constexpr uint32_t kOfy = 25, kH = 26;
constexpr uint32_t kPauseByte = 0x8007145Cu, kModeByte = 0x800716F0u;

uint16_t gte_h(const cpu_state* ctx) { return uint16_t(ctx->gte_ctrl[kH] & 0xFFFF); }

// The new H for the field of view, and the scale it gives; 1.0 when the view stays.
double apply_field_of_view(cpu_state* ctx) {
    State& s = state();
    const view::Runtime& rt = view::runtime();
    const screens::Memory m = screens::memory(ctx);
    const uint16_t h = gte_h(ctx);
    const uint32_t pause = m.read8(kPauseByte);
    if (s.fov == 100 || h == 0 || !rt.geometry_correction() || pause == 1 || pause >= 5 || m.read8(kModeByte) == 3 ||
        rt.pointer_active())
        return 1.0;
    const uint32_t wanted = (uint32_t(h) * 100 + uint32_t(s.fov) / 2) / uint32_t(s.fov);
    const uint16_t new_h = uint16_t(std::clamp<uint32_t>(wanted, 1, 65535));
    s.saved_h = h;
    s.applied_h = new_h;
    s.ctx = ctx;
    rt.gte_ctc2(ctx, kH, new_h);
    return double(new_h) / double(h);
}

}  // namespace

State& state() {
    static State s;
    return s;
}

std::atomic<uint32_t>& frame_count() {
    static std::atomic<uint32_t> n{0};
    return n;
}

bool shadow_pass() { return screens::shadow_pass_active(); }
bool in_level(cpu_state* ctx) { return far_rendering::in_level_play(screens::memory(ctx)); }

double clamp_pitch(double p) { return std::isfinite(p) ? std::clamp(p, -22.0, 22.0) : 0.0; }

int64_t horizon_16(double p) { return std::llround((std::tan(clamp_pitch(p) * kPitchUnit) * 160 + 120) * 65536); }

void restore_projection_distance(cpu_state* ctx) {
    State& s = state();
    if (s.saved_h == 0) return;
    view::runtime().reset_x_stretch_factor();
    if (gte_h(ctx) == s.applied_h) view::runtime().gte_ctc2(ctx, kH, s.saved_h);
    s.saved_h = 0;
}

void reset_projection(cpu_state* ctx, bool horizon) {
    State& s = state();
    const bool had = s.shift;
    const uint32_t last = s.offset;
    s.slope = 0.0;
    s.horizon = 120;
    s.offset = kCentre;
    s.shift = false;
    const view::Runtime& rt = view::runtime();
    if (horizon && rt.horizon_y() != 120.0) rt.set_horizon_y(120.0);
    if (had || last != kCentre) rt.gte_ctc2(ctx, kOfy, kCentre);
}

void renderer_hook(cpu_state* ctx, uint32_t) {
    if (shadow_pass()) return;
    State& s = state();
    const view::Runtime& rt = view::runtime();
    restore_projection_distance(ctx);
    if (!in_level(ctx)) {
        rt.set_x_stretch_factor(1.0);
        reset_projection(ctx, true);
        return;
    }
    const double e = apply_field_of_view(ctx);
    rt.set_x_stretch_factor(e);
    frame_count().fetch_add(1);
    rt.look_update();
    if (shadow_pass()) return;
    const int64_t unscaled = horizon_16(s.pitch);
    int64_t y = unscaled;
    if (e != 1.0) y = std::llround(double(y - kCentre) * e) + kCentre;
    if (y == kCentre) {
        reset_projection(ctx, true);
        return;
    }
    s.slope = double(unscaled - kCentre) / kSlopeUnit;
    s.horizon = int((y + 0x8000) >> 16);
    s.offset = uint32_t(y);
    s.shift = true;
    s.ctx = ctx;
    rt.gte_ctc2(ctx, kOfy, uint32_t(y));
    if (rt.horizon_y() != double(y) / 65536.0) rt.set_horizon_y(double(y) / 65536.0);
}

void set_pitch(double p) {
    if (shadow_pass() || !std::isfinite(p)) return;
    state().pitch = std::clamp(p, -22.0, 22.0);
}

void reset_pitch() {
    if (!shadow_pass()) state().pitch = 0.0;
}

double pitch() { return state().pitch; }
void set_free_aim(int on) { state().free_aim = on != 0; }
bool free_aim() { return state().free_aim; }
void set_field_of_view(int degrees) { state().fov = std::clamp(degrees, 85, 125); }
int field_of_view() { return state().fov; }

int in_play() { return far_rendering::in_level_play() ? 1 : 0; }

bool combat_active(const screens::Memory& m) {
    return far_rendering::in_level_play(m) && m.read8(kPauseByte) == 0 && m.read8(kModeByte) != 3 &&
           !view::runtime().pointer_active();
}

int horizon_y() { return shadow_pass() || !state().shift || !in_play() ? 120 : state().horizon; }
int screen_offset_y() { return shadow_pass() || !state().shift || !in_play() ? int(kCentre) : int(state().offset); }
double pitch_slope() { return state().slope; }
uint32_t renderer_frame_count() { return frame_count().load(); }
uint32_t state_load_generation() { return state().load_generation; }

void reset() {
    state() = State{};
    frame_count().store(0);
}

}  // namespace vantorque::vertical_camera
