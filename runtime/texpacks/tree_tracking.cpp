// The tree pack's upload tracking: uploads, VRAM writes, copies, draining and resets.
#include "texpacks/tree_tracking.h"

#include <exception>
#include <string>
#include <vector>

#include "texpacks/pack_errors.h"
#include "texpacks/tree_pack.h"
#include "texpacks/vram_rects.h"

using texpack::Source;
using texpack::SourceUse;

namespace {

// The sums are made in 64 bits so that a huge x cannot wrap back into range. A width of 24 at x =
// 1000 ends at 1024 and fits; a width of 25 does not. Empty rectangles are refused.
bool inside_vram(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    return width && height && uint64_t(x) + width <= TEXPACK_VRAM_WIDTH && uint64_t(y) + height <= TEXPACK_VRAM_HEIGHT;
}

bool vram_usable(const uint16_t* vram, size_t texels) { return vram && texels >= TEXPACK_VRAM_TEXELS; }

UploadRect as_rect(const TrackBox& b) { return UploadRect{b.x, b.y, b.width, b.height, 0, 0}; }

// Kept apart from dropping the snapshots: after a failed drain only the tables go, and the
// snapshots stay listed with whatever they still have to dump.
void forget_tracking(ReplacementTreePack& pack) {
    pack.uploads.clear();
    pack.pages.clear();
    pack.pending_copies.clear();
    pack.copies_pending = false;
}

// The two totals describe the list, so they have to be zeroed together with it.
void forget_sources(ReplacementTreePack& pack) {
    pack.sources.clear();
    pack.source_bytes = 0;
    pack.source_uses = 0;
}

// The palette row of a use its snapshot has not dumped yet lies under the piece.
bool palette_row_hit(const Source& s, const UploadRect& piece) {
    // Without changes since the last flush there is nothing left to dump, so a new palette cannot
    // spoil a pending use.
    if (!s.changed) return false;
    for (const SourceUse& use : s.uses)
        if (use.mode != TEXPACK_MODE_C16 &&
            texpack_rects_overlap(TrackBox{use.clut_x, use.clut_y, use.palette_entries, 1}, piece))
            return true;
    return false;
}

// A page is hit through its own texels or through a palette that an undumped use still needs, and
// that palette may lie well outside the page.
bool page_hit(const PageSnapshot& p, const UploadRect& piece) {
    const Source& s = *p.source;
    return texpack_rects_overlap(TrackBox{s.x, s.y, s.width, s.height}, piece) || palette_row_hit(s, piece);
}

// A read-only test, so that the common write that touches nothing tracked does not rebuild any
// table.
bool touches_tracking(const ReplacementTreePack& pack, const UploadRect& piece) {
    for (const TreeUpload& u : pack.uploads)
        if (texpack_rects_overlap(u.live, piece)) return true;
    for (const PageSnapshot& p : pack.pages)
        if (page_hit(p, piece)) return true;
    return false;
}

// Cuts the piece out of the tracked uploads; true when it overlapped any.
bool cut_uploads(ReplacementTreePack& pack, const UploadRect& piece) {
    const uint32_t max_splits = pack.options.max_vram_write_splits;
    bool overlapped = false;
    std::vector<TreeUpload> kept;
    std::vector<UploadRect> bands;
    // Kept entries are moved into the new table, so a throw partway leaves emptied ones behind;
    // that is why the caller's handler clears the tables.
    for (TreeUpload& u : pack.uploads) {
        if (!texpack_rects_overlap(u.live, piece)) {
            if (kept.size() < TEXPACK_MAX_TREE_UPLOADS) kept.push_back(std::move(u));
            continue;
        }
        overlapped = true;
        // The upload is dropped whole when nothing of it would remain, when it has been cut often
        // enough, or when the table might lack room for the four bands that a hole in its middle
        // leaves. With a limit of 2, an upload survives two cuts as ever smaller bands, and the
        // third drops it.
        if (u.splits >= max_splits || texpack_rect_contains(piece, u.live) ||
            kept.size() + 4 > TEXPACK_MAX_TREE_UPLOADS)
            continue;
        bands.clear();
        texpack_subtract_rect(as_rect(u.live), piece, bands);
        // The bands share the snapshot of the whole upload; only the live part shrinks.
        for (const UploadRect& b : bands)
            kept.push_back(TreeUpload{u.source, TrackBox{b.x, b.y, b.width, b.height}, u.splits + 1});
    }
    pack.uploads.swap(kept);
    return overlapped;
}

void note_write(ReplacementTreePack& pack, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    UploadRect pieces[4];
    // A write past the right or bottom edge wraps round, so it is handled as up to four pieces
    // that each lie inside the VRAM.
    const int count = texpack_split_at_edges(x, y, width, height, pieces);
    bool touched = false;
    for (int i = 0; i < count && !touched; ++i) touched = touches_tracking(pack, pieces[i]);
    if (!touched) return;
    const size_t pages_before = pack.pages.size();
    bool overlapped = false;
    // Uploads are cut down to what is left of them, but pages are dropped whole, because a page
    // entry has no live part to shrink.
    for (int i = 0; i < count; ++i) {
        overlapped |= cut_uploads(pack, pieces[i]);
        std::erase_if(pack.pages, [&](const PageSnapshot& p) { return page_hit(p, pieces[i]); });
    }
    if (overlapped || pack.pages.size() != pages_before) texpack_prune_sources(pack);
}

}  // namespace

void texpack_tree_note_vram_write(ReplacementTreePack* pack, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    if (!pack || width == 0 || height == 0) return;
    // Drained before anything is forgotten, because the snapshots hold the only record of uses not
    // dumped yet. If that fails they stay listed, and a later drain can try again.
    if (width > TEXPACK_VRAM_WIDTH || height > TEXPACK_VRAM_HEIGHT) {
        const bool drained = texpack_tree_drain_dumps(pack, nullptr, 0) == 1;
        forget_tracking(*pack);
        if (drained) forget_sources(*pack);
        return;
    }
    try {
        note_write(*pack, x, y, width, height);
    } catch (const std::exception&) {
        // Half-cut tables cannot be trusted: start over.
        pack->uploads.clear();
        pack->pages.clear();
    }
}

int texpack_tree_track_upload(ReplacementTreePack* pack, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                              const uint16_t* vram, size_t vram_texels) {
    // Noted before the arguments are checked, so an upload that cannot be tracked still cuts the
    // older ones it overwrites.
    texpack_tree_note_vram_write(pack, x, y, width, height);
    if (!pack || !vram_usable(vram, vram_texels) || !inside_vram(x, y, width, height)) return 0;
    try {
        TrackBox rect{x, y, width, height};
        if (!pack->uploads.empty()) {
            const TreeUpload& last = pack->uploads.back();
            const TrackBox& l = last.live;
            const PackOptions& o = pack->options;
            // The strip must continue the last upload exactly, and the limit applies to the new
            // strip alone, not to the merged size. A 64 x 16 strip at (320, 16) after one at (320,
            // 0) gives a single upload of 64 x 32.
            const bool below =
                x == l.x && width == l.width && y == l.y + l.height && height <= o.max_vram_write_coalesce_height;
            const bool right =
                y == l.y && height == l.height && x == l.x + l.width && width <= o.max_vram_write_coalesce_width;
            // A cut upload no longer covers its rectangle, and a sampled one already counts as a
            // texture of its own, so neither may grow.
            if (last.splits == 0 && !last.source->used && (below || right)) {
                rect = texpack_unite_boxes(l, rect);
                // Popped before the prune, so that the table no longer refers to the old strip's
                // snapshot; the new one is then made over the united rectangle.
                pack->uploads.pop_back();
                texpack_prune_sources(*pack);
            }
        }
        SourcePtr source =
            texpack_create_source(*pack, rect.x, rect.y, rect.width, rect.height, vram, texpack::SOURCE_UPLOAD);
        if (!source) return 0;
        pack->uploads.push_back(TreeUpload{std::move(source), rect, 0});
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

int texpack_tree_begin_copy(ReplacementTreePack* pack, uint32_t src_x, uint32_t src_y, uint32_t dst_x, uint32_t dst_y,
                            uint32_t width, uint32_t height, const uint16_t* vram, size_t vram_texels) {
    if (!pack || !vram_usable(vram, vram_texels)) return 0;
    // A copy that was begun but not committed is given up here, so at most one copy is in flight.
    pack->pending_copies.clear();
    pack->copies_pending = false;
    if (!inside_vram(src_x, src_y, width, height) || !inside_vram(dst_x, dst_y, width, height)) {
        texpack_tree_note_vram_write(pack, dst_x, dst_y, width, height);
        return 0;
    }
    const TrackBox dst{dst_x, dst_y, width, height};
    try {
        if (pack->options.convert_copies_to_writes) {
            for (const TreeUpload& u : pack->uploads) {
                if (!texpack_rects_overlap(u.live, dst)) continue;
                // The old texels are about to be replaced, so their uses are dumped while the
                // snapshot still stands for what the draws sampled.
                if (!texpack_flush_source_dumps(*pack, *u.source, false)) {
                    // Uploads are taken off the table only after this loop, so a failed flush
                    // leaves them tracked.
                    pack->pending_copies.clear();
                    return 0;
                }
                const Source& s = *u.source;
                // Only an upload whose live part holds the whole destination waits for the new
                // texels. It is taken off the table before the write below is noted, which would
                // otherwise cut it; one that is merely overlapped gets cut there.
                if (texpack_rect_contains(u.live, dst))
                    pack->pending_copies.push_back(
                        PendingCopy{TrackBox{s.x, s.y, s.width, s.height}, u.live, u.splits});
            }
            // Tracked again with their new texels once the copy is done.
            std::erase_if(pack->uploads, [&](const TreeUpload& u) { return texpack_rect_contains(u.live, dst); });
        }
        texpack_tree_note_vram_write(pack, dst_x, dst_y, width, height);
        // Set even when no upload waits, so the commit after an accepted copy can report success.
        pack->copies_pending = true;
        return 1;
    } catch (const std::exception&) {
        pack->pending_copies.clear();
        return 0;
    }
}

int texpack_tree_commit_copies(ReplacementTreePack* pack, const uint16_t* vram, size_t vram_texels) {
    if (!pack || !pack->copies_pending || !vram_usable(vram, vram_texels)) return 0;
    // The flag and the list are taken before any work, so a second commit does nothing and a
    // failed one is not repeated.
    pack->copies_pending = false;
    std::vector<PendingCopy> copies;
    copies.swap(pack->pending_copies);
    try {
        for (const PendingCopy& c : copies) {
            // The snapshot covers the old one's full rectangle, not just the live part, so the
            // live part and the count of cuts carry over unchanged.
            SourcePtr source = texpack_create_source(*pack, c.source.x, c.source.y, c.source.width, c.source.height,
                                                     vram, texpack::SOURCE_UPLOAD);
            if (!source) return 0;
            pack->uploads.push_back(TreeUpload{std::move(source), c.live, c.splits});
        }
    } catch (const std::exception&) {
        return 0;
    }
    return 1;
}

int texpack_tree_drain_dumps(ReplacementTreePack* pack, char* error, size_t error_size) {
    if (!pack) return -1;
    try {
        bool flushed = true;
        // A copy: nothing leaves the list here, but the flush must not see it change.
        const std::deque<SourcePtr> listed = pack->sources;
        // The flush stands left of the &&, so every snapshot is tried even after one has failed.
        for (const SourcePtr& s : listed) flushed = texpack_flush_source_dumps(*pack, *s, false) && flushed;
        // The wait happens even when a flush has failed, since other jobs may be queued already.
        // The writer's own error is then reported ahead of the flush's.
        const std::string writer_error = texpack_wait_dump_writer(pack->writer);
        if (!writer_error.empty()) return texpack_fail_with(error, error_size, writer_error);
        if (!flushed) return texpack_fail_with(error, error_size, pack->last_error);
        return 1;
    } catch (const std::exception& e) {
        return texpack_fail_with(error, error_size, e.what());
    } catch (...) {
        return texpack_fail_with(error, error_size, "texture dump allocation failed");
    }
}

void texpack_tree_reset_tracking(ReplacementTreePack* pack) {
    if (!pack) return;
    const bool drained = texpack_tree_drain_dumps(pack, nullptr, 0) == 1;
    forget_tracking(*pack);
    if (drained) forget_sources(*pack);
}
