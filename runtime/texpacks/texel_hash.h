/* The 64-bit digest by which replacement-tree packs name, match and dump textures:
 * XXH3-64 (default secret, seed 0) of the 16-bit texels, each low byte first, so that
 * packs made elsewhere under the same convention match. */
#ifndef MORVELANT_TEXPACKS_TEXEL_HASH_H
#define MORVELANT_TEXPACKS_TEXEL_HASH_H
#include <stddef.h>
#include <stdint.h>

/* The whole VRAM: longer runs are refused. */
#define TEXPACK_HASH_MAX_TEXELS 0x80000u

/* 0 for more than TEXPACK_HASH_MAX_TEXELS texels or a null pointer with texels to read;
 * a count of 0 gives the digest of empty input. Allocates nothing. */
uint64_t texpack_texel_hash(const uint16_t* texels, size_t count);

#endif
