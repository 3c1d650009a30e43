/* What the GPU's sprite paths offer to probe lighting. Probe lighting is not part of
 * this build: the bodies in probe_lighting_stand_in.cpp take nothing. */
#ifndef MORVELANT_GPU_PROBE_LIGHTING_SERVICES_H
#define MORVELANT_GPU_PROBE_LIGHTING_SERVICES_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* An additive sprite for the frame's flash-light sum. */
void ddgi_accumulate_flash_sprite(int x, int y, int w, int h, int u, int v, int clut, int texpage,
                                  uint32_t color, int raw, float weight);

#ifdef __cplusplus
}
#endif
#endif
