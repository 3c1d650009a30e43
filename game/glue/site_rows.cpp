#include "game/glue/site_rows.h"

#include <algorithm>

#include "core/dispatch/game_dispatch.h"

// Weak references: a program that links the layer whole has them; one that takes a few of
// its members (a runtime test) does not fetch the features for them and gets no rows.
extern "C" {
__attribute__((weak)) void vantorque_far_rendering_hook(cpu_state*, uint32_t, uint32_t, int32_t);
__attribute__((weak)) void vantorque_vertical_camera_hook(cpu_state*, uint32_t, uint32_t, int32_t);
__attribute__((weak)) void vantorque_ot_reorder_hook(cpu_state*, uint32_t, uint32_t, int32_t);
__attribute__((weak)) void vantorque_countdown_hook(cpu_state*, uint32_t, uint32_t, int32_t);
__attribute__((weak)) void vantorque_intro_skip_hook(cpu_state*, uint32_t, uint32_t, int32_t);
__attribute__((weak)) void vantorque_sky_hook(cpu_state*, uint32_t, uint32_t, int32_t);
__attribute__((weak)) void vantorque_sky_draw_hook(cpu_state*, uint32_t, uint32_t, int32_t);
}

namespace vantorque::sites {
namespace {

// The rows' hooks are defined where their features live; a row names one.
#define VT_SITE_ROW(callback, pc, word) {pc, word, callback},
const game_instruction_hook_row kRows[] = {
#include "game/glue/site_rows.inc"
    {0, 0, nullptr}};
#undef VT_SITE_ROW

}  // namespace

std::span<const game_instruction_hook_row> rows() { return {kRows, std::size(kRows) - 1}; }

void take_up(bool awake, std::span<const game_instruction_hook_row> table) {
    const bool whole = std::all_of(table.begin(), table.end(), [](const auto& row) { return row.hook != nullptr; });
    if (awake && whole && !table.empty()) game_dispatch_set_layer_hooks(table.data(), uint32_t(table.size()));
    else game_dispatch_set_layer_hooks(nullptr, 0);
}

}  // namespace vantorque::sites
