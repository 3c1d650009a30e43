/* The GPU's section of the save state: 288 bytes of register-level state, little
 * endian, no header. VRAM is saved separately (gpu_vram). */
#ifndef MORVELANT_GPU_SAVE_STATE_H
#define MORVELANT_GPU_SAVE_STATE_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

#define GPU_STATE_SECTION_SIZE 288u

uint32_t gpu_state_size(void);
/* 1 when the section was written; 0 when the buffer is missing or smaller. */
int gpu_save_state(uint8_t* buffer, uint32_t size);
/* 1 when applied; 0 when the size is not the section's or any field is out of range,
 * and then nothing has changed. */
int gpu_load_state(const uint8_t* buffer, uint32_t size);
/* The section as the determinism self-check hashes it: the 24-bit tail zeroed. */
void gpu_state_hash_form(uint8_t* section);

#ifdef __cplusplus
}
#endif
#endif
