// The CD-ROM controller's links to its neighbours: the guest frame for its records and
// DMA channel 3, whose word source it is.
#include "core/time/vblank.h"
#include "devices/cdrom/cdrom_internal.h"
#include "devices/dma/dma.h"
#include "devices/dma/dma_ports.h"

int cdrom_dma_idle(void) { return dma_cdrom_active() ? 0 : 1; }

uint32_t cdrom_guest_frame(void) { return uint32_t(vblank_count()); }

// The sector a transfer carries is the one read last, not the Setloc target: a read of
// several sectors moves on from the target.
namespace {
int32_t last_read_lba(void) { return cdrom.last_sector.lba; }
}  // namespace

void cdrom_connect_dma(void) {
    static const dma_cdrom_port port = {cdrom_dma_fetch, cdrom_dma_read_word, cdrom_dma_words_pending,
                                        last_read_lba};
    dma_install_cdrom_port(&port);
}
