/* Where the GTE meets precise geometry (the screen FIFO shadow, the CPU-mode shadow,
 * the tracking hooks), the projection adjustments and the GPU's vertex count. */
#ifndef MORVELANT_GTE_HOOKS_H
#define MORVELANT_GTE_HOOKS_H
#include <stdint.h>

#include "devices/gte/gte_internal.h"
#include "devices/gte/gte_project.h"
#include "devices/gte/gte_project_internal.h"
#include "devices/gte/gte_services.h"
#include "devices/gte/pgxp/pgxp_cpu_state.h"
#include "devices/gte/pgxp/pgxp_sites.h"
#include "devices/gte/pgxp/pgxp_sites_lists.h"
#include "devices/gte/pgxp/pgxp_vertex.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Precision tracking suspended: the shadows and the view ring take no notes. */
static inline int gte_hook_tracking_suspended(void) { return pgxp_tracking_suspended(); }

/* The projection distance the divide uses (H scaled by the field of view). */
static inline uint16_t gte_hook_effective_h(uint16_t h) { return gte_effective_h_of(h); }

/* The widescreen aspect factor or the far stretch on this vertex's X product (SZ3 is
 * the vertex's depth); *applied tells which. */
static inline int64_t gte_hook_projection_x(int64_t x_product, uint16_t sz3, gte_x_factor* applied) {
    return gte_aspect_apply(x_product, sz3, applied);
}

/* The GPU counts projected vertices to tell 3D frames from 2D ones. */
static inline void gte_hook_note_projected(uint32_t count) { gte_note_projected_vertices(count); }

/* The precise copy of one projected vertex (V0..V2 as `vertex`), after the screen FIFO
 * push. */
static inline void gte_hook_projected_vertex(const gte_work* w, int vertex, const gte_projection* p) {
    gte_coverage_mark(w->sxy[2][0], w->sxy[2][1]);
    if (gte_hook_tracking_suspended()) return;
    pgxp_record_vertex(w, vertex, p);
    pgxp_cpu_project(w, p);
}

/* NCLIP: precise culling may replace MAC0 by a value of the precise winding's sign;
 * the winding memo is updated. */
static inline int32_t gte_hook_nclip(const cpu_state* cpu, int32_t mac0) {
    mac0 = pgxp_precise_nclip(cpu, mac0);
    gte_nclip_memo_update(cpu, mac0);
    return mac0;
}

/* Register writes and the start of every command clear the winding memo's
 * degenerate flag. */
static inline void gte_hook_clear_degenerate(void) { gte_memo_clear_degenerate(); }

/* A write gave SXY0..SXYP a value of unknown origin (15 also shifts the shadow). */
static inline void gte_hook_sxy_written(uint32_t reg, uint32_t value) { pgxp_cpu_sxy_written(reg, value); }

/* MVMVA's inputs and results, for the precise matrix step. */
static inline void gte_hook_mvmva(uint32_t command, const int32_t vec[3], const gte_work* w) {
    pgxp_precise_mvmva(command, vec, w);
}

/* Any other command than NCLIP, MVMVA, AVSZ3 and AVSZ4 makes precise MVMVA results stale. */
static inline void gte_hook_command_ran(uint32_t funct) {
    (void)funct;
    pgxp_precise_mvmva_clear();
}

/* SWC2 stored a GTE register at a guest address. */
static inline void gte_hook_swc2(uint32_t addr, uint32_t reg) { pgxp_note_swc2(addr, reg); }


#ifdef __cplusplus
}
#endif
#endif
