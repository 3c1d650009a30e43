/* What a tree pack tracks to dump textures: recent uploads with snapshots of their
 * texels, cut by later VRAM writes and merged when the game sends a texture in strips;
 * the texture pages its draws sampled; the copies in flight. The session calls these from
 * its GPU hooks, on the emulation thread. VRAM is 1024 x 512 halfwords. Operations that
 * give text take a buffer and its size and write with snprintf semantics. */
#ifndef MORVELANT_TEXPACKS_TREE_TRACKING_H
#define MORVELANT_TEXPACKS_TREE_TRACKING_H
#include <cstddef>
#include <cstdint>

#include "texpacks/dump_sources.h"

struct ReplacementTreePack;

struct TreeUpload {
    SourcePtr source;
    TrackBox live;        // where its texels are still intact, inside the snapshot
    uint32_t splits = 0;  // times it was cut out of a larger rectangle
};

struct PageSnapshot {
    SourcePtr source;  // the whole page
    uint8_t mode = 0;
    uint16_t clut_x = 0, clut_y = 0;  // paletted modes only
};

/* An upload that held the whole destination of a VRAM copy, to be tracked again with
 * new texels once the copy is done. */
struct PendingCopy {
    TrackBox source;  // the snapshot's rectangle
    TrackBox live;
    uint32_t splits = 0;
};

/* The monotonic clock of the dump checkpoint, in nanoseconds: platform's, unless a test
 * set its own (null sets platform's back). */
using TexpackClock = uint64_t (*)();
void texpack_set_clock(TexpackClock clock);
uint64_t texpack_clock_now();

constexpr uint64_t TEXPACK_CHECKPOINT_NS = 1000000000;

/* A CPU-to-VRAM upload, noted as a write first. 1 when it is now tracked (alone or
 * merged with the upload before it), else 0. Uploads that wrap are not tracked. */
int texpack_tree_track_upload(ReplacementTreePack* pack, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                              const uint16_t* vram, size_t vram_texels);
/* Any write into VRAM; a rectangle larger than the VRAM forgets all tracking. */
void texpack_tree_note_vram_write(ReplacementTreePack* pack, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
/* A textured draw: 1 when a use was recorded, 0 when none was, -1 on a dump error. */
int texpack_tree_note_texpage_draw(ReplacementTreePack* pack, const texpack_texpage_draw* draw, int semi_transparency,
                                   char* error, size_t error_size);
/* Before a VRAM-to-VRAM copy: 1 when it was accepted (uploads holding the whole
 * destination wait in the pending copies when ConvertCopiesToWrites is on), else 0
 * (the caller then notes the destination as a write). */
int texpack_tree_begin_copy(ReplacementTreePack* pack, uint32_t src_x, uint32_t src_y, uint32_t dst_x, uint32_t dst_y,
                            uint32_t width, uint32_t height, const uint16_t* vram, size_t vram_texels);
/* After the copy: the pending uploads tracked again over their new texels. 1 when done,
 * 0 when nothing was pending or a snapshot failed. */
int texpack_tree_commit_copies(ReplacementTreePack* pack, const uint16_t* vram, size_t vram_texels);
/* Flushes every snapshot's dumps and waits for the writer: 1, or -1 with the message. */
int texpack_tree_drain_dumps(ReplacementTreePack* pack, char* error, size_t error_size);
/* Drains, then forgets the tracking (the snapshots too when the drain succeeded). */
void texpack_tree_reset_tracking(ReplacementTreePack* pack);
/* A reload of the same root: the new pack takes copies of the old pack's uploads, pages
 * and the snapshots they refer to (each copied once), and shares its dump history. 1 when
 * done (also for the same pack twice); 0 for a null pack, copies past the new pack's
 * snapshot budget, a failed drain of the new pack or no memory, with both unchanged. */
int texpack_tree_adopt_tracking(ReplacementTreePack* fresh, const ReplacementTreePack* old);
/* Dumps the snapshots changed since their last flush, keeping their uses: 1, or -1 with
 * the pack's last error. */
int texpack_tree_dump_checkpoint(ReplacementTreePack* pack, char* error, size_t error_size);

#endif
