// Probe lighting is off in this build: offered sprites are not taken.
#include "gpu/renderer/probe_lighting_services.h"

extern "C" {

void ddgi_accumulate_flash_sprite(int, int, int, int, int, int, int, int, uint32_t, int, float) {}
void ddgi_note_pose_polygon(const uint32_t*, int) {}
void ddgi_note_additive_polygon(const int32_t*, const int32_t*, const uint32_t*, int) {}
int ddgi_note_light_card(const void*, int, int, int, int, uint32_t) { return 0; }

}  // extern "C"
