/*
 * Forwards raw sector reads and the sector count to the cd_image functions, checking the pointer
 * first.
 */
#include "game/language/iso_image.h"

namespace vantorque {

bool IsoImage::read(uint32_t sector, uint8_t* buffer) {
    return image_ && cd_image_read_raw(image_, sector, buffer);
}

uint32_t IsoImage::sector_count() const { return image_ ? cd_image_sector_count(image_) : 0; }

}  // namespace vantorque
