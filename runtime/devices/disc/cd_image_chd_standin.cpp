/* Until the CHD reader is built in, a ".chd" image does not open. Weak, so that the reader's
 * own definitions take their place; remove this file with its arrival. */
#include "devices/disc/cd_image.h"

#define VT_WEAK __attribute__((weak))

extern "C" {

VT_WEAK bool cd_image_chd_open(cd_image*, const char*) { return false; }
VT_WEAK void cd_image_chd_free(cd_image_chd*) {}
VT_WEAK uint32_t cd_image_chd_frame_count(const cd_image_chd*) { return 0; }
VT_WEAK bool cd_image_chd_read_raw(cd_image_chd*, uint32_t, uint8_t*) { return false; }
VT_WEAK bool cd_image_chd_read_user(cd_image_chd*, uint32_t, uint8_t*) { return false; }
VT_WEAK uint32_t cd_image_chd_user_offset(const cd_image_chd*, uint32_t) { return CD_MODE2_USER_OFFSET; }

}
