#include "texpacks/texel_hash.h"

#include <xxhash.h>

#include <bit>

// VRAM halfwords in memory already are the digest's byte order (low byte first), so the
// texels are hashed in place, as one run, with no staging copy.
static_assert(std::endian::native == std::endian::little, "texel bytes are hashed in memory order");

uint64_t texpack_texel_hash(const uint16_t* texels, size_t count) {
    if (count > TEXPACK_HASH_MAX_TEXELS || (texels == nullptr && count != 0)) return 0;
    return XXH3_64bits(texels, count * sizeof(uint16_t));
}
