/* What the CD-ROM controller uses of its neighbours: the debug event taps, the guest
 * frame counter, the position inside the video frame and the DMA controller's channel 3.
 * Until those modules provide them, cdrom_services_standin.cpp gives inactive forms. */
#ifndef MORVELANT_DEVICES_CDROM_SERVICES_H
#define MORVELANT_DEVICES_CDROM_SERVICES_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

void debug_event_ring_tap_value(uint32_t kind, uint32_t device, uint32_t value);
void debug_event_ring_tap(uint32_t kind, uint32_t source);
uint32_t guest_frame_number(void);
uint32_t timers_frame_position(void);
/* 1 while DMA channel 3 moves words. */
int dma_cdrom_active(void);

#ifdef __cplusplus
}
#endif
#endif
