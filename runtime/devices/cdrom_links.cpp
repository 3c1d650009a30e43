// The CD-ROM controller's links to its neighbours: the guest frame for its records and
// DMA channel 3, whose word source it is.
#include "devices/cdrom_internal.h"
#include "devices/cdrom_services.h"

int cdrom_dma_idle(void) { return dma_cdrom_active() ? 0 : 1; }

uint32_t cdrom_guest_frame(void) { return guest_frame_number(); }

// The DMA controller pulls words through cdrom_dma_fetch and cdrom_dma_read_word; it
// takes them from a port table once it is built in.
void cdrom_connect_dma(void) {}
