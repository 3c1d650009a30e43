#include "game/glue/site_rows.h"

#include "core/dispatch/game_dispatch.h"

namespace vantorque::sites {
namespace {

// The rows' hooks are declared where their features live; a row names one.
#define VT_SITE_ROW(callback, pc, word) {pc, word, callback},
constexpr game_instruction_hook_row kRows[] = {
#include "game/glue/site_rows.inc"
    {0, 0, nullptr}};
#undef VT_SITE_ROW

}  // namespace

std::span<const game_instruction_hook_row> rows() { return {kRows, std::size(kRows) - 1}; }

void take_up(bool awake, std::span<const game_instruction_hook_row> table) {
    if (awake && !table.empty()) game_dispatch_set_layer_hooks(table.data(), uint32_t(table.size()));
    else game_dispatch_set_layer_hooks(nullptr, 0);
}

}  // namespace vantorque::sites
