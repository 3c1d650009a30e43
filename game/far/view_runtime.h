/* What far rendering and the vertical camera use of the runtime beyond guest memory: the
 * renderer's smooth fade, the GPU's packet ranges, view switches and precise geometry,
 * the GTE's control registers, the controls' look and the menu pointer. Tests put in
 * their own. */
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
};
Runtime& runtime();

}  // namespace vantorque::view

#endif
