/* Inactive forms of what the SPU asks of the game layer and of the shadow mix. They are
 * weak, so that the real ones (and test doubles) take their place; each goes once its
 * module provides it. */
#include "devices/spu/spu_internal.h"

#define VT_WEAK __attribute__((weak))

extern "C" {

VT_WEAK int32_t vantorque_spu_voice_tracked(uint32_t, uint32_t) { return 0; }
VT_WEAK int spu_shadow_enabled(void) { return 0; }
VT_WEAK void spu_shadow_mix(int16_t*, int32_t) {}
VT_WEAK int spu_shadow_reset(void) { return 0; }

}
