/* What far rendering and the vertical camera use of the runtime beyond guest memory: the
 * renderer's smooth fade, the GPU's packet ranges, view switches and precise geometry,
 * the GTE's control registers, the controls' look, the menu pointer, the render arena and
 * guest calls. Tests put in their own. */
#ifndef VANTORQUE_GAME_FAR_VIEW_RUNTIME_H
#define VANTORQUE_GAME_FAR_VIEW_RUNTIME_H
#include <cstdint>

#include "core/cpu/cpu_state.h"

namespace vantorque::view {

struct Runtime {
    int (*game_entry_reached)(void);
    int (*smooth_fade)(void);
    void (*packet_range_frame)(void);
    int (*geometry_correction)(void);
    double (*horizon_y)(void);
    int (*set_horizon_y)(double y);
    void (*set_x_stretch_factor)(double factor);
    void (*reset_x_stretch_factor)(void);
    void (*gte_ctc2)(cpu_state* ctx, uint32_t reg, uint32_t value);
    /* The controls' per-frame look update, which may set a new pitch. */
    void (*look_update)(void);
    /* 1 while the menu pointer is in use. */
    int (*pointer_active)(void);
    /* The portal walk and the edge pass: the GPU's x stretch and widened x, its packet
     * ranges with bands, the render arena's copy and refresh, and a call of guest code. */
    void (*set_x_stretch)(int on);
    int32_t (*scale_screen_x)(int32_t x);
    void (*mark_range)(uint32_t start, uint32_t end);
    void (*mark_range_band)(uint32_t start, uint32_t end, int32_t lo, int32_t hi);
    bool (*arena_on)(void);
    void (*arena_refresh)(void);
    void (*call_guest)(cpu_state* ctx, uint32_t target, uint32_t return_address);
};
Runtime& runtime();

}  // namespace vantorque::view

#endif
