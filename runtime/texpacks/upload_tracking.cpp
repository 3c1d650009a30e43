/*
 * Keeps the uploads that are still visible in VRAM, each as a hash with the rectangles left of it,
 * so that a position can be traced back to the upload that filled it. Every new upload or write
 * first cuts the older ones beneath it; an upload with no rectangles left is dropped. A grid of
 * cells listing serials, a map from serial to upload, a total of rectangles and an enclosing area
 * make the cut fast. All four are derived from the upload list, so any change to that list has to
 * update them or be followed by a rebuild.
 */
#include "texpacks/upload_tracking.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "texpacks/hashes_pack.h"
#include "texpacks/vram_rects.h"

namespace {

// The cells a box touches, rows then columns ascending.
template <typename Visit>
void for_each_cell(const TrackBox& b, Visit visit) {
    // The box must not be empty, or the - 1 could wrap. That - 1 keeps a box that ends exactly on
    // a cell's edge out of the next cell, and the last column and row are clamped to the grid.
    const uint32_t last_column = TEXPACK_CELL_COLUMNS - 1, last_row = TEXPACK_CELL_COUNT / TEXPACK_CELL_COLUMNS - 1;
    const uint32_t c0 = b.x / TEXPACK_CELL_SIZE, c1 = std::min((b.x + b.width - 1) / TEXPACK_CELL_SIZE, last_column);
    const uint32_t r0 = b.y / TEXPACK_CELL_SIZE, r1 = std::min((b.y + b.height - 1) / TEXPACK_CELL_SIZE, last_row);
    for (uint32_t row = r0; row <= r1; ++row)
        for (uint32_t column = c0; column <= c1; ++column) visit(uint16_t(row * TEXPACK_CELL_COLUMNS + column));
}

// Each row of cells has a 32-bit mask with one bit per column, set while the cell holds a serial.
uint32_t cell_bit(uint16_t cell) { return 1u << (cell % TEXPACK_CELL_COLUMNS); }

void add_to_cells(UploadTracking& t, TrackedUpload& u) {
    for_each_cell(u.bounds, [&](uint16_t cell) {
        t.cells[cell].push_back(u.serial);
        t.occupied[cell / TEXPACK_CELL_COLUMNS] |= cell_bit(cell);
        // The upload remembers its cells, because a cut has already changed its bounds by the time
        // it is taken out of the grid.
        u.cells.push_back(cell);
    });
}

void remove_from_cells(UploadTracking& t, TrackedUpload& u) {
    // A cell's order does not matter: a cut sorts the serials it gathers.
    for (const uint16_t cell : u.cells) {
        std::vector<uint64_t>& serials = t.cells[cell];
        const auto at = std::find(serials.begin(), serials.end(), u.serial);
        if (at == serials.end()) continue;
        *at = serials.back();
        serials.pop_back();
        if (serials.empty()) t.occupied[cell / TEXPACK_CELL_COLUMNS] &= ~cell_bit(cell);
    }
    u.cells.clear();
}

// The upload has to be in the list with its final serial, rectangles and bounds, as the indexes
// are filled from those.
void add_upload(UploadTracking& t, TrackedUploads::iterator at) {
    add_to_cells(t, *at);
    t.by_serial[at->serial] = at;
    t.rect_count += at->rects.size();
    t.area = texpack_unite_boxes(t.area, at->bounds);
}

// The others stay where they are, so nothing else needs pointing again.
void drop_upload(UploadTracking& t, TrackedUploads::iterator at) {
    // The list entry goes last, since the steps before it still read its cells, rectangles and
    // serial.
    remove_from_cells(t, *at);
    t.rect_count -= at->rects.size();
    t.by_serial.erase(at->serial);
    t.uploads.erase(at);
}

// After drops: the cells that still hold serials bound every live rectangle, at the
// grain of a cell.
void shrink_area(UploadTracking& t) {
    // The area may be larger than needed between drops, which only costs a cut its early exit.
    // With cells held in columns 1 and 4 of rows 2 and 3, it becomes 4 cells wide and 2 high,
    // starting at column 1, row 2.
    uint32_t columns = 0, first_row = TEXPACK_CELL_ROWS, last_row = 0;
    for (uint32_t row = 0; row < TEXPACK_CELL_ROWS; ++row) {
        if (!t.occupied[row]) continue;
        columns |= t.occupied[row];
        first_row = std::min(first_row, row);
        last_row = row;
    }
    if (!columns) {
        t.area = TrackBox{};
        return;
    }
    const uint32_t c0 = uint32_t(std::countr_zero(columns)), c1 = 31 - uint32_t(std::countl_zero(columns));
    t.area = TrackBox{c0 * TEXPACK_CELL_SIZE, first_row * TEXPACK_CELL_SIZE, (c1 - c0 + 1) * TEXPACK_CELL_SIZE,
                      (last_row - first_row + 1) * TEXPACK_CELL_SIZE};
}

// Derives every index again from the upload list alone, ignoring what the indexes held before; the
// next serial is left as it is.
void rebuild(UploadTracking& t) {
    for (std::vector<uint64_t>& cell : t.cells) cell.clear();
    std::fill(std::begin(t.occupied), std::end(t.occupied), 0u);
    t.by_serial.clear();
    t.area = TrackBox{};
    t.rect_count = 0;
    for (auto at = t.uploads.begin(); at != t.uploads.end(); ++at) {
        // The grid was emptied above, so the remembered cells are stale and must go before the
        // upload is entered again.
        at->cells.clear();
        add_upload(t, at);
    }
}

// Drops the oldest uploads until `uploads` more uploads and `rects` more rectangles fit
// in what a snapshot can hold.
void make_room(UploadTracking& t, size_t uploads, size_t rects) {
    bool dropped = false;
    while (!t.uploads.empty() &&
           (t.uploads.size() + uploads > TEXPACK_TRACK_MAX_UPLOADS || t.rect_count + rects > TEXPACK_TRACK_MAX_RECTS)) {
        // The front of the list is the oldest upload, because new ones are appended at the back.
        drop_upload(t, t.uploads.begin());
        ++t.limit_drops;
        dropped = true;
    }
    if (dropped) shrink_area(t);
}

void cut(UploadTracking& t, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    if (t.area.width == 0 || t.area.height == 0) return;
    const bool inside = uint64_t(x) + width <= TEXPACK_VRAM_WIDTH && uint64_t(y) + height <= TEXPACK_VRAM_HEIGHT;
    // Only a write that does not wrap can be dismissed this way; a wrapping one may land in the
    // area with another of its pieces.
    if (inside && !texpack_rects_overlap(UploadRect{x, y, width, height, 0, 0}, t.area)) return;
    UploadRect pieces[4];
    const int count = texpack_split_at_edges(x, y, width, height, pieces);
    // The serials are copied out because the loop below changes the cell lists while it runs. The
    // two buffers live in the tracking so that their memory is reused from cut to cut.
    std::vector<uint64_t>& serials = t.gathered;
    serials.clear();
    for (int i = 0; i < count; ++i) {
        const TrackBox box{pieces[i].x, pieces[i].y, pieces[i].width, pieces[i].height};
        for_each_cell(
            box, [&](uint16_t cell) { serials.insert(serials.end(), t.cells[cell].begin(), t.cells[cell].end()); });
    }
    // An upload that spans several cells was gathered once for each of them, and must be handled
    // only once.
    std::sort(serials.begin(), serials.end());
    serials.erase(std::unique(serials.begin(), serials.end()), serials.end());
    bool dropped = false;
    std::vector<UploadRect>& rest = t.rest;
    for (const uint64_t serial : serials) {
        const auto found = t.by_serial.find(serial);
        if (found == t.by_serial.end()) continue;
        const TrackedUploads::iterator at = found->second;
        TrackedUpload& u = *at;
        bool changed = false;
        for (int i = 0; i < count; ++i) {
            if (!texpack_rects_overlap(pieces[i], u.bounds)) continue;
            rest.clear();
            for (const UploadRect& r : u.rects) {
                if (texpack_rects_overlap(r, pieces[i]))
                    texpack_subtract_rect(r, pieces[i], rest);
                else
                    rest.push_back(r);
            }
            // The total already includes this upload's rectangles, so the subtraction cannot go
            // below zero: with 10 in all, one rectangle cut into 4 gives 13.
            t.rect_count = t.rect_count - u.rects.size() + rest.size();
            u.rects.swap(rest);
            // Renewed after each piece, so that the next piece is tested against what is left.
            u.bounds = texpack_rects_bounds(u.rects);
            changed = true;
        }
        if (!changed) continue;
        if (u.rects.empty()) {
            drop_upload(t, at);
            dropped = true;
        } else {
            // The bounds may have shrunk, so the upload leaves its old cells and enters those it
            // still touches.
            remove_from_cells(t, u);
            add_to_cells(t, u);
        }
    }
    if (dropped) shrink_area(t);
    // Cutting can raise the number of rectangles, so the limits are applied again although no
    // upload was added.
    make_room(t, 0, 0);
}

// A restored snapshot may leave the next serial at its end, and a wrapped serial would make
// the tracking unsavable: number the uploads again from 1, in their serial order.
void renumber(UploadTracking& t) {
    // Pointers are sorted instead of the list, which keeps its own order and its entries in place.
    std::vector<TrackedUpload*> order;
    order.reserve(t.uploads.size());
    for (TrackedUpload& u : t.uploads) order.push_back(&u);
    std::sort(order.begin(), order.end(), [](const TrackedUpload* a, const TrackedUpload* b) { return a->serial < b->serial; });
    uint64_t serial = 1;
    for (TrackedUpload* u : order) u->serial = serial++;
    t.next_serial = serial;
    // The cells and the map still hold the old serials, so they have to be filled anew.
    rebuild(t);
}

}  // namespace

TrackBox texpack_rects_bounds(const std::vector<UploadRect>& rects) {
    TrackBox box;
    for (const UploadRect& r : rects) box = texpack_unite_boxes(box, TrackBox{r.x, r.y, r.width, r.height});
    return box;
}

// An empty first box gives the second, which lets a union start from a default box; the second is
// not tested and should not be empty. {0, 0, 16, 16} and {16, 0, 16, 16} give {0, 0, 32, 16}.
TrackBox texpack_unite_boxes(const TrackBox& a, const TrackBox& b) {
    if (a.width == 0 || a.height == 0) return b;
    const uint32_t x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return TrackBox{x, y, std::max(a.x + a.width, b.x + b.width) - x, std::max(a.y + a.height, b.y + b.height) - y};
}

int texpack_track_upload(HashesPack* pack, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                         const uint16_t* texels, size_t texel_count, uint32_t* out_hash) {
    if (out_hash) *out_hash = 0;
    if (!pack || !texels || width == 0 || height == 0 || width > TEXPACK_VRAM_WIDTH || height > TEXPACK_VRAM_HEIGHT ||
        texel_count < size_t(width) * height)
        return 0;
    const uint32_t hash = texpack_texel_crc32(texels, size_t(width) * height);
    UploadTracking& t = pack->tracking;
    // The older uploads are cut before this one is listed, or it would cut itself.
    cut(t, x, y, width, height);
    if (t.next_serial == UINT64_MAX) renumber(t);
    TrackedUpload u;
    u.serial = t.next_serial++;
    u.hash = hash;
    u.width = uint16_t(width);
    u.height = uint16_t(height);
    UploadRect pieces[4];
    u.rects.assign(pieces, pieces + texpack_split_at_edges(x, y, width, height, pieces));
    u.bounds = texpack_rects_bounds(u.rects);
    // Room is made before the upload is appended, so the new one cannot be the one dropped.
    make_room(t, 1, u.rects.size());
    t.uploads.push_back(std::move(u));
    add_upload(t, std::prev(t.uploads.end()));
    if (out_hash) *out_hash = hash;
    return 1;
}

void texpack_track_vram_write(HashesPack* pack, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    if (!pack || width == 0 || height == 0 || width > TEXPACK_VRAM_WIDTH || height > TEXPACK_VRAM_HEIGHT) return;
    cut(pack->tracking, x, y, width, height);
}

void texpack_hashes_pack_reset_tracking(HashesPack* pack) {
    if (!pack) return;
    // The serials go on from where they were, so one given before a reset is not handed out again
    // right after it.
    pack->tracking.uploads.clear();
    rebuild(pack->tracking);
}

void texpack_rebuild_tracking_index(HashesPack* pack) {
    if (pack) rebuild(pack->tracking);
}

int texpack_hashes_pack_uploads_at(const HashesPack* pack, uint32_t x, uint32_t y, char* out, size_t out_size) {
    if (!out || out_size == 0) return 0;
    out[0] = '\0';
    if (!pack) return 0;
    int count = 0;
    size_t used = 0;
    const auto& uploads = pack->tracking.uploads;
    // Walks from the newest upload to the oldest and writes the objects with commas between them
    // but no enclosing brackets.
    for (auto u = uploads.rbegin(); u != uploads.rend(); ++u) {
        for (const UploadRect& r : u->rects) {
            // Subtracting after the lower bound is checked avoids an overflowing sum. A rectangle
            // at x = 960 with width 64 holds 1023 but not 1024.
            if (x < r.x || x - r.x >= r.width || y < r.y || y - r.y >= r.height) continue;
            const int n = std::snprintf(
                out + used, out_size - used,
                "%s{\"serial\":%llu,\"hash\":\"%08x\",\"w\":%u,\"h\":%u,\"rect\":[%u,%u,%u,%u],\"src\":[%u,%u],"
                "\"in_pack\":%d}",
                count ? "," : "", static_cast<unsigned long long>(u->serial), u->hash, unsigned(u->width),
                unsigned(u->height), r.x, r.y, r.width, r.height, r.src_x, r.src_y,
                texpack_hashes_pack_contains(pack, u->hash));
            // An object that did not fit is cut off again at the end of the last whole one, so the
            // count matches the text and may be lower than the number of uploads there.
            if (n < 0 || size_t(n) >= out_size - used) {
                out[used] = '\0';  // no half object
                return count;
            }
            used += size_t(n);
            ++count;
            // One object per upload is enough, even if several of its rectangles were to hold the
            // point.
            break;
        }
    }
    return count;
}
