// The game program's sector interface over one of the runtime's disc images. Reads go
// straight to the image's files, past the read hooks (through which the merged disc is
// served) and the mod sector replacement, so both physical discs are seen as they are.
#pragma once
#include "devices/disc/cd_image.h"
#include "game/language/disc/disc_image.h"

namespace vantorque {

class IsoImage final : public DiscImage {
public:
    // The image is not owned; a null one reads nothing and counts 0 sectors.
    explicit IsoImage(cd_image* image) : image_(image) {}
    bool read(uint32_t sector, uint8_t* buffer) override;
    uint32_t sector_count() const override;

private:
    cd_image* image_;
};

}  // namespace vantorque
