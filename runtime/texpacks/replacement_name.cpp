// Reading a replacement file name back into its texture key: the inverse of the
// canonical name, tolerant only of letter case in the hashes, leading zeros and the
// extension, so that two names of one key share one canonical name.
#include <cstring>
#include <string_view>

#include "texpacks/pack_text.h"
#include "texpacks/texture_key.h"

namespace {

constexpr size_t kFieldsC16 = 7, kFieldsPaletted = 10;

bool parse_hash(std::string_view field, uint64_t* out) {
    return field.size() == 16 && texpack_parse_u64(field, out, 16);
}

bool parse_format(std::string_view field, TextureKey* key) {
    // "ST" is a prefix only before a mode word, so a field of exactly "ST" is no format.
    if (field.size() >= 3 && field.substr(0, 2) == "ST") {
        key->semi_transparent = 1;
        field.remove_prefix(2);
    }
    if (field == "P4")
        key->mode = TEXPACK_MODE_P4;
    else if (field == "P8")
        key->mode = TEXPACK_MODE_P8;
    else if (field == "C16")
        key->mode = TEXPACK_MODE_C16;
    else
        return false;
    return true;
}

bool parse_palette_index(std::string_view field, uint8_t* out) {
    uint16_t value = 0;
    if (!texpack_parse_u16(field, &value, 10) || value > 255) return false;
    *out = uint8_t(value);
    return true;
}

// The stem's fields split at every "-", empty ones included; 0 when there are more
// than the paletted form's ten.
size_t split_fields(std::string_view stem, std::string_view (&fields)[kFieldsPaletted]) {
    size_t count = 0;
    for (;;) {
        if (count == kFieldsPaletted) return 0;
        const size_t dash = stem.find('-');
        fields[count++] = stem.substr(0, dash);
        if (dash == std::string_view::npos) return count;
        stem.remove_prefix(dash + 1);
    }
}

}  // namespace

int texpack_parse_replacement_name(const char* name, TextureKey* out) {
    if (name == nullptr || out == nullptr) return 0;
    const std::string_view text(name, strnlen(name, TEXPACK_NAME_BUFFER + 1));
    if (text.size() > TEXPACK_NAME_BUFFER || text.find_first_of("/\\") != std::string_view::npos) return 0;
    std::string_view stem = text;
    if (const size_t dot = text.find('.'); dot != std::string_view::npos) {
        if (!texpack_is_image_extension(text)) return 0;
        stem = text.substr(0, dot);
    }
    std::string_view f[kFieldsPaletted];
    const size_t count = split_fields(stem, f);
    if (count != kFieldsC16 && count != kFieldsPaletted) return 0;

    TextureKey key;
    if (f[0] == "texupload")
        key.kind = TEXPACK_KIND_UPLOAD;
    else if (f[0] == "texpage")
        key.kind = TEXPACK_KIND_PAGE;
    else
        return 0;
    if (!parse_format(f[1], &key) || !parse_hash(f[2], &key.texel_hash)) return 0;
    const bool paletted = key.mode != TEXPACK_MODE_C16;
    if (count != (paletted ? kFieldsPaletted : kFieldsC16)) return 0;
    const size_t at = paletted ? 4 : 3;  // the source size's field
    if (paletted && !parse_hash(f[3], &key.palette_hash)) return 0;
    if (!texpack_parse_size(f[at], &key.source_width, &key.source_height) ||
        !texpack_parse_u16(f[at + 1], &key.x, 10) || !texpack_parse_u16(f[at + 2], &key.y, 10) ||
        !texpack_parse_size(f[at + 3], &key.width, &key.height))
        return 0;
    if (paletted) {
        if (f[8].size() < 2 || f[8][0] != 'P' || !parse_palette_index(f[8].substr(1), &key.palette_first) ||
            !parse_palette_index(f[9], &key.palette_last))
            return 0;
    }
    if (!texpack_key_is_valid(key)) return 0;
    *out = key;
    return 1;
}
