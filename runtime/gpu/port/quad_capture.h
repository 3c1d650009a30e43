/* The one-shot capture of Gouraud-shaded quads (GP0 0x38-0x3B) as they reach drawing,
 * for the debug commands: armed by a client, filled up to 32 records, taken whole. */
#ifndef MORVELANT_GPU_QUAD_CAPTURE_H
#define MORVELANT_GPU_QUAD_CAPTURE_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

#define GPU_QUAD_CAPTURE_MAX 32

typedef struct GpuQuadRecord {
    int32_t x[4], y[4];   /* with the drawing offset */
    uint32_t colors[4];   /* 24-bit */
} GpuQuadRecord;

/* Arms the capture and drops what it held. */
void gpu_capture_quads_start(void);
/* Copies the held records (at most GPU_QUAD_CAPTURE_MAX) and disarms; the records stay
 * until the next arm. Returns their count. */
int gpu_capture_quads_take(GpuQuadRecord* out);
/* The polygon path: one shaded quad that reaches drawing. */
void gpu_quad_capture_note(const int32_t* xs, const int32_t* ys, const uint32_t* colors);

#ifdef __cplusplus
}
#endif
#endif
