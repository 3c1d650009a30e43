/* Projection adjustments: the field of view scales the projection distance H, the
 * widescreen aspect factor squeezes the X product of RTPS/RTPT (with a depth gate and a
 * far stretch for distant scenery), and the last NCLIP's precise winding is kept so the
 * GPU's widescreen hooks can cull triangles clamped at the screen edge correctly. */
#ifndef MORVELANT_GTE_PROJECT_H
#define MORVELANT_GTE_PROJECT_H
#include <stddef.h>
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Field of view. A zero or negative argument gives 1:1. */
void gte_set_fov_scale(int32_t num, int32_t den);
/* The ratio the host frame passes for a fov_scale setting: (1, 1) for 1 or a value
 * that is not positive, else (1000, max(1, round(fov_scale x 1000))). */
void gte_fov_ratio_of(double fov_scale, int32_t* num, int32_t* den);
/* The projection distance RTPS/RTPT divide by: H x num / den clamped to 1..0xFFFF
 * (H itself for 1:1, H = 0 or while netplay runs). */
uint16_t gte_effective_h(const cpu_state* cpu);
/* [video] fov_scale of a settings file: 1.0 when absent; a bad value or file is
 * reported on standard error and gives 1.0. */
double gte_read_fov_scale(const char* settings_path);

/* Widescreen aspect: the display num:den; the factor squeezes 4:3 into it. */
void gte_set_aspect(int32_t num, int32_t den);
/* The factor, or 1:1 while the GPU treats the frame as 2D. */
void gte_get_aspect(int32_t* num, int32_t* den);
void gte_set_aspect_depth_gate(int on);
void gte_set_aspect_depth_threshold(int32_t depth);
int32_t gte_aspect_depth_threshold(void);
/* Entry (1) and exit (0) of a routine under the depth gate; saturates at both ends. */
void gte_aspect_nest(int enter);
uint32_t gte_aspect_nest_depth(void);
/* Stretch of distant vertices when the aspect factor is not applied: (3 num):(4 den)
 * when that widens, else 1:1. */
void gte_set_far_stretch(int on, int32_t num, int32_t den);
/* Guest functions exempt from the aspect factor (at most 32, masked to physical
 * addresses): while the running one (current_func) is listed, no vertex is squeezed. */
void gte_set_aspect_exceptions(const uint32_t* addresses, int32_t count);
uint32_t gte_aspect_exception_count(void);
/* Returns and resets the statistics of gated and stretched vertices; minimum 0 when
 * none were counted. */
void gte_aspect_stats(int32_t* minimum, int32_t* maximum, uint32_t* count, uint32_t* unsqueezed);

/* Winding override: NCLIP's result answered from the precise winding. */
void gte_set_winding_override(int on);
int gte_winding_override_enabled(void);

/* The memo's generation: advanced (1 after 0xFFFFFFFF) when the precision shadows
 * start over; the memo is cleared and older memos are never used. */
uint32_t gte_vertex_generation(void);
void gte_vertex_generation_advance(void);

/* The sign of NCLIP's MAC0, or the precise one when the memo shadows this MAC0. */
int8_t gte_nclip_sign(int32_t mac0, uint32_t guest_pc);
/* 1 with the precise sign when the current (previous) memo is valid, clamped at the
 * screen edge, of this MAC0 and of the current generation. */
int gte_clamped_winding(int32_t mac0, int8_t* sign);
int gte_previous_clamped_winding(int32_t mac0, int8_t* sign);
/* A zero-area triangle whose precise winding faces front. */
int gte_degenerate_front(int32_t mac0, uint32_t guest_pc);

/* Diagnostics. Table 0 is filled at NCLIP time (count A: precise sign against MAC0,
 * count B: a vertex at the screen edge), table 1 by the queries (gte_nclip_sign: A
 * differing sign, B no memo; gte_degenerate_front: A true, B not from the memo). */
typedef struct gte_winding_pc_slot {
    uint32_t pc; /* 0 = free */
    uint32_t total;
    uint32_t count_a;
    uint32_t count_b;
    uint32_t last_frame;
} gte_winding_pc_slot;

enum { GTE_WINDING_PC_SLOTS = 256, GTE_WINDING_AT_NCLIP = 0, GTE_WINDING_AT_QUERY = 1 };

typedef struct gte_winding_counters {
    uint64_t evaluated;   /* triangles with a precise winding */
    uint64_t without;     /* widescreen triangles without one */
    uint64_t mismatches;  /* precise sign against MAC0 */
    uint32_t overflow[2]; /* PCs that found no slot, per table */
} gte_winding_counters;

/* Copies up to `capacity` used slots of a table; returns the number of used slots. */
size_t gte_winding_pc_table(int table, gte_winding_pc_slot* out, size_t capacity);
void gte_winding_stats(gte_winding_counters* out);
/* Empties both PC tables and their overflow counters. */
void gte_winding_tables_reset(void);

/* Everything above back to its start values (tools and tests). */
void gte_projection_reset(void);

#ifdef __cplusplus
}
#endif
#endif
