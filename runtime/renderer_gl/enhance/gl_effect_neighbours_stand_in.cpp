// The effects' neighbours in their plainest form: no interpolation.
#include "renderer_gl/enhance/gl_effect_neighbours.h"

#define VT_STAND_IN __attribute__((weak))

VT_STAND_IN void interp_frame_capture_stale(unsigned) {}
