// Fuzz entry of the replacement picture checks and decoder: any bytes as a picture
// file, under a small and the full RGBA limit. The three calls agree: a picture passes
// the check exactly when its size query passes, and then decodes to that size or fails
// with a payload message; a refused one fails the decode with the same message. Every
// failure leaves an empty picture and one of the decoder's messages.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "texpacks/image_decode.h"

namespace {

const std::set<std::string> kRefusals = {
    "texture image is empty",
    "texture image exceeds 64 MiB encoded limit",
    "texture image must be PNG, JPEG, or WebP",
    "malformed PNG texture image header",
    "malformed JPEG texture image header",
    "malformed WebP texture image header",
    "animated WebP texture images are unsupported",
    "texture image dimensions exceed 8192 pixels per side",
    "texture image exceeds decoded RGBA budget (maximum 64 MiB)",
};
const std::set<std::string> kDecodeFailures = {
    "malformed WebP texture image payload",
    "malformed PNG/JPEG texture image payload",
    "texture dimensions changed during decode",
    "texture image allocation failed",
};

bool holds(const uint8_t* data, size_t size, uint64_t limit) {
    TexpackImageInfo info;
    std::string checked, sized, decoded;
    const bool valid = texpack_validate_image(data, size, limit, &info, &checked);
    uint32_t width = 0, height = 0;
    if (texpack_image_info(data, size, limit, &width, &height, &sized) != valid || sized != checked) return false;
    texpack::Image image;
    image.width = 1;
    const bool ok = texpack_decode_image(data, size, limit, &image, &decoded);
    if (!valid)
        return kRefusals.count(checked) && !ok && decoded == checked && image.width == 0 && image.pixels.empty();
    if (!checked.empty() || width != info.width || height != info.height || info.format > TEXPACK_IMAGE_WEBP ||
        uint64_t(width) * height * 4 > limit)
        return false;
    if (!ok) return kDecodeFailures.count(decoded) && image.width == 0 && image.height == 0 && image.pixels.empty();
    return decoded.empty() && image.width == width && image.height == height &&
           image.pixels.size() == size_t(width) * height * 4;
}

}  // namespace

bool fuzz_image_decode(const uint8_t* data, size_t size) {
    // The small limit keeps the fuzzer's decodes cheap; the full one is only checked.
    if (!holds(data, size, 0x40000)) return false;
    TexpackImageInfo info;
    std::string message;
    return texpack_validate_image(data, size, 0x40000, &info, &message) ||
           !texpack_validate_image(data, size, TEXPACK_MAX_DECODED_IMAGE, &info, &message) ||
           uint64_t(info.width) * info.height * 4 > 0x40000;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_image_decode(data, size)) __builtin_trap();
    return 0;
}
#endif
