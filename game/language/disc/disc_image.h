// The one sector interface through which the language-disc code reads both discs: the
// game program's runtime images and the launcher's own.
#pragma once
#include <cstdint>

namespace vantorque {

inline constexpr uint32_t kRawSectorBytes = 2352;
inline constexpr uint32_t kUserSectorBytes = 2048;
inline constexpr uint32_t kUserDataOffset = 24;  // Mode 2 Form 1: after sync, header, subheader

class DiscImage {
public:
    virtual ~DiscImage() = default;
    // Fills the 2352-byte buffer with the raw sector; false past the last sector or when
    // the image cannot be read.
    virtual bool read(uint32_t sector, uint8_t* buffer) = 0;
    virtual uint32_t sector_count() const = 0;
};

}  // namespace vantorque
