/* Inactive forms of the neighbours' services the CD-ROM controller calls. They are weak,
 * so that the real ones (and test doubles) take their place; each goes once its module
 * provides it. */
#include "devices/cdrom_services.h"

#define VT_WEAK __attribute__((weak))

extern "C" {

VT_WEAK void debug_event_ring_tap_value(uint32_t, uint32_t, uint32_t) {}
VT_WEAK void debug_event_ring_tap(uint32_t, uint32_t) {}
VT_WEAK uint32_t guest_frame_number(void) { return 0; }
VT_WEAK uint32_t timers_frame_position(void) { return 0; }
VT_WEAK int dma_cdrom_active(void) { return 0; }

}
