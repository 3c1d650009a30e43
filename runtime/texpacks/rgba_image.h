/* The one picture shape of texture packs: 4 bytes a pixel (red, green, blue, alpha),
 * rows top first. Dumps are written from it, replacement images decode into it, and the
 * packs' caches share it by reference count with the preload that made it. */
#ifndef MORVELANT_TEXPACKS_RGBA_IMAGE_H
#define MORVELANT_TEXPACKS_RGBA_IMAGE_H
#include <cstdint>
#include <vector>

namespace texpack {

struct Image {
    std::vector<uint8_t> pixels;
    uint32_t width = 0, height = 0;
};

}  // namespace texpack

/* The Hashes.ini pack's name for the same picture. */
using DecodedImage = texpack::Image;

#endif
