// A whole headless console for tests that boot a boot ROM, with or without a disc: the
// core modules back to their start, every device reset in the order the real start-up
// resets them, the CD-ROM drive on the disc, the ROM loaded, the interpreted backend
// registered and the hooks the start-up installs. Link morvelant_gpu.
#pragma once
#include <string>

#include "core/backend.h"
#include "core/code_pages.h"
#include "core/interp.h"
#include "core/irq.h"
#include "core/irq_delivery.h"
#include "core/mem.h"
#include "core/run_loop.h"
#include "core/timers.h"
#include "core/vblank.h"
#include "devices/cdrom.h"
#include "devices/disc/disc_api.h"
#include "devices/dma.h"
#include "devices/dma_ports.h"
#include "devices/mdec.h"
#include "devices/pad.h"
#include "devices/sio.h"
#include "devices/spu.h"
#include "gpu/gpu.h"
#include "headless_machine.h"

namespace vt_test {

// The devices as the start-up resets them; an empty disc path leaves the drive empty.
inline void reset_console_devices(const std::string& disc) {
    dma_reset();
    mdec_init();
    timers_reset();
    irq_reset_registers();
    irq_init_delivery_state();
    vblank_reset();
    sio_init();
    sio_pad_init(2);  // both ports with a digital pad, as the host input connects them
    gpu_init();
    spu_reset();
    // The drive keeps its disc over a reset without a path: take it out first.
    if (cd_image* current = disc_current()) disc_close(current);
    cdrom_reset(disc.empty() ? nullptr : disc.c_str());
    gpu_set_video_standard(0);
    timers_set_video_standard(0);
    // DMA into RAM marks the pages it wrote as loaded code, so that the interpreter may
    // run a program a boot ROM read from the disc.
    dma_host_port host{};
    host.mark_pages_dirty = mem_mark_pages_dirty;
    dma_install_host_port(&host);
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
