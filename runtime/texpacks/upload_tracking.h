/* Which game upload each VRAM texel of a Hashes.ini pack still shows. Every upload is
 * kept with the rectangles where its texels are intact; later uploads and VRAM writes cut
 * the overwritten parts out, and an upload left with nothing is dropped. A grid of 32 x 32
 * cells finds the uploads a write can touch. VRAM is 1024 x 512 halfwords; X wraps at
 * 1024 and Y at 512. */
#ifndef MORVELANT_TEXPACKS_UPLOAD_TRACKING_H
#define MORVELANT_TEXPACKS_UPLOAD_TRACKING_H
#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

struct HashesPack;

constexpr uint32_t TEXPACK_VRAM_WIDTH = 1024;
constexpr uint32_t TEXPACK_VRAM_HEIGHT = 512;
constexpr uint32_t TEXPACK_CELL_SIZE = 32;
constexpr uint32_t TEXPACK_CELL_COLUMNS = TEXPACK_VRAM_WIDTH / TEXPACK_CELL_SIZE;
constexpr uint32_t TEXPACK_CELL_ROWS = TEXPACK_VRAM_HEIGHT / TEXPACK_CELL_SIZE;
constexpr uint32_t TEXPACK_CELL_COUNT = TEXPACK_CELL_COLUMNS * TEXPACK_CELL_ROWS;
/* What a tracking snapshot can hold; the tracking never holds more, so that every state
 * of it can be saved. */
constexpr size_t TEXPACK_TRACK_MAX_UPLOADS = 8192;
constexpr size_t TEXPACK_TRACK_MAX_RECTS = 262144;

struct TrackBox {
    uint32_t x = 0, y = 0, width = 0, height = 0;
};

/* One intact piece of an upload: where it lies in VRAM, and where its top-left texel
 * lies in the uploaded texture. */
struct UploadRect {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    uint32_t src_x = 0, src_y = 0;
};

struct TrackedUpload {
    uint64_t serial = 0;
    uint32_t hash = 0;  // CRC-32 of the uploaded texels
    uint16_t width = 0, height = 0;
    TrackBox bounds;                // union of the rectangles
    std::vector<UploadRect> rects;  // never empty while tracked
    std::vector<uint16_t> cells;    // where the serial is registered
};

/* A list, so that dropping any upload leaves the others, and the index to them, in place. */
using TrackedUploads = std::list<TrackedUpload>;

struct UploadTracking {
    TrackedUploads uploads;                           // oldest first
    std::vector<uint64_t> cells[TEXPACK_CELL_COUNT];  // serials; cell = row * 32 + column
    uint32_t occupied[TEXPACK_CELL_ROWS] = {};        // per row, a bit for each cell with serials
    std::unordered_map<uint64_t, TrackedUploads::iterator> by_serial;
    TrackBox area;  // holds every live rectangle; empty when nothing is tracked
    uint64_t next_serial = 1;
    uint64_t rect_count = 0;   // live rectangles of all uploads
    uint64_t limit_drops = 0;  // uploads dropped to stay within the limits above
    // Kept between cuts, so that a cut rarely allocates.
    std::vector<uint64_t> gathered;
    std::vector<UploadRect> rest;

    UploadTracking() = default;
    UploadTracking(const UploadTracking&) = delete;  // by_serial points into uploads
    UploadTracking& operator=(const UploadTracking&) = delete;
};

/* Reflected CRC-32 of the texels, each low byte first; 0 for null texels with a count. */
uint32_t texpack_texel_crc32(const uint16_t* texels, size_t count);

/* `texels` holds width x height texels row by row, gathered from VRAM with wrap-around.
 * 1 and the CRC in *out_hash; 0 (and 0 there) for a null pack or texels, a zero size,
 * more than 1024 x 512, or too few texels. */
int texpack_track_upload(HashesPack* pack, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                         const uint16_t* texels, size_t texel_count, uint32_t* out_hash);
/* Ignored for a null pack, a zero size or more than 1024 x 512. */
void texpack_track_vram_write(HashesPack* pack, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
/* Drops every upload; serials are not reused. */
void texpack_hashes_pack_reset_tracking(HashesPack* pack);
/* The uploads whose live rectangles hold (x, y), newest first, as comma-separated JSON
 * objects in `out`; the count written. Stops before the first object that does not fit. */
int texpack_hashes_pack_uploads_at(const HashesPack* pack, uint32_t x, uint32_t y, char* out, size_t out_size);
/* Cells, serial index, area and rectangle count from the uploads list. */
void texpack_rebuild_tracking_index(HashesPack* pack);

/* The union of the rectangles; empty for none. */
TrackBox texpack_rects_bounds(const std::vector<UploadRect>& rects);
/* An empty `a` gives `b`. */
TrackBox texpack_unite_boxes(const TrackBox& a, const TrackBox& b);

#endif
