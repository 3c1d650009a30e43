// A snapshot's use records into texture keys, names and RGBA pictures for the writer.
#include <algorithm>
#include <memory>
#include <vector>

#include "texpacks/dump_writer.h"
#include "texpacks/texel_hash.h"
#include "texpacks/texture_key.h"
#include "texpacks/tree_pack.h"

using texpack::Image;
using texpack::Source;
using texpack::SourceUse;

namespace {

// The part of the snapshot a use dumps, in halfwords and rows.
struct Area {
    uint32_t x, y, width, height;
};

// Texel c of row r of the area: its palette index, or its colour for C16.
struct TexelReader {
    const Source& s;
    const Area& a;
    unsigned n, bits, mask;

    TexelReader(const Source& source, const Area& area, uint8_t mode)
        : s(source),
          a(area),
          n(texpack_texels_per_halfword(mode)),
          bits(16 / n),
          mask(n == 1 ? 0xFFFF : (1u << (16 / n)) - 1) {}
    uint32_t operator()(uint32_t r, uint32_t c) const {
        const uint16_t h = s.texels[size_t(a.y + r) * s.width + a.x + c / n];
        return (uint32_t(h) >> (bits * (c % n))) & mask;
    }
};

uint8_t widen(uint32_t five) { return uint8_t((five * 255 + 15) / 31); }

uint64_t page_rect_hash(const Source& s, const Area& a) {
    std::vector<uint16_t> rows;
    rows.reserve(size_t(a.width) * a.height);
    for (uint32_t r = 0; r < a.height; ++r) {
        const uint16_t* row = &s.texels[size_t(a.y + r) * s.width + a.x];
        rows.insert(rows.end(), row, row + a.width);
    }
    return texpack_texel_hash(rows.data(), rows.size());
}

// The palette range the texels use and the hash that names it. The hash covers
// (last - first + 1) entries counted from entry 0, not from `first`: names of packs made
// elsewhere depend on it.
void palette_range(const SourceUse& use, const TexelReader& texel, const TextureKey& key, TextureKey* out) {
    uint32_t first = texel.mask, last = 0;
    for (uint32_t r = 0; r < key.height; ++r)
        for (uint32_t c = 0; c < key.width; ++c) {
            const uint32_t index = texel(r, c);
            first = std::min(first, index);
            last = std::max(last, index);
        }
    const uint32_t top = use.palette_entries ? use.palette_entries - 1u : 0u;
    first = std::min(first, top);
    last = std::min(last, top);
    out->palette_first = uint8_t(first);
    out->palette_last = uint8_t(last);
    out->palette_hash = texpack_texel_hash(use.palette, last - first + 1);
}

std::shared_ptr<Image> picture(const SourceUse& use, const TexelReader& texel, const TextureKey& key,
                               bool force_alpha) {
    auto image = std::make_shared<Image>();
    image->width = key.width;
    image->height = key.height;
    image->pixels.resize(size_t(key.width) * key.height * 4);
    uint8_t* p = image->pixels.data();
    for (uint32_t r = 0; r < key.height; ++r)
        for (uint32_t c = 0; c < key.width; ++c, p += 4) {
            const uint32_t t = texel(r, c);
            const uint32_t v = use.mode == TEXPACK_MODE_C16 ? t : use.palette[t];
            p[0] = widen(v & 31);
            p[1] = widen((v >> 5) & 31);
            p[2] = widen((v >> 10) & 31);
            if (force_alpha)
                p[3] = 255;
            else if (v == 0)
                p[3] = 0;
            else
                p[3] = key.semi_transparent && (v & 0x8000) ? 143 : 255;
        }
    return image;
}

}  // namespace

bool texpack_flush_source_dumps(ReplacementTreePack& pack, Source& source, bool keep_uses) {
    if (source.owner != &pack) return true;
    const PackOptions& o = pack.options;
    bool queued_all = true;
    for (const SourceUse& use : source.uses) {
        const unsigned n = texpack_texels_per_halfword(use.mode);
        if (n == 0) continue;
        const Area a = source.kind == texpack::SOURCE_PAGE && o.dump_full_texture_pages
                           ? Area{0, 0, source.width, source.height}
                           : Area{use.x, use.y, use.width, use.height};
        if ((use.mode == TEXPACK_MODE_C16 && !o.dump_c16_textures) || a.width * n < o.dump_texture_width_threshold ||
            a.height < o.dump_texture_height_threshold)
            continue;
        TextureKey key;
        key.kind = source.kind;
        key.mode = use.mode;
        key.semi_transparent = use.semi_transparent && !o.dump_texture_force_alpha_channel ? 1 : 0;
        key.source_width = uint16_t(source.width);
        key.source_height = uint16_t(source.height);
        key.x = uint16_t(a.x * n);
        key.y = uint16_t(a.y);
        key.width = uint16_t(a.width * n);
        key.height = uint16_t(a.height);
        key.palette_hash = use.palette_hash;
        key.texel_hash = source.kind == texpack::SOURCE_PAGE ? page_rect_hash(source, a) : source.texel_hash;
        const TexelReader texel(source, a, use.mode);
        if (use.mode != TEXPACK_MODE_C16) {
            if (o.reduce_palette_range) {
                palette_range(use, texel, key, &key);
            } else {
                key.palette_first = 0;
                key.palette_last = uint8_t(use.mode == TEXPACK_MODE_P4 ? 15 : 255);
            }
        }
        const std::string name = texpack_dump_name(key);
        if (name.empty() || pack.history->contains(name)) continue;
        if (!texpack_queue_dump(pack, name, picture(use, texel, key, o.dump_texture_force_alpha_channel)))
            queued_all = false;
    }
    if (!queued_all) return false;
    source.changed = 0;
    if (keep_uses) return true;
    pack.source_uses -= source.uses.size();
    source.uses.clear();
    return true;
}
