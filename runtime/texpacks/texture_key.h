/* The key of one texture dump and of one replacement entry, its validity rules and its
 * canonical file name. Dumps are written under that name and replacement files are read
 * back into the key, so a name must come out byte for byte as packs made elsewhere write
 * it. */
#ifndef MORVELANT_TEXPACKS_TEXTURE_KEY_H
#define MORVELANT_TEXPACKS_TEXTURE_KEY_H
#include <cstdint>
#include <string>
#include <string_view>

enum : uint8_t { TEXPACK_KIND_UPLOAD = 0, TEXPACK_KIND_PAGE = 1 };
enum : uint8_t { TEXPACK_MODE_P4 = 0, TEXPACK_MODE_P8 = 1, TEXPACK_MODE_C16 = 2 };
enum { TEXPACK_MODE_COUNT = 3 };

/* The buffer a canonical name is built in (its terminator included); also the most bytes
 * a replacement file name may have. */
constexpr size_t TEXPACK_NAME_BUFFER = 192;

struct TextureKey {
    uint64_t texel_hash = 0;     // all texels of the upload (kind 0), the page rectangle's (kind 1)
    uint64_t palette_hash = 0;   // 0 for C16
    uint16_t source_width = 0;   // of the snapshot, in VRAM halfwords (1..1024)
    uint16_t source_height = 0;  // rows (1..512)
    uint16_t x = 0;              // texels, inside the snapshot
    uint16_t y = 0;
    uint16_t width = 0;  // texels
    uint16_t height = 0;
    uint8_t kind = TEXPACK_KIND_UPLOAD;
    uint8_t mode = TEXPACK_MODE_P4;
    uint8_t semi_transparent = 0;
    uint8_t palette_first = 0;
    uint8_t palette_last = 0;

    bool operator==(const TextureKey&) const = default;
};

/* 4 for P4, 2 for P8, 1 for C16; 0 for a mode that does not exist. */
unsigned texpack_texels_per_halfword(uint8_t mode);
bool texpack_key_is_valid(const TextureKey& key);
/* The canonical name without extension; empty for an invalid key. */
std::string texpack_dump_name(const TextureKey& key);

/* "<w>x<h>": both decimal u16 (digits only) and neither 0. */
bool texpack_parse_size(std::string_view text, uint16_t* width, uint16_t* height);
/* The file name's extension, lower-cased, is .png, .jpg, .jpeg or .webp. "." and "..",
 * and names whose only dot is their first character, have no extension. */
bool texpack_is_image_extension(std::string_view path);
/* 1 and the key for a name of the replacement grammar whose key is valid, else 0 (also
 * for null arguments); `out` is written only on success. Never throws. */
int texpack_parse_replacement_name(const char* name, TextureKey* out);

#endif
