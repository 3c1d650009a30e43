/* The game layer's compiled-in hook sites and their hand-over to the game dispatcher,
 * only on the supported disc. */
#ifndef VANTORQUE_GAME_SITE_ROWS_H
#define VANTORQUE_GAME_SITE_ROWS_H
#include <span>

#include "core/dispatch/dispatch_tables.h"

namespace vantorque::sites {

std::span<const game_instruction_hook_row> rows();
/* Gives the dispatcher the rows when awake, none otherwise; the dispatcher takes them up
 * with the compiled-in tables at the device start-up. */
void take_up(bool awake, std::span<const game_instruction_hook_row> table = rows());

}  // namespace vantorque::sites

#endif
