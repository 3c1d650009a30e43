/* The inactive form of what the SPU asks of the game layer. It is weak, so that the
 * real one (and test doubles) take its place; it goes once the game layer provides it. */
#include "devices/spu/spu_internal.h"

#define VT_WEAK __attribute__((weak))

extern "C" {

VT_WEAK int32_t vantorque_spu_voice_tracked(uint32_t, uint32_t) { return 0; }

}
