// A whole headless console for tests that boot a boot ROM, with or without a disc: the
// core modules back to their start, every device reset in the order the real start-up
// resets them, the CD-ROM drive on the disc, the ROM loaded, the interpreted backend
// registered and the hooks the start-up installs. Link morvelant_host.
#pragma once
#include <string>

#include "core/bus/mem.h"
#include "core/dispatch/backend.h"
#include "core/dispatch/run_loop.h"
#include "core/interp/interp.h"
#include "devices/disc/disc_api.h"
#include "gpu/gpu.h"
#include "headless_machine.h"
#include "host/startup/device_reset.h"

namespace vt_test {

// The devices as the start-up resets them; an empty disc path leaves the drive empty.
inline void reset_console_devices(const std::string& disc) {
    // The drive keeps its disc over a reset without a path: take it out first.
    if (cd_image* current = disc_current()) disc_close(current);
    host_reset_devices(disc.c_str());
    gpu_set_video_standard(0);
}

// The console with `rom` loaded (loaded before the devices, as the start-up does), ready
// for cpu_state_enter_reset and sched_run.
inline void reset_console(cpu_state& cpu, const std::string& rom, const std::string& disc) {
    reset_core_modules(cpu);
    load_bios_image(rom.c_str());
    reset_console_devices(disc);
    bios_interp_backend_describe(mem_bios(), MEM_BIOS_SIZE);
    bios_backend_register(bios_interp_backend());
    bios_backend_select(bios_interp_backend());
    install_run_hooks();
    slice_hooks extra{};
    extra.exec_kind = interp_exec_kind_word();
    extra.exec_subkind = interp_exec_subkind_word();
    run_loop_install_slice_hooks(&extra);
}

}  // namespace vt_test
