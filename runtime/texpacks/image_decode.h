/* Replacement pictures from the bytes of their files: PNG and JPEG through stb_image,
 * WebP through libwebp, nothing else. Every picture is checked against fixed limits
 * before a byte of it is decoded, whatever its file holds. None of these throw. */
#ifndef MORVELANT_TEXPACKS_IMAGE_DECODE_H
#define MORVELANT_TEXPACKS_IMAGE_DECODE_H
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "texpacks/rgba_image.h"

constexpr uint64_t TEXPACK_MAX_ENCODED_IMAGE = 0x4000000;  // bytes of one picture file
constexpr uint64_t TEXPACK_MAX_DECODED_IMAGE = 0x4000000;  // RGBA bytes of one picture
constexpr uint32_t TEXPACK_MAX_IMAGE_SIDE = 8192;

enum : uint8_t { TEXPACK_IMAGE_PNG = 0, TEXPACK_IMAGE_JPEG = 1, TEXPACK_IMAGE_WEBP = 2 };

struct TexpackImageInfo {
    uint32_t width = 0, height = 0;
    uint8_t format = TEXPACK_IMAGE_PNG;
};

/* True when the picture may be decoded within `max_rgba` bytes (and 64 MiB), with its
 * size and format in *info; false with the reason in *message. The message is cleared
 * on success; either output may be null. */
bool texpack_validate_image(const uint8_t* data, size_t size, uint64_t max_rgba, TexpackImageInfo* info,
                            std::string* message);
/* The same check, giving the size only. */
bool texpack_image_info(const uint8_t* data, size_t size, uint64_t max_rgba, uint32_t* width, uint32_t* height,
                        std::string* message);
/* True with the picture in *out; false with *out empty and the reason in *message. */
bool texpack_decode_image(const uint8_t* data, size_t size, uint64_t max_rgba, texpack::Image* out,
                          std::string* message);

/* The whole file, read once: false for a file that does not open, is empty, is larger
 * than 64 MiB or reads short. */
bool texpack_read_image_file(const std::filesystem::path& path, std::vector<uint8_t>* bytes);

#endif
