/* Where the GTE meets precise geometry, the projection adjustments and the GPU's
 * vertex count. Until those modules exist each seam is the identity: no tracking,
 * H as stored, no aspect factor, nothing recorded. */
#ifndef MORVELANT_GTE_HOOKS_H
#define MORVELANT_GTE_HOOKS_H
#include <stdint.h>

#include "devices/gte/gte_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Precision tracking suspended: the shadows and the view ring take no notes. */
static inline int gte_hook_tracking_suspended(void) { return 0; }

/* The projection distance the divide uses (H scaled by the field of view). */
static inline uint16_t gte_hook_effective_h(uint16_t h) { return h; }

/* Widescreen aspect applied to this projection's X product: 1 with the factor. */
static inline int gte_hook_projection_aspect(int32_t* num, int32_t* den) {
    *num = 1;
    *den = 1;
    return 0;
}

/* The GPU counts projected vertices to tell 3D frames from 2D ones. */
static inline void gte_hook_note_projected(uint32_t count) { (void)count; }

/* The precise copy of one projected vertex (index 0..2 of the screen FIFO push). */
static inline void gte_hook_projected_vertex(const gte_work* w, int vertex) {
    (void)w;
    (void)vertex;
}

/* NCLIP: precise culling may replace MAC0 by a value of the precise winding's sign;
 * the winding memo is updated. */
static inline int32_t gte_hook_nclip(int32_t mac0) { return mac0; }

/* Register writes and the start of every command clear the winding memo's
 * degenerate flag. */
static inline void gte_hook_clear_degenerate(void) {}

/* A write gave SXY0..SXYP a value of unknown origin (15 also shifts the shadow). */
static inline void gte_hook_sxy_written(uint32_t reg) { (void)reg; }

/* MVMVA's inputs and results, for the precise matrix step. */
static inline void gte_hook_mvmva(uint32_t command, const int32_t vec[3], const gte_work* w) {
    (void)command;
    (void)vec;
    (void)w;
}

/* Any other command than NCLIP, MVMVA, AVSZ3 and AVSZ4 makes precise MVMVA results stale. */
static inline void gte_hook_command_ran(uint32_t funct) { (void)funct; }

/* SWC2 stored a GTE register at a guest address. */
static inline void gte_hook_swc2(uint32_t addr, uint32_t reg) {
    (void)addr;
    (void)reg;
}

/* A save state was applied: the precise shadows start over. */
static inline void gte_hook_state_loaded(void) {}

#ifdef __cplusplus
}
#endif
#endif
