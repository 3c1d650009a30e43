#include "game/screens/guest.h"

#include "core/time/sched.h"
#include "devices/gte/gte_services.h"
#include "mods/guest_memory.h"

namespace vantorque::screens {

// The shadow pass is the overlay shadow comparison; the GTE already asks for it.
Guest& guest() {
    static Guest g{mod_read8, mod_read32, mod_write8, mod_write32, gte_overlay_in_shadow, sched_now};
    return g;
}

const Registry& hook_registry() {
    static const Registry r{register_pc_hook, register_instruction_hook};
    return r;
}

}  // namespace vantorque::screens
