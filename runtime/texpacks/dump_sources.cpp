#include "texpacks/dump_sources.h"

#include <algorithm>
#include <cstring>

#include "texpacks/texel_hash.h"
#include "texpacks/texture_key.h"
#include "texpacks/tree_pack.h"
#include "texpacks/vram_rects.h"

using texpack::Source;
using texpack::SourceUse;

namespace {

uint64_t bytes_of(const Source& s) { return uint64_t(s.width) * s.height * 2; }

// Takes the snapshot out of the list; the tracking records must not refer to it.
void unlist(ReplacementTreePack& pack, const Source* source) {
    const auto at =
        std::find_if(pack.sources.begin(), pack.sources.end(), [&](const SourcePtr& s) { return s.get() == source; });
    if (at == pack.sources.end()) return;
    pack.source_bytes -= bytes_of(**at);
    pack.sources.erase(at);
}

// Flushes the oldest snapshot and drops it with every record that refers to it.
bool evict_oldest(ReplacementTreePack& pack) {
    const SourcePtr oldest = pack.sources.front();
    if (!texpack_flush_source_dumps(pack, *oldest, false)) return false;
    std::erase_if(pack.uploads, [&](const TreeUpload& u) { return u.source == oldest; });
    std::erase_if(pack.pages, [&](const PageSnapshot& p) { return p.source == oldest; });
    unlist(pack, oldest.get());
    return true;
}

bool same_palette(const SourceUse& a, const SourceUse& b) {
    if (a.mode != b.mode || a.palette_hash != b.palette_hash ||
        std::memcmp(a.palette, b.palette, sizeof a.palette) != 0)
        return false;
    return a.mode == TEXPACK_MODE_C16 || (a.clut_x == b.clut_x && a.clut_y == b.clut_y);
}

// Flushes the oldest snapshots holding uses until a use record is free; false when a
// flush failed or nothing could be freed (with the message).
bool free_use_record(ReplacementTreePack& pack) {
    // A copy of the list: the snapshot being flushed may be one of its last references.
    const std::deque<SourcePtr> listed = pack.sources;
    for (const SourcePtr& s : listed) {
        if (pack.source_uses < TEXPACK_MAX_SOURCE_USES) return true;
        if (s->owner != &pack || s->uses.empty()) continue;
        if (!texpack_flush_source_dumps(pack, *s, false)) return false;
    }
    if (pack.source_uses < TEXPACK_MAX_SOURCE_USES) return true;
    pack.last_error = "palette record budget exhausted";
    return false;
}

}  // namespace

SourcePtr texpack_create_source(ReplacementTreePack& pack, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                const uint16_t* vram, uint8_t kind) {
    if (!vram || width == 0 || height == 0 || x + width > TEXPACK_VRAM_WIDTH || y + height > TEXPACK_VRAM_HEIGHT)
        return nullptr;
    const uint64_t bytes = uint64_t(width) * height * 2;
    const uint64_t budget = pack.options.max_hash_cache_vram_usage;
    if (bytes > budget) {
        pack.last_error = "upload snapshot exceeds bounded authoring budget";
        return nullptr;
    }
    while (pack.source_bytes + bytes > budget || pack.uploads.size() >= TEXPACK_MAX_TREE_UPLOADS ||
           pack.sources.size() >= TEXPACK_MAX_SOURCES) {
        if (pack.sources.empty() || !evict_oldest(pack)) return nullptr;
    }
    auto source = std::make_shared<Source>();
    source->x = x;
    source->y = y;
    source->width = width;
    source->height = height;
    // Row by row onto the end: no zero fill that the copy would overwrite.
    source->texels.reserve(size_t(width) * height);
    for (uint32_t row = 0; row < height; ++row) {
        const uint16_t* from = vram + size_t(y + row) * TEXPACK_VRAM_WIDTH + x;
        source->texels.insert(source->texels.end(), from, from + width);
    }
    source->texel_hash = texpack_texel_hash(source->texels.data(), source->texels.size());
    source->owner = &pack;
    source->kind = kind;
    pack.source_bytes += bytes;
    pack.sources.push_back(source);
    return source;
}

bool texpack_draw_rect(const texpack_texpage_draw& d, TrackBox* out) {
    const unsigned n = texpack_texels_per_halfword(d.mode);
    if (!d.vram || d.vram_texels < TEXPACK_VRAM_TEXELS || n == 0 || d.last_u < d.first_u || d.last_v < d.first_v ||
        d.page_x > 1023 || d.page_x % 64 != 0 || d.page_y > 256 || d.page_y % 256 != 0 ||
        d.page_x + 256 / n > TEXPACK_VRAM_WIDTH)
        return false;
    const TrackBox box{d.page_x + d.first_u / n, uint32_t(d.page_y) + d.first_v, d.last_u / n - d.first_u / n + 1u,
                       uint32_t(d.last_v) - d.first_v + 1u};
    if (d.page_x + d.last_u / n + 1 > TEXPACK_VRAM_WIDTH || d.last_v + d.page_y >= TEXPACK_VRAM_HEIGHT) return false;
    *out = box;
    return true;
}

bool texpack_record_use(ReplacementTreePack& pack, Source& source, const TrackBox& rect,
                        const texpack_texpage_draw& draw, bool semi_transparent) {
    source.used = 1;
    const TrackBox whole{source.x, source.y, source.width, source.height};
    if (rect.width == 0 || rect.height == 0 || !texpack_rect_contains(whole, rect)) return false;
    SourceUse use;
    use.x = rect.x - source.x;
    use.y = rect.y - source.y;
    use.width = rect.width;
    use.height = rect.height;
    use.mode = draw.mode;
    use.clut_x = draw.clut_x;
    use.clut_y = draw.clut_y;
    use.page_x = draw.page_x;
    use.page_y = draw.page_y;
    use.semi_transparent = semi_transparent ? 1 : 0;
    if (draw.mode != TEXPACK_MODE_C16) {
        if (!draw.vram || draw.clut_x > 1023 || draw.clut_x % 16 != 0 || draw.clut_y > 511) return false;
        const uint32_t limit = draw.mode == TEXPACK_MODE_P4 ? 16 : 256;
        use.palette_entries = uint16_t(std::min<uint32_t>(TEXPACK_VRAM_WIDTH - draw.clut_x, limit));
        std::memcpy(use.palette, draw.vram + size_t(draw.clut_y) * TEXPACK_VRAM_WIDTH + draw.clut_x,
                    size_t(use.palette_entries) * 2);
        use.palette_hash = texpack_texel_hash(use.palette, use.palette_entries);
    }
    for (SourceUse& known : source.uses) {
        if (!same_palette(known, use)) continue;
        TrackBox grown{use.x, use.y, use.width, use.height};
        if (known.width && known.height)
            grown = texpack_unite_boxes(TrackBox{known.x, known.y, known.width, known.height}, grown);
        const bool changed = grown.x != known.x || grown.y != known.y || grown.width != known.width ||
                             grown.height != known.height || (use.semi_transparent && !known.semi_transparent);
        known.x = grown.x;
        known.y = grown.y;
        known.width = grown.width;
        known.height = grown.height;
        known.semi_transparent |= use.semi_transparent;
        source.changed |= changed ? 1 : 0;
        return changed;
    }
    if (pack.source_uses >= TEXPACK_MAX_SOURCE_USES && !free_use_record(pack)) return false;
    source.uses.push_back(use);
    ++pack.source_uses;
    source.changed = 1;
    return true;
}

void texpack_prune_sources(ReplacementTreePack& pack) {
    // Each prune marks what the records refer to with a number of its own: no set to
    // build on every write.
    static uint64_t prunes = 0;
    const uint64_t mark = ++prunes;
    for (const TreeUpload& u : pack.uploads) u.source->prune_mark = mark;
    for (const PageSnapshot& p : pack.pages) p.source->prune_mark = mark;
    for (size_t i = 0; i < pack.sources.size();) {
        if (pack.sources[i]->prune_mark == mark) {
            ++i;
            continue;
        }
        const SourcePtr s = pack.sources[i];  // held through its flush and erase
        if (texpack_flush_source_dumps(pack, *s, false)) {
            pack.source_bytes -= bytes_of(*s);
            pack.sources.erase(pack.sources.begin() + std::ptrdiff_t(i));
        } else {
            if (pack.last_error.empty()) pack.last_error = "texture dump could not be finalized";
            ++i;
        }
    }
}
