/*
 * Turns the bytes of one picture file into RGBA pixels in two stages. A header check settles
 * format, size and budget without decoding, and the decode step then relies on those results for
 * its casts, its buffer size and its choice of decoder, so it must not be called before the check
 * has passed. Inside, a failure is a pointer to a fixed text and null means success; the public
 * functions copy that text to the caller's string.
 */
#include "texpacks/image_decode.h"

#include <stb/stb_image.h>
#include <webp/decode.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// The first failed step's text, or nullptr once the picture may be decoded.
const char* check(const uint8_t* data, size_t size, uint64_t max_rgba, TexpackImageInfo* info) {
    if (!data || size == 0) return "texture image is empty";
    // This also keeps the int(size) casts below in range, since 64 MiB is far under the largest
    // int.
    if (size > TEXPACK_MAX_ENCODED_IMAGE) return "texture image exceeds 64 MiB encoded limit";
    // Guards the two-byte JPEG test, which has no size condition of its own.
    if (size < 2) return "texture image must be PNG, JPEG, or WebP";
    int w = 0, h = 0, channels = 0;
    if (size >= 8 && std::memcmp(data, kPngSignature, 8) == 0) {
        info->format = TEXPACK_IMAGE_PNG;
        if (!stbi_info_from_memory(data, int(size), &w, &h, &channels)) return "malformed PNG texture image header";
    } else if (data[0] == 0xFF && data[1] == 0xD8) {
        info->format = TEXPACK_IMAGE_JPEG;
        if (!stbi_info_from_memory(data, int(size), &w, &h, &channels)) return "malformed JPEG texture image header";
    } else if (size > 11 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0) {
        info->format = TEXPACK_IMAGE_WEBP;
        WebPBitstreamFeatures features;
        if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK) return "malformed WebP texture image header";
        if (features.has_animation) return "animated WebP texture images are unsupported";
        w = features.width;
        h = features.height;
    } else {
        return "texture image must be PNG, JPEG, or WebP";
    }
    if (w < 1 || h < 1 || uint32_t(w) > TEXPACK_MAX_IMAGE_SIDE || uint32_t(h) > TEXPACK_MAX_IMAGE_SIDE)
        return "texture image dimensions exceed 8192 pixels per side";
    // The side limit alone is not enough: 8192 x 8192 x 4 is 256 MiB and is refused here, while
    // 4096 x 4096 x 4 is exactly 64 MiB and passes when max_rgba allows it.
    const uint64_t rgba = uint64_t(w) * uint64_t(h) * 4;
    if (rgba > max_rgba || rgba > TEXPACK_MAX_DECODED_IMAGE)
        return "texture image exceeds decoded RGBA budget (maximum 64 MiB)";
    info->width = uint32_t(w);
    info->height = uint32_t(h);
    return nullptr;
}

void set(std::string* message, const char* text) {
    if (message) *message = text ? text : "";
}

struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

// Steps after the check; throws only std::bad_alloc.
const char* decode_checked(const uint8_t* data, size_t size, const TexpackImageInfo& info, texpack::Image* out) {
    // Cannot overflow, because the check held this product to 64 MiB.
    const size_t bytes = size_t(info.width) * info.height * 4;
    std::vector<uint8_t> pixels;
    if (info.format == TEXPACK_IMAGE_WEBP) {
        pixels.resize(bytes);
        // The last argument is the row stride: four bytes per pixel with no padding, so the rows
        // fill the vector exactly.
        if (!WebPDecodeRGBAInto(data, size, pixels.data(), bytes, int(info.width * 4)))
            return "malformed WebP texture image payload";
    } else {
        int w = 0, h = 0, channels = 0;
        // The final 4 makes stb_image deliver RGBA whatever the file stores; channels receives the
        // file's own count and is not used.
        const std::unique_ptr<stbi_uc, StbFree> loaded(stbi_load_from_memory(data, int(size), &w, &h, &channels, 4));
        if (!loaded) return "malformed PNG/JPEG texture image payload";
        // The copy below reads a byte count taken from the checked size, so a smaller decoded
        // picture would be read past its end.
        if (uint32_t(w) != info.width || uint32_t(h) != info.height) return "texture dimensions changed during decode";
        pixels.assign(loaded.get(), loaded.get() + bytes);
    }
    out->pixels = std::move(pixels);
    out->width = info.width;
    out->height = info.height;
    return nullptr;
}

}  // namespace

bool texpack_validate_image(const uint8_t* data, size_t size, uint64_t max_rgba, TexpackImageInfo* info,
                            std::string* message) {
    // A local result keeps *info untouched on failure, since check sets the format before it can
    // still refuse the picture.
    TexpackImageInfo found;
    const char* failure = check(data, size, max_rgba, &found);
    set(message, failure);
    if (failure) return false;
    if (info) *info = found;
    return true;
}

bool texpack_image_info(const uint8_t* data, size_t size, uint64_t max_rgba, uint32_t* width, uint32_t* height,
                        std::string* message) {
    TexpackImageInfo info;
    if (!texpack_validate_image(data, size, max_rgba, &info, message)) return false;
    if (width) *width = info.width;
    if (height) *height = info.height;
    return true;
}

bool texpack_decode_image(const uint8_t* data, size_t size, uint64_t max_rgba, texpack::Image* out,
                          std::string* message) {
    if (out) *out = texpack::Image{};
    set(message, nullptr);
    TexpackImageInfo info;
    if (!texpack_validate_image(data, size, max_rgba, &info, message)) return false;
    texpack::Image picture;
    const char* failure = nullptr;
    try {
        failure = decode_checked(data, size, info, &picture);
    } catch (const std::bad_alloc&) {
        failure = "texture image allocation failed";
    }
    set(message, failure);
    if (failure) return false;
    if (out) *out = std::move(picture);
    return true;
}

bool texpack_read_image_file(const std::filesystem::path& path, std::vector<uint8_t>* bytes) {
    bytes->clear();
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return false;
    const long size = std::ftell(file.get());
    // ftell gives -1 on failure, which the first test catches together with an empty file.
    if (size <= 0 || uint64_t(size) > TEXPACK_MAX_ENCODED_IMAGE || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return false;
    bytes->resize(size_t(size));
    if (std::fread(bytes->data(), 1, bytes->size(), file.get()) != bytes->size()) {
        bytes->clear();
        return false;
    }
    return true;
}
