/* The texels a tree pack dumps from: snapshots of VRAM rectangles taken when the game
 * uploads a texture (or first draws from a page), each with one use record per palette
 * its draws sampled it with. Snapshots, their bytes and their use records are bounded;
 * making room flushes the oldest into dumps. Everything here runs on the emulation
 * thread. */
#ifndef MORVELANT_TEXPACKS_DUMP_SOURCES_H
#define MORVELANT_TEXPACKS_DUMP_SOURCES_H
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "texpacks/upload_tracking.h"

struct ReplacementTreePack;

constexpr size_t TEXPACK_MAX_SOURCES = 8192;
constexpr size_t TEXPACK_MAX_SOURCE_USES = 8192;
constexpr size_t TEXPACK_MAX_TREE_UPLOADS = 8192;
constexpr size_t TEXPACK_VRAM_TEXELS = size_t(TEXPACK_VRAM_WIDTH) * TEXPACK_VRAM_HEIGHT;

/* One textured draw as the session offers it: its page, its colour mode (0 P4, 1 P8,
 * 2 C16), its texel bounds after the texture window, its palette origin and the VRAM. */
struct texpack_texpage_draw {
    uint16_t page_x = 0, page_y = 0;  // halfwords, rows
    uint8_t mode = 0;
    uint8_t first_u = 0, last_u = 0, first_v = 0, last_v = 0;
    uint16_t clut_x = 0, clut_y = 0;
    const uint16_t* vram = nullptr;  // 1024 x 512 halfwords
    size_t vram_texels = 0;
};

namespace texpack {

/* The sampled rectangle (relative to its snapshot, halfwords) and palette of the draws
 * that shared one palette, or one mode for direct colour. */
struct SourceUse {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    uint16_t palette[256] = {};  // entries past the count are 0
    uint64_t palette_hash = 0;   // of the copied entries; 0 for C16
    uint16_t palette_entries = 0;
    uint16_t clut_x = 0, clut_y = 0;
    uint16_t page_x = 0, page_y = 0;
    uint8_t mode = 0;
    uint8_t semi_transparent = 0;  // any merged draw was
};

enum : uint8_t { SOURCE_UPLOAD = 0, SOURCE_PAGE = 1 };

struct Source {
    uint32_t x = 0, y = 0, width = 0, height = 0;  // in VRAM, halfwords and rows
    uint64_t texel_hash = 0;                       // of all its texels
    std::vector<uint16_t> texels;                  // width x height, row by row
    std::vector<SourceUse> uses;                   // in the order they were made
    const ReplacementTreePack* owner = nullptr;
    uint8_t kind = SOURCE_UPLOAD;
    uint8_t used = 0;     // a draw sampled it, so it no longer merges with later strips
    uint8_t changed = 0;  // a use was added or grew since the last flush
    uint64_t prune_mark = 0;  // the last prune that found a record referring to it
};

}  // namespace texpack

using SourcePtr = std::shared_ptr<texpack::Source>;

/* A snapshot of the rectangle (inside the VRAM) listed as the newest, after flushing and
 * dropping the oldest while the byte budget, the 8192 snapshots or the 8192 tracked
 * uploads would be passed. Null when it alone passes the budget (the pack's last error
 * says so) or when making room failed. */
SourcePtr texpack_create_source(ReplacementTreePack& pack, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                const uint16_t* vram, uint8_t kind);

/* Records the draw's use of `rect` (VRAM halfwords, inside the snapshot) or grows the use
 * of the same palette to hold it. True when something new was recorded or a use grew. */
bool texpack_record_use(ReplacementTreePack& pack, texpack::Source& source, const TrackBox& rect,
                        const texpack_texpage_draw& draw, bool semi_transparent);

/* The VRAM rectangle (halfwords, rows) the draw samples; false for a draw outside the
 * page grid or the VRAM. */
bool texpack_draw_rect(const texpack_texpage_draw& draw, TrackBox* out);

/* Flushes and drops every snapshot that no tracked upload or page refers to. */
void texpack_prune_sources(ReplacementTreePack& pack);

#endif
