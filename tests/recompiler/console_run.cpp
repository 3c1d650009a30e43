/*
 * Boots a console from a ROM and disc and runs it to the end, selecting any native backend before
 * entering reset.
 */
#include "console_machine.h"
#include "machine.h"

namespace recomp_test {

GuestRun boot_console(const std::string& rom, const bios_backend* native, const std::string& disc) {
    static cpu_state cpu;
    vt_test::reset_console(cpu, rom, disc);
    if (native) {
        bios_backend_register(native);
        bios_backend_select(native);
    }
    cpu_state_enter_reset(&cpu);
    return run_to_end(cpu);
}

}  // namespace recomp_test
