// Probe lighting is off in this build: offered sprites are not taken.
#include "gpu/renderer/probe_lighting_services.h"

extern "C" {

void ddgi_accumulate_flash_sprite(int, int, int, int, int, int, int, int, uint32_t, int, float) {}

}  // extern "C"
