// Quick power: while a psionic key is in use and the game changes the power, the CD-ROM
// runs at least four times faster. The divisor in force before (game.toml's or a mod's
// disc speed) comes back once the change ends; outside a change the tick leaves it alone.
#include <cstdio>
#include <cstdlib>

#include "devices/cdrom/cdrom_accel.h"
#include "game/controls/controls.h"
#include "game/selection/selection.h"

namespace vantorque::selection {
namespace {

constexpr int32_t kQuickDivisor = 4;

bool off = false;
bool boosting = false;
int32_t divisor_before = 1;

// 0 (instant) and divisors above 4 are already faster.
bool faster_than_quick(int32_t divisor) { return divisor == 0 || divisor >= kQuickDivisor; }

}  // namespace

bool register_quick_power(const screens::Registry& registry, const char* quick_power_switch) {
    off = quick_power_switch && quick_power_switch[0] == '0';
    if (registry.pc_hook("vantorque.psionic_change.tick", kTickRoutine, quick_power_tick)) return true;
    off = true;
    std::fputs("vantorque: failed to register the psionic change hook\n", stderr);
    return false;
}

bool quick_power_off() { return off; }

void quick_power_tick(cpu_state* ctx, uint32_t pc) {
    if (!ctx || pc != kTickRoutine) return;
    const bool changing = !off && controls::number_keys_on() && controls::psionic_keys_use_on() &&
                          (ctx->read8(kPsionicState) & 0xFFu) == 2;
    if (changing && !boosting) {
        boosting = true;
        divisor_before = cdrom_speed_divisor();
        if (!faster_than_quick(divisor_before)) cdrom_force_speed_divisor(kQuickDivisor);
    } else if (!changing && boosting) {
        boosting = false;
        cdrom_force_speed_divisor(divisor_before);
    }
}

void reset_quick_power() {
    boosting = false;
    divisor_before = 1;
}

namespace {
struct QuickPowerSetup {
    QuickPowerSetup() { register_quick_power(screens::hook_registry(), std::getenv("PSX_VANTORQUE_QUICK_POWER")); }
} setup;
}  // namespace

}  // namespace vantorque::selection
