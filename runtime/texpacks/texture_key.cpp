/*
 * Checks texture keys, turns a valid key into its file name, and supplies the size and extension
 * tests for reading names. The validity check rests on the number of texels in a halfword, which
 * converts the snapshot's width from halfwords to texels. Naming runs that check first, so an
 * invalid key never reaches the formatting or the mode word table. The functions share no mutable
 * state and can be called in any order.
 */
#include "texpacks/texture_key.h"

#include <cinttypes>
#include <cstdio>

#include "texpacks/pack_text.h"

namespace {

const char* const kModeWords[TEXPACK_MODE_COUNT] = {"P4", "P8", "C16"};

}  // namespace

unsigned texpack_texels_per_halfword(uint8_t mode) {
    switch (mode) {
    case TEXPACK_MODE_P4: return 4;
    case TEXPACK_MODE_P8: return 2;
    case TEXPACK_MODE_C16: return 1;
    default: return 0;
    }
}

bool texpack_key_is_valid(const TextureKey& k) {
    const unsigned n = texpack_texels_per_halfword(k.mode);
    // An unknown mode gives n = 0 and must be refused here, before n is used as a divisor below.
    if (k.kind > TEXPACK_KIND_PAGE || n == 0 || k.semi_transparent > 1) return false;
    if (k.source_width < 1 || k.source_width > 1024 || k.source_height < 1 || k.source_height > 512) return false;
    if (k.width == 0 || k.height == 0) return false;
    // Summed in 32 bits, so x 65535 with width 1 gives 65536 and fails the bounds instead of
    // wrapping to 0.
    const uint32_t right = uint32_t(k.x) + k.width, bottom = uint32_t(k.y) + k.height;
    // Rectangles start and end on whole halfwords: in P4, x = 6 fails because 6 % 4 is 2. A P4
    // source 64 halfwords wide holds 256 texels, the limit for `right`.
    if (k.x % n != 0 || k.width % n != 0 || right > uint32_t(k.source_width) * n) return false;
    if (bottom > k.source_height) return false;
    // A page is 256 texels square, so its source is 64 halfwords wide in P4, 128 in P8 and 256 in
    // C16.
    if (k.kind == TEXPACK_KIND_PAGE &&
        (k.source_width != 256 / n || k.source_height != 256 || right > 256 || bottom > 256))
        return false;
    // C16 has no palette, so its palette fields must be zero; otherwise keys for the same texels
    // could differ in fields the name leaves out.
    if (k.mode == TEXPACK_MODE_C16) return k.palette_hash == 0 && k.palette_first == 0 && k.palette_last == 0;
    return k.palette_first <= k.palette_last && k.palette_last < (k.mode == TEXPACK_MODE_P4 ? 16 : 256);
}

std::string texpack_dump_name(const TextureKey& k) {
    if (!texpack_key_is_valid(k)) return {};
    const char* prefix = k.kind == TEXPACK_KIND_PAGE ? "texpage" : "texupload";
    const char* marker = k.semi_transparent ? "ST" : "";
    char name[TEXPACK_NAME_BUFFER];
    int n;
    // The C16 form omits the palette hash and the range. A full P4 page ends in
    // "-64x256-0-0-256x256-P0-15", a C16 one in "-256x256-0-0-256x256".
    if (k.mode == TEXPACK_MODE_C16)
        n = std::snprintf(name, sizeof name, "%s-%s%s-%016" PRIX64 "-%ux%u-%u-%u-%ux%u", prefix, marker,
                          kModeWords[k.mode], k.texel_hash, unsigned(k.source_width), unsigned(k.source_height),
                          unsigned(k.x), unsigned(k.y), unsigned(k.width), unsigned(k.height));
    else
        n = std::snprintf(name, sizeof name, "%s-%s%s-%016" PRIX64 "-%016" PRIX64 "-%ux%u-%u-%u-%ux%u-P%u-%u", prefix,
                          marker, kModeWords[k.mode], k.texel_hash, k.palette_hash, unsigned(k.source_width),
                          unsigned(k.source_height), unsigned(k.x), unsigned(k.y), unsigned(k.width),
                          unsigned(k.height), unsigned(k.palette_first), unsigned(k.palette_last));
    // A name that did not fit is dropped whole, since a shortened one would stand for another key.
    if (n < 0 || size_t(n) >= sizeof name) return {};
    return std::string(name, size_t(n));
}

bool texpack_parse_size(std::string_view text, uint16_t* width, uint16_t* height) {
    // Splits at the first 'x': "1x2x3" leaves "2x3" as the height, which is not a number and
    // fails.
    const size_t cross = text.find('x');
    if (cross == std::string_view::npos) return false;
    uint16_t w = 0, h = 0;
    if (!texpack_parse_u16(text.substr(0, cross), &w, 10) || !texpack_parse_u16(text.substr(cross + 1), &h, 10))
        return false;
    if (w == 0 || h == 0) return false;
    *width = w;
    *height = h;
    return true;
}

bool texpack_is_image_extension(std::string_view path) {
    // Only the part after the last slash counts, so a dot in a folder name, as in "a.png/b", gives
    // no extension.
    const size_t slash = path.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (file == "." || file == "..") return false;
    const size_t dot = file.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string ext = texpack_lower_ascii(std::string(file.substr(dot)));
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".webp";
}
