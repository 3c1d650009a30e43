// The tree pack's textured draws: the snapshots they sample get use records, and every
// 256th draw, once a second has passed, the changed snapshots are dumped.
#include <algorithm>
#include <atomic>
#include <exception>
#include <string>

#include "platform/clock.h"
#include "texpacks/pack_errors.h"
#include "texpacks/texture_key.h"
#include "texpacks/tree_pack.h"
#include "texpacks/tree_tracking.h"
#include "texpacks/vram_rects.h"

namespace {

// Atomic, so a clock can be set while another thread reads it; null stands for the platform's
// clock.
std::atomic<TexpackClock> clock_source{nullptr};

// The boxes must overlap, or the unsigned subtractions wrap; the caller tests that first. For {0,
// 0, 64, 256} and {32, 100, 64, 200} the result is {32, 100, 32, 156}.
TrackBox intersection(const TrackBox& a, const TrackBox& b) {
    const uint32_t x = std::max(a.x, b.x), y = std::max(a.y, b.y);
    return TrackBox{x, y, std::min(a.x + a.width, b.x + b.width) - x, std::min(a.y + a.height, b.y + b.height) - y};
}

// The page snapshot of the draw's page, mode and palette, made when there is none yet.
SourcePtr page_source(ReplacementTreePack& pack, const texpack_texpage_draw& d) {
    // A 16-bit page has no palette, so its draws share one snapshot whatever palette position they
    // carry.
    const bool paletted = d.mode != TEXPACK_MODE_C16;
    // A write over a page takes its entry off the table, so an entry found here still holds the
    // page's current texels.
    for (const PageSnapshot& p : pack.pages)
        if (p.source->x == d.page_x && p.source->y == d.page_y && p.mode == d.mode &&
            (!paletted || (p.clut_x == d.clut_x && p.clut_y == d.clut_y)))
            return p.source;
    // Snapshots are measured in halfwords: at 4 texels to a halfword, the 256 texels of a page row
    // take 64.
    const uint32_t width = 256 / texpack_texels_per_halfword(d.mode);
    SourcePtr source = texpack_create_source(pack, d.page_x, d.page_y, width, 256, d.vram, texpack::SOURCE_PAGE);
    if (source) pack.pages.push_back(PageSnapshot{source, d.mode, d.clut_x, d.clut_y});
    return source;
}

// Dumping whole pages gives the draw one use on the page's snapshot. Otherwise each upload under
// the sampled rectangle gets a use for just the part that the draw covers.
bool record_draw(ReplacementTreePack& pack, const texpack_texpage_draw& d, const TrackBox& rect, bool semi) {
    if (pack.options.dump_texture_pages) {
        const SourcePtr page = page_source(pack, d);
        return page && texpack_record_use(pack, *page, rect, d, semi);
    }
    bool recorded = false;
    // The call stands left of the ||, so every overlapping upload gets its use even after an
    // earlier one has succeeded.
    for (const TreeUpload& u : pack.uploads)
        if (texpack_rects_overlap(u.live, rect))
            recorded = texpack_record_use(pack, *u.source, intersection(u.live, rect), d, semi) || recorded;
    return recorded;
}

}  // namespace

void texpack_set_clock(TexpackClock clock) { clock_source.store(clock); }

uint64_t texpack_clock_now() {
    const TexpackClock clock = clock_source.load();
    return clock ? clock() : platform_monotonic_ns();
}

int texpack_tree_note_texpage_draw(ReplacementTreePack* pack, const texpack_texpage_draw* draw, int semi_transparency,
                                   char* error, size_t error_size) {
    if (!pack || !draw) return -1;
    try {
        TrackBox rect;
        if (!texpack_draw_rect(*draw, &rect)) return 0;
        const std::string writer_error = texpack_dump_writer_error(pack->writer);
        if (!writer_error.empty()) return texpack_fail_with(error, error_size, writer_error);
        // A sampled upload is a texture of its own: later strips no longer merge into it.
        for (const TreeUpload& u : pack->uploads)
            if (texpack_rects_overlap(u.live, rect)) u.source->used = 1;
        // This comes after the marking above, so even a 16-bit draw that is not dumped ends the
        // merging of strips.
        if (draw->mode == TEXPACK_MODE_C16 && !pack->options.dump_c16_textures) return 0;
        const bool recorded = record_draw(*pack, *draw, rect, semi_transparency != 0);
        if (!pack->last_error.empty()) return texpack_fail_with(error, error_size, pack->last_error);
        // Only draws that get this far are counted. The counter's wrap keeps the rhythm, since
        // 2^32 is a multiple of 256.
        if ((++pack->draw_count & 0xFF) == 0) {
            const uint64_t now = texpack_clock_now();
            if (now >= pack->next_checkpoint_ns) {
                // Set before the dump, so that a failed checkpoint is tried again after a second
                // and not at the next 256th draw.
                pack->next_checkpoint_ns = now + TEXPACK_CHECKPOINT_NS;
                if (texpack_tree_dump_checkpoint(pack, error, error_size) != 1) return -1;
            }
        }
        return recorded ? 1 : 0;
    } catch (const std::exception& e) {
        return texpack_fail_with(error, error_size, e.what());
    } catch (...) {
        return texpack_fail_with(error, error_size, "texture dump allocation failed");
    }
}

int texpack_tree_dump_checkpoint(ReplacementTreePack* pack, char* error, size_t error_size) {
    if (!pack) return -1;
    try {
        bool flushed = true;
        const std::deque<SourcePtr> listed = pack->sources;
        // The flush is called before the earlier result is looked at, so one failing snapshot does
        // not keep the others from being dumped. The true keeps the uses, where a drain passes
        // false.
        for (const SourcePtr& s : listed)
            if (s->changed) flushed = texpack_flush_source_dumps(*pack, *s, true) && flushed;
        if (flushed) return 1;
        return texpack_fail_with(error, error_size, pack->last_error);
    } catch (const std::exception& e) {
        return texpack_fail_with(error, error_size, e.what());
    } catch (...) {
        return texpack_fail_with(error, error_size, "texture dump checkpoint allocation failed");
    }
}
