/* Inside the GTE: how RTPS/RTPT and NCLIP reach the projection adjustments and the
 * precise vertex records. Not for other modules. */
#ifndef MORVELANT_GTE_PROJECT_INTERNAL_H
#define MORVELANT_GTE_PROJECT_INTERNAL_H
#include <stdint.h>

#include "devices/gte/gte_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The factor applied to one vertex's X product: the aspect factor, the far stretch or
 * neither (1:1). */
typedef struct gte_x_factor {
    int32_t num, den;
    uint8_t aspect; /* the widescreen aspect factor was applied */
    uint8_t far;    /* the far stretch was applied */
} gte_x_factor;

/* One projected vertex as the precise record needs it. */
typedef struct gte_projection {
    int64_t x, y; /* the X and Y sums before the >> 16, offsets included */
    uint16_t h;   /* the effective projection distance */
    gte_x_factor factor;
    int64_t sum[3]; /* the rotation rows' sums before any shift, translation included */
    uint8_t sf, lm;
} gte_projection;

uint16_t gte_effective_h_of(uint16_t h);
/* The aspect decision: the X product as scaled (64-bit, truncating towards zero). */
int64_t gte_aspect_apply(int64_t x_product, uint16_t sz3, gte_x_factor* applied);

/* NCLIP's memo of the precise winding, made from the registers after MAC0. */
void gte_nclip_memo_update(const cpu_state* cpu, int32_t mac0);
/* Every command and register write: the memo no longer describes a degenerate front. */
void gte_memo_clear_degenerate(void);

/* The screen FIFO shadow's push for one projected vertex (V0..V2 as `vertex`). */
void pgxp_record_vertex(const gte_work* w, int vertex, const gte_projection* p);

#ifdef __cplusplus
}
#endif
#endif
