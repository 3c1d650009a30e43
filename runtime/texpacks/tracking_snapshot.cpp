/*
 * Writes a pack's upload tracking to a byte buffer and reads it back. Saving measures and checks
 * the tracking first, then allocates once and fills the buffer in the order the reader expects.
 * Checking and restoring share one reader, which validates the whole snapshot before handing
 * anything over. Restoring then swaps the new uploads into the pack and rebuilds its index,
 * swapping back if memory runs out. Derived data, such as each upload's bounds and the index, is
 * not stored but computed again.
 */
#include "texpacks/tracking_snapshot.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <unordered_set>

#include "texpacks/hashes_pack.h"

namespace {

constexpr uint32_t kVersion = 1;
// 20 is 8 + 4 + 2 + 2 + 4 bytes for an upload's fixed fields, 12 is six u16 fields; the reader and
// the size calculation both depend on them.
constexpr size_t kRecordBytes = 20, kRectBytes = 12;

// Starts at the last byte, the most significant: the bytes 01 02 give 0x0201, or 513.
uint64_t get(const uint8_t* p, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

// Returns the position after the written bytes, so calls can be nested; the innermost call writes
// first.
uint8_t* put(uint8_t* p, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) *p++ = uint8_t(value >> (8 * i));
    return p;
}

bool rect_fits(const UploadRect& r, uint32_t texture_width, uint32_t texture_height) {
    // Widened to 64 bits so that the sums of 32-bit fields from live tracking cannot wrap past the
    // limits.
    const uint64_t x = r.x, y = r.y, w = r.width, h = r.height, sx = r.src_x, sy = r.src_y;
    return w && h && x + w <= TEXPACK_VRAM_WIDTH && y + h <= TEXPACK_VRAM_HEIGHT && sx + w <= texture_width &&
           sy + h <= texture_height;
}

bool size_fits(uint32_t width, uint32_t height) {
    return width && width <= TEXPACK_VRAM_WIDTH && height && height <= TEXPACK_VRAM_HEIGHT;
}

// Whether any two rectangles' interiors meet: a sweep across X, ends before starts at
// one X so that touching rectangles pass, over the Y spans open at the sweep, which stay
// disjoint until the first overlap.
bool any_overlap(const std::vector<UploadRect>& rects) {
    // Expects rectangles that passed rect_fits: non-empty, with their right edges inside VRAM.
    if (rects.size() < 2) return false;
    std::vector<uint64_t> events;  // x, then 1 for a start, then the index
    events.reserve(rects.size() * 2);
    for (uint64_t i = 0; i < rects.size(); ++i) {
        // The start bit lies just below x, so sorting puts ends first at equal x. For rectangles
        // spanning 0 to 16 and 16 to 32, the first one's end sorts before the second one's start,
        // and they never count as open together.
        events.push_back(uint64_t(rects[i].x) << 33 | uint64_t(1) << 32 | i);
        events.push_back(uint64_t(rects[i].x + rects[i].width) << 33 | i);
    }
    std::sort(events.begin(), events.end());
    std::map<uint32_t, uint32_t> open;  // top -> bottom
    for (const uint64_t e : events) {
        // The cast keeps the low 32 bits, which hold the index.
        const UploadRect& r = rects[uint32_t(e)];
        if (!(e >> 32 & 1)) {
            // The top alone identifies the span, because disjoint, non-empty open spans cannot
            // share one.
            open.erase(r.y);
            continue;
        }
        // Finds the first open span starting at or below this one's bottom; only the span before
        // it can overlap, as disjoint spans sorted by top are also sorted by bottom. With 0 to 16
        // and 32 to 48 open, a span 16 to 32 passes since 16 > 16 is false, while 8 to 24 fails
        // since 16 > 8.
        const auto below = open.lower_bound(r.y + r.height);
        if (below != open.begin() && std::prev(below)->second > r.y) return true;
        open.emplace(r.y, r.y + r.height);
    }
    return false;
}

// The whole snapshot checked; the uploads into `out` only when it is valid.
bool read_snapshot(const uint8_t* bytes, size_t size, TrackedUploads* out, uint64_t* out_next) {
    if (!bytes || size < TEXPACK_SNAPSHOT_HEADER || size > TEXPACK_SNAPSHOT_MAX_BYTES) return false;
    if (std::memcmp(bytes, "HDT1", 4) != 0 || get(bytes + 4, 4) != kVersion) return false;
    const uint64_t next = get(bytes + 8, 8), count = get(bytes + 16, 8);
    if (next == 0 || count > TEXPACK_TRACK_MAX_UPLOADS) return false;
    size_t at = TEXPACK_SNAPSHOT_HEADER;
    uint64_t rect_total = 0, largest = 0;
    std::unordered_set<uint64_t> serials;
    TrackedUploads uploads;
    for (uint64_t i = 0; i < count; ++i) {
        // `at` never passes `size`, so the subtraction cannot wrap.
        if (size - at < kRecordBytes) return false;
        const uint8_t* p = bytes + at;
        TrackedUpload u;
        u.serial = get(p, 8);
        u.hash = uint32_t(get(p + 8, 4));
        u.width = uint16_t(get(p + 12, 2));
        u.height = uint16_t(get(p + 14, 2));
        const uint64_t rect_count = get(p + 16, 4);
        at += kRecordBytes;
        // The rectangle count is held against the remaining total and the remaining bytes before
        // the resize, so a false count cannot cause a large allocation. Dividing avoids an
        // overflowing product: 25 bytes left have room for 2 rectangles.
        if (u.serial == 0 || !size_fits(u.width, u.height) || rect_count == 0 ||
            rect_count > TEXPACK_TRACK_MAX_RECTS - rect_total || (size - at) / kRectBytes < rect_count)
            return false;
        rect_total += rect_count;
        u.rects.resize(rect_count);
        for (UploadRect& r : u.rects) {
            const uint8_t* q = bytes + at;
            r = UploadRect{uint32_t(get(q, 2)),     uint32_t(get(q + 2, 2)), uint32_t(get(q + 4, 2)),
                           uint32_t(get(q + 6, 2)), uint32_t(get(q + 8, 2)), uint32_t(get(q + 10, 2))};
            at += kRectBytes;
            if (!rect_fits(r, u.width, u.height)) return false;
        }
        if (any_overlap(u.rects) || !serials.insert(u.serial).second) return false;
        u.bounds = texpack_rects_bounds(u.rects);
        largest = std::max(largest, u.serial);
        if (out) uploads.push_back(std::move(u));
    }
    // Leftover bytes are refused, and the next serial must lie above every one in use: a largest
    // serial of 7 needs at least 8. Without uploads `largest` stays 0, so 1 is enough.
    if (at != size || largest >= next) return false;
    if (out) *out = std::move(uploads);
    if (out_next) *out_next = next;
    return true;
}

// The snapshot's size, or 0 when the tracking breaks one of its rules.
size_t snapshot_size(uint64_t next, const TrackedUploads& uploads) {
    // 0 can mean failure because even an empty snapshot has its 24 header bytes.
    if (next == 0 || uploads.size() > TEXPACK_TRACK_MAX_UPLOADS) return 0;
    uint64_t rect_total = 0;
    for (const TrackedUpload& u : uploads) {
        if (u.serial == 0 || u.serial >= next || !size_fits(u.width, u.height) || u.rects.empty()) return 0;
        rect_total += u.rects.size();
        if (rect_total > TEXPACK_TRACK_MAX_RECTS) return 0;
        for (const UploadRect& r : u.rects)
            if (!rect_fits(r, u.width, u.height)) return 0;
    }
    // One upload with two rectangles takes 24 + 20 + 24 = 68 bytes.
    const uint64_t size = TEXPACK_SNAPSHOT_HEADER + kRecordBytes * uploads.size() + kRectBytes * rect_total;
    return size <= TEXPACK_SNAPSHOT_MAX_BYTES ? size_t(size) : 0;
}

}  // namespace

int texpack_save_tracking(const HashesPack* pack, uint8_t** out_bytes, size_t* out_size) {
    if (!out_bytes || !out_size) return 0;
    *out_bytes = nullptr;
    *out_size = 0;
    static const TrackedUploads none;
    const uint64_t next = pack ? pack->tracking.next_serial : 1;
    const TrackedUploads& uploads = pack ? pack->tracking.uploads : none;
    const size_t size = snapshot_size(next, uploads);
    if (size == 0) return 0;
    auto* bytes = static_cast<uint8_t*>(std::malloc(size));
    if (!bytes) return 0;
    std::memcpy(bytes, "HDT1", 4);
    // Version, next serial and upload count land at offsets 4, 8 and 16, where read_snapshot looks
    // for them.
    uint8_t* p = put(put(put(bytes + 4, kVersion, 4), next, 8), uploads.size(), 8);
    for (const TrackedUpload& u : uploads) {
        p = put(put(put(put(put(p, u.serial, 8), u.hash, 4), u.width, 2), u.height, 2), u.rects.size(), 4);
        for (const UploadRect& r : u.rects)
            for (const uint32_t field : {r.x, r.y, r.width, r.height, r.src_x, r.src_y}) p = put(p, field, 2);
    }
    // Catches a writer that no longer agrees with the record sizes used to measure the buffer.
    if (size_t(p - bytes) != size) {
        std::free(bytes);
        return 0;
    }
    *out_bytes = bytes;
    *out_size = size;
    return 1;
}

int texpack_check_tracking(const uint8_t* bytes, size_t size) {
    try {
        // Without output pointers the reader makes the same checks but keeps no uploads. Running
        // out of memory also answers 0, just like an invalid snapshot.
        return read_snapshot(bytes, size, nullptr, nullptr) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int texpack_restore_tracking(HashesPack* pack, const uint8_t* bytes, size_t size) {
    TrackedUploads uploads;
    uint64_t next = 0;
    try {
        // The pack is untouched until the reader has succeeded; a null pack still has its bytes
        // checked.
        if (!read_snapshot(bytes, size, pack ? &uploads : nullptr, &next)) return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!pack) return 1;
    UploadTracking& t = pack->tracking;
    // Swapping keeps the old uploads and serial in the locals, ready to be put back if the index
    // rebuild throws.
    std::swap(t.uploads, uploads);
    std::swap(t.next_serial, next);
    try {
        texpack_rebuild_tracking_index(pack);
        return 1;
    } catch (const std::bad_alloc&) {
        // Back to the old uploads: their index takes the room just released.
        std::swap(t.uploads, uploads);
        std::swap(t.next_serial, next);
        texpack_rebuild_tracking_index(pack);
        return 0;
    }
}
