// The mod runtime's counts and checks as the executors read them.
#include "core/dispatch/mod_sites.h"

#include "core/dispatch/site_tables.h"

extern "C" {

mod_site_counts mod_counts;
mod_site_checks mod_sites;
int32_t mod_entry_asks;
uint32_t mod_override_asked;

// An override is asked with the low 29 bits of pc (0x80012340 becomes 0x00012340) and leaves the
// return to this code, which sets pc from ra. The native hook gets the full pc and has set the
// return address itself when it answers 1.
int32_t mod_entry_taken(cpu_state* cpu, uint32_t pc, int32_t ask_override) {
    if (ask_override && mod_sites.override_call && mod_sites.override_call(cpu, pc & 0x1FFFFFFFu)) {
        cpu->pc = cpu->r[31];
        return 1;
    }
    return mod_sites.native_hook && mod_sites.native_hook(cpu, pc);
}

int32_t mod_site_dispatch_check(cpu_state* cpu, uint32_t pc) {
    return mod_counts.dispatch && mod_sites.at_dispatch ? mod_sites.at_dispatch(cpu, pc) : 0;
}

// A null argument empties its struct, which disarms those sites. The two derived values below read
// the new copies, so they come last.
void mod_sites_publish(const mod_site_counts* counts, const mod_site_checks* checks) {
    mod_counts = counts ? *counts : mod_site_counts{};
    mod_sites = checks ? *checks : mod_site_checks{};
    mod_entry_asks = mod_sites.override_call || mod_sites.native_hook;
    interp_extras_note(INTERP_EXTRA_MOD, mod_counts.instruction != 0 && mod_sites.instruction);
}

}  // extern "C"
