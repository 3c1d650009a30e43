// Keys the texture-pack tests build names and entries from.
#pragma once
#include <cstdint>
#include <string>

#include "texpacks/texture_key.h"

namespace texpack_test {

inline TextureKey upload_key(uint8_t mode, uint64_t texel_hash, uint16_t source_width, uint16_t source_height,
                             uint16_t width, uint16_t height) {
    TextureKey k;
    k.kind = TEXPACK_KIND_UPLOAD;
    k.mode = mode;
    k.texel_hash = texel_hash;
    k.source_width = source_width;
    k.source_height = source_height;
    k.width = width;
    k.height = height;
    if (mode != TEXPACK_MODE_C16) k.palette_last = mode == TEXPACK_MODE_P4 ? 15 : 255;
    return k;
}

// A whole 256 x 256 texel page of the mode.
inline TextureKey page_key(uint8_t mode, uint64_t texel_hash) {
    TextureKey k = upload_key(mode, texel_hash, uint16_t(256 / texpack_texels_per_halfword(mode)), 256, 256, 256);
    k.kind = TEXPACK_KIND_PAGE;
    return k;
}

// The file name of a C16 upload replacing a region of that size, its texel hash `hash`.
inline std::string upload_file_name(uint64_t hash, uint16_t width, uint16_t height, const char* extension = ".png") {
    return texpack_dump_name(upload_key(TEXPACK_MODE_C16, hash, width, height, width, height)) + extension;
}

}  // namespace texpack_test
