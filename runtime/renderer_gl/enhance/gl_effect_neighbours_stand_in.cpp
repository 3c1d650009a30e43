// The effects' neighbours in their plainest form: no probe lighting, no interpolation.
#include "renderer_gl/enhance/gl_effect_neighbours.h"

#define VT_STAND_IN __attribute__((weak))

VT_STAND_IN void ddgi_lighting_pass(int, unsigned, unsigned, const float*, int, int, int, const float*, int, int) {}
VT_STAND_IN bool ddgi_compose(int, unsigned, unsigned, int, const float*, int, int, int, const float*, int, int, int,
                              int) {
    return false;
}
VT_STAND_IN void interp_frame_note_wide_fill(unsigned, int, int, uint16_t, const GlSkyState*) {}
VT_STAND_IN void interp_frame_capture_stale(unsigned) {}
