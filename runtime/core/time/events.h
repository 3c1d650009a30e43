/* Stepping the devices in their fixed order. */
#ifndef MORVELANT_EVENTS_H
#define MORVELANT_EVENTS_H
#include <stdbool.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* Advances the counter and every device by n cycles: serial port, CD-ROM, DMA, root
 * counters, vblank position (with its check), SPU sample tick; then, when asked, the
 * vblank check once more. */
void events_step(uint32_t cycles, bool trailing_check);

/* Whether the devices as they stand would pass no event in the next `cycles` cycles
 * (next_event_bound above them) and no DMA transfer is under way. */
int32_t events_none_within(uint32_t cycles);

#ifdef __cplusplus
}
#endif
#endif
