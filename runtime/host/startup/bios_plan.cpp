// The BIOS plan's requests: the kernel-call tier, keeping the intro and the boot skip,
// each from its PSX_ switch when set, else as the game description and the settings
// resolved it; the anchors from the selected backend's descriptor.
#include "game/glue/start_settings.h"
#include "host/standins.h"
#include "host/startup/command_line.h"
#include "host/startup/startup_state.h"

namespace {

int32_t switch_or(const char* name, bool configured) {
    const int on = host_env_switch(name);
    return on >= 0 ? on : configured ? 1 : 0;
}

}  // namespace

bios_plan_request startup_bios_request(const startup_state& s, const bios_descriptor& head) {
    bios_plan_request r{};
    r.tier_requested = switch_or("PSX_BIOS_HLE", s.bios_hle_request);
    r.keep_intro = switch_or("PSX_BIOS_HLE_KEEP_INTRO", s.bios_hle_keep_intro);
    r.skip_requested = vantorque_skip_intro_requested() || s.boot_skip_request;
    r.tier_anchor = head.deliver_event_ret != 0;
    r.skip_anchor = head.shell_entry_phys != 0;
    r.skip_allowed = s.game && s.game->entry_pc != 0;
    return r;
}

void plan_bios_backend(const startup_state& s) {
    const bios_plan plan = bios_backend_plan(startup_bios_request(s, *bios_backend_head()));
    bios_backend_configure(plan.tier_on, plan.skip_on);
    bios_backend_print_plan(&plan);
}
