/* Decoding of GP0 parameter words shared by the port and the drawing commands. */
#ifndef MORVELANT_GPU_DECODE_H
#define MORVELANT_GPU_DECODE_H
#include <stdint.h>

static inline int32_t gpu_sign11(uint32_t v) { return (int32_t)(v << 21) >> 21; }
static inline int32_t gpu_vertex_x(uint32_t word) { return gpu_sign11(word); }
static inline int32_t gpu_vertex_y(uint32_t word) { return gpu_sign11(word >> 16); }
static inline int gpu_clut_x(uint32_t clut) { return (int)(clut & 0x3F) * 16; }
static inline int gpu_clut_y(uint32_t clut) { return (int)((clut >> 6) & 0x1FF); }

#endif
