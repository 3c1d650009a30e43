/* What the GPU knows about the primitive it is drawing beyond its GP0 words: the packet
 * it came from, the marked packet ranges with their screen bands, the signature, tile
 * cell and HUD hint the OpenGL textured path asks for, the frame-capture slots, the
 * packet cache with the backdrop answer, and the census of drawn primitives. */
#ifndef MORVELANT_GPU_META_H
#define MORVELANT_GPU_META_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* The current primitive's packet key: the RAM offset of its node header (packet - 4);
 * 0 for none, also for CPU-written words. */
uint32_t gpu_packet_key(void);

/* One packet range; band_lo > band_hi means no band. */
typedef struct GpuPacketRange {
    uint32_t start, end;
    int32_t band_lo, band_hi;
} GpuPacketRange;
enum { GPU_RANGE_HALF = 8192 };
#define GPU_NO_BAND_LO 0x100000
#define GPU_NO_BAND_HI ((int32_t)0xFFF00000u)

void gpu_mark_packet_range(uint32_t start, uint32_t end);
void gpu_mark_packet_range_band(uint32_t start, uint32_t end, int32_t lo, int32_t hi);
void gpu_packet_ranges_next_frame(void);
const GpuPacketRange* gpu_prim_packet_range(void);
/* Keys in, key out: appends to the current half (extending the last entry of the same
 * band that ends at start); 0 when dropped. */
int gpu_provenance_add(uint32_t start, uint32_t end, int32_t lo, int32_t hi);
const GpuPacketRange* gpu_provenance_find(uint32_t key);
int gpu_provenance_count(int half);

/* FNV-1a (32-bit) over words as little-endian bytes. */
uint32_t gpu_fnv1a_words(const uint32_t* words, int count);
/* FNV-1a over nine packet words with the CLUT and page fields (upper halves of words
 * 2 and 4) taken as zero. */
uint32_t gpu_packet_hash(const uint32_t words[9]);

int32_t gpu_prim_signature(void);
int gpu_prim_tile_cell(uint32_t texpage, int clut_x, int clut_y, int u, int v);
int gpu_prim_hud_hint(void);
/* The variable-sprite handler publishes the sprite's HUD hint while it draws it. */
void gpu_set_prim_hud_hint(int hint);

/* The precise-geometry answers the GPU side asks for. Entries left null answer
 * "not found"; the game layer maps signatures (identity by default). */
typedef struct GpuPreciseHooks {
    /* 1 with the world x and z of the precise record shadowing the vertex word. */
    int (*vertex_world)(uint32_t address, uint32_t value, int32_t* world_x, int32_t* world_z);
    int32_t (*map_signature)(uint32_t key, uint32_t hash);
} GpuPreciseHooks;
void gpu_set_precise_hooks(const GpuPreciseHooks* hooks);

/* Frame-capture slots. */
void gpu_capture_note_draw_area(int x, int y);
void gpu_capture_note_site_change(void);
void gpu_capture_force_frame_flag(int forced, int value);
void gpu_set_frame_capture(int on);
int gpu_frame_capture_slot_state(void);
int gpu_frame_capture_slot_kind(void);
/* A display-sized copy between slots carries the state (1); inside one clean slot 2;
 * else the destination's overlapped slots are marked drawn (0). */
int gpu_track_vram_copy(int sx, int sy, int dx, int dy, int w, int h, int tw, int th);
int gpu_tracked_rect_containing(int x, int y, int w, int h, int tw, int th);

/* Packet cache. check: the stored hash must still match the packet in RAM. */
void gpu_packet_cache_record(uint32_t address, int32_t value, uint32_t hash, int check);
int gpu_prim_cached_flat(void);
int gpu_prim_is_backdrop(void);
void gpu_set_backdrop_debug_mode(int mode, uint32_t value, uint32_t lo, uint32_t hi);

/* Census of drawn primitives (allocated at first use). */
void gpu_census_enable(int on);
uint64_t gpu_census_count(void);
int gpu_census_on(void);
void gpu_census_note(uint32_t opcode, int x, int y, int xmin, int xmax);
int gpu_census_write(uint32_t first_frame, uint32_t last_frame, const char* path);

/* Owner tracking of the GPU list DMA (through the DMA controller's GPU port). */
void gpu_set_hud_owner(uint32_t pointer_address, uint32_t window_length, int box_count);
void gpu_dma_list_reset(void);
void gpu_dma_list_node(uint32_t address, int skip);
void gpu_dma_list_set_node(int32_t index);
uint32_t gpu_dma_list_finish(void);
void gpu_arm_hud_box(int index);
int32_t gpu_dma_list_node_counter(void);
int gpu_dma_list_inside_owner(void);
uint32_t gpu_hud_boxes_armed(void);

/* Clears the caches, ranges and slots' bookkeeping (GPU reset, state load). */
void gpu_meta_reset(void);

#ifdef __cplusplus
}
#endif
#endif
