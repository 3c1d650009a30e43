// Shared between the GPU's primitive bookkeeping files.
#ifndef MORVELANT_GPU_META_INTERNAL_H
#define MORVELANT_GPU_META_INTERNAL_H
#include <stdint.h>

extern "C" {
void gpu_meta_ranges_reset(void);
void gpu_meta_cache_reset(void);
void gpu_meta_capture_reset(void);
void gpu_meta_sprites_reset(void);
void gpu_meta_sprite_cache_reset(void);

void gpu_meta_objects_reset(void);
void gpu_meta_notes_reset(void);
/* The object records' lamps query: 1 while probe-lighting lamps are on. */
int gpu_meta_lamps_on(void);
uint32_t gpu_meta_frame(void);
}

#endif
