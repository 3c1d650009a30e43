/* Inactive forms of the debug event taps. They are weak, so that the debug command
 * server's (and test doubles) take their place; remove this file once it provides them. */
#include "devices/cdrom/cdrom_services.h"

#define VT_WEAK __attribute__((weak))

extern "C" {

VT_WEAK void debug_event_ring_tap_value(uint32_t, uint32_t, uint32_t) {}
VT_WEAK void debug_event_ring_tap(uint32_t, uint32_t) {}

}
