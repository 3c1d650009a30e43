#include <cstdio>
#include <cstdlib>

#include "game/timing/dynres.h"
#include "game/timing/frame_rate.h"
#include "game/timing/intro.h"
#include "game/timing/movers.h"
#include "game/timing/timing.h"

namespace vantorque::timing {

bool register_rows(const screens::Registry& registry, std::span<const HookRow> rows, const char* refusal) {
    for (const HookRow& row : rows) {
        if (registry.pc_hook(row.group, row.pc, row.fn)) continue;
        std::fputs(refusal, stderr);
        return false;
    }
    return true;
}

// Each feature prints its own line when refused; the others still register.
void register_all(const screens::Registry& registry) {
    frame_rate::read_switches(std::getenv("PSX_VANTORQUE_FRAME_UNLOCK"), std::getenv("PSX_VANTORQUE_FRAME_UNLOCK_CPU"));
    frame_rate::install_hooks(registry);
    stock_frames::read_switch(std::getenv("PSX_VANTORQUE_STOCK_FRAMES"));
    stock_frames::install_hooks(registry);
    vantorque_register_mover_motion();  // on the program's registry
    intro_skip::read_switch(std::getenv("PSX_VANTORQUE_SKIP_INTRO"));
    intro_skip::install(registry);
    streamed_reads::read_switch(std::getenv("PSX_VANTORQUE_INSTANT_STREAMING"));
    streamed_reads::install(registry);
    dynamic_resolution::install();
}

}  // namespace vantorque::timing
