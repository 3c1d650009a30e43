/* The game's timing features, registered before main in start-up's order. */
#ifndef VANTORQUE_GAME_TIMING_H
#define VANTORQUE_GAME_TIMING_H
#include <cstdint>
#include <span>

#include "game/screens/guest.h"

namespace vantorque::timing {

void register_all(const screens::Registry& registry);

struct HookRow {
    const char* group;
    uint32_t pc;
    MorvelantV4::PcHookFn fn;
};
/* The rows in order, stopping at the first refusal, whose line goes to standard error. */
bool register_rows(const screens::Registry& registry, std::span<const HookRow> rows, const char* refusal);

}  // namespace vantorque::timing

#endif
