#include "core/report/picture_events.h"
#include "host/startup/device_reset.h"

#include "core/bus/code_pages.h"
#include "core/bus/irq.h"
#include "core/dispatch/site_tables.h"
#include "core/interp/interp.h"
#include "core/time/irq_delivery.h"
#include "core/time/timers.h"
#include "core/time/vblank.h"
#include "devices/cdrom/cdrom.h"
#include "devices/dma/dma.h"
#include "devices/dma/dma_ports.h"
#include "devices/gte/gte.h"
#include "devices/mdec/mdec.h"
#include "devices/sio/pad.h"
#include "devices/sio/sio.h"
#include "devices/spu/spu.h"
#include "gpu/gpu.h"
#include "host/mod_enhancements.h"
#include "overlays/capture/overlay_capture.h"

void host_reset_devices(const char* mount_path) {
    // The guest code state of the run first: the text guard's reference image and the
    // game's entry address are given to it later in the start-up.
    interp_reset();
    code_pages_reset();
    site_tables_reset();
    gte_attach_cop2();
    dma_reset();
    mdec_init();
    timers_reset();
    irq_reset_registers();
    irq_init_delivery_state();
    vblank_reset();
    // Both ports get a digital pad until the host input configures its slots; a later
    // reset keeps the pads the host plugged in and their kinds.
    static bool pads_plugged = false;
    const sio_pad_plugs plugs = sio_pad_plugs_now();
    sio_init();
    sio_pad_init(2);
    if (pads_plugged) sio_pad_plugs_restore(&plugs);
    pads_plugged = true;
    gpu_init();
    // The player's enhanced-audio choice ([audio] spu_hq or the mod's request), applied
    // before the devices reset; off until the configuration passes one.
    spu_shadow_set_enabled(host_enhancements().spu_shadow_mix ? 1 : 0);
    spu_reset();
    cdrom_reset(mount_path && mount_path[0] ? mount_path : nullptr);
    // DMA into RAM marks the pages it wrote as loaded code, so that the interpreter runs
    // a program the BIOS read from the disc.
    dma_host_port host{};
    host.guest_frame_number = guest_frame_number;
    host.mark_pages_dirty = mem_mark_pages_dirty;
    // Code the game loads by DMA is what the overlay capture keeps (it acts once switched on).
    host.capture_dma = overlay_capture_dma;
    host.capture_record = overlay_capture_record;
    host.display_push = [](uint32_t kind, uint32_t a, uint32_t b) { debug_display_ring_push(uint8_t(kind), a, b); };
    dma_install_host_port(&host);
}
