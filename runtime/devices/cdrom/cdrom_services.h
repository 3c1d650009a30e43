/* The debug event taps the CD-ROM controller calls. Until the debug command server
 * provides them, cdrom_services_standin.cpp gives inactive forms. */
#ifndef MORVELANT_DEVICES_CDROM_SERVICES_H
#define MORVELANT_DEVICES_CDROM_SERVICES_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

void debug_event_ring_tap_value(uint32_t kind, uint32_t device, uint32_t value);
void debug_event_ring_tap(uint32_t kind, uint32_t source);

#ifdef __cplusplus
}
#endif
#endif
