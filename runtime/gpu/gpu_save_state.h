/* The GPU's section of the save state: register-level state, little endian, no header.
 * The first 288 bytes are the original section; a versioned tail follows (a version
 * word, then the fields of each version in turn). A section of the original 288 bytes
 * still loads, with the tail's fields at their defaults. VRAM is saved separately
 * (gpu_vram). */
#ifndef MORVELANT_GPU_SAVE_STATE_H
#define MORVELANT_GPU_SAVE_STATE_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

#define GPU_STATE_BASE_SIZE 288u
/* Tail version 1: the rectangle flip (x, then y), 0 in older sections. */
#define GPU_STATE_TAIL_VERSION 1u
#define GPU_STATE_SECTION_SIZE 300u

uint32_t gpu_state_size(void);
/* 1 when the section was written; 0 when the buffer is missing or smaller. */
int gpu_save_state(uint8_t* buffer, uint32_t size);
/* 1 when applied; 0 when the size is neither the section's nor the original one, the
 * tail's version is not this build's, or any field is out of range, and then nothing
 * has changed. */
int gpu_load_state(const uint8_t* buffer, uint32_t size);
/* The load's checks alone: 1 when gpu_load_state would apply the section. */
int gpu_check_state(const uint8_t* buffer, uint32_t size);
/* The section as the determinism self-check hashes it: the 24-bit display tracking
 * (bytes 276-287) zeroed. */
void gpu_state_hash_form(uint8_t* section);

#ifdef __cplusplus
}
#endif
#endif
