/* The widescreen site hooks: what a listed guest instruction yields instead of its
 * unwidened result. Each returns the unwidened result while the margin is not positive. */
#ifndef MORVELANT_WS_HOOKS_H
#define MORVELANT_WS_HOOKS_H
#include <stddef.h>
#include <stdint.h>
#include "gpu/wide/ws_model.h"
#ifdef __cplusplus
extern "C" {
#endif

struct CpuContext;

int ws_x_below_right_edge(int32_t x, int32_t edge);
int ws_x_below_left_edge(int32_t x, int32_t edge);
int ws_x_at_least_left(int32_t x);
int ws_x_left_of_left(int32_t x);
int ws_packed_x_left_of(int32_t x);
int ws_x_in_range(uint32_t x, uint32_t imm);
int ws_x_in_vx_range(uint32_t x, uint32_t word);
int ws_x_in_wide_range(uint32_t a, uint32_t b);
uint32_t ws_widen_packed_x(uint32_t word);
uint32_t ws_mask_packed_x(uint32_t mask, uint32_t x);
int32_t ws_push_out_by_margin(int32_t x);
uint32_t ws_unbounded_if_wide(uint32_t v);
/* Overlay shards' branch forms: a without a margin, else flag (or a & b) as 0 or 1; the
 * branch decision site keeps the decision it is given. */
int ws_branch_if_narrow(int a, int flag);
int ws_and_if_wide(int a, int b);
int ws_branch_site_decision(uint32_t pc, uint32_t word, uint32_t rs, int decision);
/* a scaled by (b + margin) / b, saturated. */
int32_t ws_stretch(int32_t a, int32_t b);
int32_t ws_widen_clip_edge(int32_t v, int32_t width);
int32_t ws_scale_x_by_margin(int32_t v);
int32_t ws_scale_operand(int32_t v, int32_t half_extent);
int32_t ws_scale_by_aspect(int32_t v);
int32_t ws_scale_loaded_value(int32_t v);
int32_t ws_viewport_width(int32_t v);
int32_t ws_widen_store_x16(int32_t v);
int32_t ws_scale_screen_x(int32_t x);
int64_t ws_scale_screen_x_fixed(int32_t xi, int32_t frac);
int ws_keep_result(int unwidened, int forced);
int ws_masked_reject(uint32_t rs, uint32_t mask);
int ws_frustum_compare(int32_t a, int32_t b);
int32_t ws_widen_angle(int32_t angle, int n);
int32_t ws_widen_yaw(int32_t angle, int32_t full_turn);
/* The margin normalised to a 160-pixel half width. */
int ws_normalised(int pixels);

/* List-bound forms: 0 when (pc, word) is not a site, else 1 with *result. */
int ws_keep_site(uint32_t pc, uint32_t word, int unwidened, int* result);
int ws_packed_x_site(uint32_t pc, uint32_t word, uint32_t rs, uint32_t rt, int* result);
int ws_scale_site(uint32_t pc, uint32_t word, int32_t rs, int32_t rt, int* result);
int ws_masked_reject_site(uint32_t pc, uint32_t word, uint32_t rs, int unwidened);
int ws_angle_site(uint32_t pc, uint32_t word, int32_t* result);
int ws_terrain_angle(int32_t imm);
/* regs: the guest's 32 general registers. */
int ws_aspect_cone_site(const uint32_t* regs, uint32_t pc, uint32_t word, int unwidened, int* result);
int ws_aspect_cone(uint32_t site, int unwidened, uint32_t object, int32_t x, int32_t z, int32_t y);

/* Push sites and their log. */
void ws_set_push_mode(int on);
void ws_set_push_value(int p);
int ws_push_mode(void);
void ws_push_logged_by_caller(void);
int32_t ws_push_add_site(int32_t v, int right, int32_t magnitude);
void ws_push_log_add(uint32_t pc, int kind, int32_t magnitude, int32_t unwidened, int32_t final_value,
                     const int32_t game_words[5]);
int ws_push_log_json(char* buffer, size_t size);

/* The hooks' counters into a status record. */
void ws_hook_counters(WidescreenStatus* status);

#ifdef __cplusplus
}
#endif
#endif
