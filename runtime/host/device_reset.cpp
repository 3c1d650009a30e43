#include "host/device_reset.h"

#include "core/code_pages.h"
#include "core/interp.h"
#include "core/irq.h"
#include "core/irq_delivery.h"
#include "core/site_tables.h"
#include "core/timers.h"
#include "core/vblank.h"
#include "devices/cdrom.h"
#include "devices/dma.h"
#include "devices/dma_ports.h"
#include "devices/mdec.h"
#include "devices/pad.h"
#include "devices/sio.h"
#include "devices/spu.h"
#include "gpu/gpu.h"

void host_reset_devices(const char* mount_path) {
    // The guest code state of the run first: the text guard's reference image and the
    // game's entry address are given to it later in the start-up.
    interp_reset();
    code_pages_reset();
    site_tables_reset();
    dma_reset();
    mdec_init();
    timers_reset();
    irq_reset_registers();
    irq_init_delivery_state();
    vblank_reset();
    sio_init();
    // Both ports get a digital pad until the host input configures its slots.
    sio_pad_init(2);
    gpu_init();
    spu_reset();
    cdrom_reset(mount_path && mount_path[0] ? mount_path : nullptr);
    // DMA into RAM marks the pages it wrote as loaded code, so that the interpreter runs
    // a program the BIOS read from the disc.
    dma_host_port host{};
    host.guest_frame_number = guest_frame_number;
    host.mark_pages_dirty = mem_mark_pages_dirty;
    dma_install_host_port(&host);
}
