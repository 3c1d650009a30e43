/* Per-frame records of what each voice played, kept for the floating-point shadow mix
 * while it is on: filled by the frame mix and the voices, at most one mix block long. */
#ifndef MORVELANT_DEVICES_SPU_CAPTURE_H
#define MORVELANT_DEVICES_SPU_CAPTURE_H
#include <stdint.h>

#include "devices/spu/spu.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct spu_capture_voice {
    int16_t p[4];          /* block samples at max(p-1,0), p, min(p+1,27), min(p+2,27) */
    float t;               /* pitch counter / 4096 */
    uint16_t level;        /* envelope level used for this frame */
    int16_t volume_left;   /* >> 1, after the tracked-voice scaling */
    int16_t volume_right;
    uint8_t present;       /* the voice was active */
} spu_capture_voice;

typedef struct spu_capture_frame {
    spu_capture_voice voice[SPU_VOICE_SLOTS];
    int16_t main_left;     /* >> 1 */
    int16_t main_right;
    int32_t enabled;
} spu_capture_frame;

/* The records of the last mix call and how many frames of it were captured. */
const spu_capture_frame* spu_shadow_capture(void);
uint32_t spu_shadow_capture_count(void);

/* The shadow mix's side, called by the mix. */
int spu_shadow_enabled(void);
void spu_shadow_mix(int16_t* frames, int32_t count);
int spu_shadow_reset(void);

#ifdef __cplusplus
}
#endif
#endif
