// The vertical camera's state, shared by its files; all on the guest's thread except the
// frame count.
#pragma once
#include <atomic>
#include <cstdint>

#include "core/cpu/cpu_state.h"

namespace vantorque::vertical_camera {

constexpr double kPitchUnit = 0.02454369260617026;  // pi / 128
constexpr double kSlopeUnit = 10485760.0;           // 160 lines in 16.16

struct State {
    double pitch = 0.0, slope = 0.0;
    int horizon = 120;
    uint32_t offset = 0x780000u;  // OFY as written, 16.16
    bool shift = false, free_aim = false;
    int fov = 100;
    uint16_t saved_h = 0, applied_h = 0;
    cpu_state* ctx = nullptr;  // the context the change was written into
    uint32_t load_generation = 0;
};
State& state();
std::atomic<uint32_t>& frame_count();

// The horizon in 16.16 for a pitch (clamped first).
int64_t horizon_16(double pitch);
void restore_projection_distance(cpu_state* ctx);
void reset_projection(cpu_state* ctx, bool horizon);
bool shadow_pass();
bool in_level(cpu_state* ctx);

}  // namespace vantorque::vertical_camera
