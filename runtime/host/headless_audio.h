/* The audio pump of a run without host sound: the SPU is caught up and its output FIFO
 * emptied at every vblank and sample event, so the FIFO never overflows and the guest's
 * sound is dropped as it is mixed. */
#ifndef MORVELANT_HOST_HEADLESS_AUDIO_H
#define MORVELANT_HOST_HEADLESS_AUDIO_H
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The pump callback (boundary cycle, sample number, now); the arguments are not needed. */
void headless_audio_pump(uint64_t boundary, uint64_t sample, uint64_t now);
/* Frames the pump has dropped since the program started. */
uint64_t headless_audio_dropped(void);

#ifdef __cplusplus
}
#endif
#endif
