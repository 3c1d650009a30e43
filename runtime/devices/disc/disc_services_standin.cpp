/* Inactive forms of the mod runtime's disc services. They are weak, so that the real ones
 * (and test doubles) take their place; remove this file once the mod runtime provides them. */
#include "devices/disc/disc_services.h"

#define VT_WEAK __attribute__((weak))

extern "C" {

VT_WEAK int mod_disc_track_count(void) { return 0; }
VT_WEAK uint32_t mod_disc_track_start(int) { return 0; }
VT_WEAK uint32_t mod_disc_extra_end(void) { return 0; }
VT_WEAK uint32_t mod_disc_clamp_end(uint32_t lba) { return lba; }
VT_WEAK int mod_disc_read_sector(uint32_t, int, uint8_t*, size_t) { return 0; }
VT_WEAK int mod_disc_layout_read(uint32_t, uint8_t*, size_t, uint32_t*) { return 0; }
VT_WEAK void mod_disc_patch_sector(uint32_t, int, uint8_t*, size_t) {}

}
