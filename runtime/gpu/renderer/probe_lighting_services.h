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
/* A polygon whose vertices all found precise records (their word addresses). */
void ddgi_note_pose_polygon(const uint32_t* word_addresses, int count);
/* A semi-transparent quad: its vertices, texture and colour words and the halves drawn. */
void ddgi_note_additive_polygon(const int32_t* xs, const int32_t* ys, const uint32_t* words, int halves);
/* A semi-transparent facing sprite of an object; non-zero when taken as its light card. */
int ddgi_note_light_card(const void* object, int x, int y, int w, int h, uint32_t color);

#ifdef __cplusplus
}
#endif
#endif
