/* What the GPU knows about the primitive it is drawing beyond its GP0 words: the packet
 * it came from, the marked packet ranges with their screen bands, the signature, tile
 * cell and HUD hint the OpenGL textured path asks for, the frame-capture slots, the
 * packet cache with the backdrop answer, and the census of drawn primitives. */
#ifndef MORVELANT_GPU_META_H
#define MORVELANT_GPU_META_H
#include <stdint.h>
#include <stdio.h>

#include "core/cpu/cpu_state.h"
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
/* The HUD hint of a variable sprite of final size w x h; `scaled` when a HUD box or the
 * HUD scale placed it, `bright` for a raw sprite or one with a channel of 64 or more. */
int gpu_compute_hud_hint(int w, int h, int u, int v, int clut_x, int clut_y, int scaled, int bright);
/* The variable-sprite handler publishes the sprite's HUD hint while it draws it. */
void gpu_set_prim_hud_hint(int hint);


/* Frame-capture slots. */
void gpu_capture_note_draw_area(int x, int y);
void gpu_capture_note_site_change(void);
/* Site changes counted since start-up. */
uint64_t gpu_site_change_count(void);
void gpu_capture_force_frame_flag(int forced, int value);
/* From the first call on, the flag takes the place of the site-change count's rule when a
 * draw-area start picks its slot's state. */
void gpu_set_draw_buffer_hint(int flag);
void gpu_set_frame_capture(int on);
int gpu_frame_capture_slot_state(void);
int gpu_frame_capture_slot_kind(void);
/* The current slot is a squeezed 2D frame (valid, kind 1): its 2D elements squeeze
 * about the screen centre. */
int gpu_capture_squeezed(void);
/* A HUD picture part in squeeze mode marks the current slot, when valid, squeezed. */
void gpu_capture_mark_squeezed(void);
/* A display-sized copy between slots carries the state (1); inside one clean slot 2;
 * else the destination's overlapped slots are marked drawn (0). */
int gpu_track_vram_copy(int sx, int sy, int dx, int dy, int w, int h, int tw, int th);
int gpu_tracked_rect_containing(int x, int y, int w, int h, int tw, int th);

/* Packet cache. check: the stored hash must still match the packet in RAM. */
void gpu_packet_cache_record(uint32_t address, int32_t value, uint32_t hash, int check);
int gpu_prim_cached_flat(void);
/* 1 with the value of the current packet's valid entry (tag address, then source). */
int gpu_packet_cache_value(int32_t* value);
int gpu_prim_is_backdrop(void);
/* At each vblank: the frame's backdrop answers (and those cached flat) and the lowest and
 * highest packet source become the previous frame's; the counts restart. */
void ws_backdrop_counts_roll(void);
void gpu_backdrop_counts(uint64_t* count, uint64_t* flat, uint32_t* lowest, uint32_t* highest);
/* The packet cache's lookups, 48 bytes a group: by the HUD anchors and by the flat test.
 * Nothing tags through the GPU itself, so the first two counters stay 0. */
typedef struct GpuTagCounts {
    uint64_t tag_calls, tag_rejected, hit, stale, guard_mismatch;
    uint32_t last_tag_frame, last_hit_frame;
} GpuTagCounts;
void gpu_packet_tag_counts(GpuTagCounts* hud, GpuTagCounts* background);
void gpu_set_backdrop_debug_mode(int mode, uint32_t value, uint32_t lo, uint32_t hi);

/* Census of drawn primitives (allocated at first use). */
void gpu_census_enable(int on);
uint64_t gpu_census_count(void);
int gpu_census_on(void);
void gpu_census_note(uint32_t opcode, int x, int y, int xmin, int xmax);
/* Rows of frames first..last as CSV (header first); 0 when the census never ran, -1
 * when the file cannot be opened. */
int gpu_census_write(uint32_t first_frame, uint32_t last_frame, const char* path);
/* The same into an open file; the rows written. */
int gpu_census_write_file(FILE* file, uint32_t first_frame, uint32_t last_frame);

/* Owner tracking of the GPU list DMA (through the DMA controller's GPU port). Setting
 * the owner forgets the owners seen and the armed boxes. */
void gpu_set_hud_owner(uint32_t pointer_address, uint32_t window_length, int box_count);
void gpu_dma_list_reset(void);
void gpu_dma_list_node(uint32_t address, int skip);
void gpu_dma_list_set_node(int32_t index);
uint32_t gpu_dma_list_finish(void);
void gpu_arm_hud_box(int index);
/* GP0 0xE3: the inside flag and the armed-box set clear. */
void gpu_hud_boxes_draw_area_start(void);
int32_t gpu_dma_list_node_counter(void);
int gpu_dma_list_inside_owner(void);
uint32_t gpu_hud_boxes_armed(void);
int gpu_hud_owner_known(void);

/* The per-list sprite table: groups of variable sprites and the node-key index. */
typedef struct GpuSpriteGroup {
    int32_t min_x, min_y, max_x, max_y, kind;
    uint32_t texture; /* the texture word's high half */
    int32_t extra_a, extra_b, row;
} GpuSpriteGroup;
void gpu_sprite_group_begin(int32_t kind);
void gpu_sprite_group_row(int32_t row);
void gpu_sprite_group_extra(int32_t a, int32_t b);
void gpu_sprite_group_add(cpu_state* ctx, uint32_t address);
const GpuSpriteGroup* gpu_sprite_group(uint32_t key);
/* 1 with the texture half-word and kind of the sprite's joined groups (smallest kind);
 * empties the index entry. */
int gpu_sprite_group_pick(uint32_t key, const uint32_t words[4], uint32_t* out_texture, int32_t* out_kind);
/* The same, giving the joined groups' record of the smallest kind. */
int gpu_sprite_group_pick_group(uint32_t key, const uint32_t words[4], GpuSpriteGroup* out);
/* The variable sprite being drawn came from a group of kind 11. */
void gpu_set_sprite_tagged(int on);
int gpu_sprite_is_tagged(void);

/* The squash ratio is not 1 and the frame is not 2D. */
int gpu_meta_squash_active(void);

/* The sprite cache of the sky sprites: recorded by the set-up hook with their side value;
 * the lookup empties the entry of the current packet. While the variable-sprite handler
 * publishes its own answer (answer >= 0) the lookup returns that. */
void gpu_sprite_cache_record(uint32_t address, const uint32_t words[4], uint32_t frame, int32_t side);
int gpu_sprite_cache_lookup(int32_t* value);
void gpu_sprite_cache_publish(int answer, int32_t value);
void gpu_sprite_cache_unpublish(void);

/* Precision statistics of the precise vertex positions (64-bit counters). */
enum { GPU_PRECISION_SNAPSHOT = 2248, GPU_PRECISION_HISTOGRAM_WORDS = 29 };
typedef struct GpuPrecisionTable {
    uint64_t primitives, vertices, value_sum;
    uint64_t by_class[8], by_kind[8];
    /* the histogram part (cleared when the statistics are turned on) */
    uint64_t depth[6], cells[10], error_size[5];
    uint64_t sum_dx, sum_dy, sum_max, sum_dx2, sum_dy2, sum_max2, largest, overflow;
    uint64_t textured_quads[8];
    /* the vertex lookups of the polygon handlers */
    uint64_t polygons, polygon_vertices, not_fetched, partial, partial_quads;
    uint64_t by_type[3]; /* untextured, textured, quads */
    uint64_t by_opcode[32];
    uint64_t matched, mismatched, failures[11];
    uint64_t reserved[23];
} GpuPrecisionTable;
/* One polygon's lookups: outcome per vertex 0 matched, -1 not matching, else the code. */
typedef struct GpuLookupNote {
    uint32_t opcode;
    int count, fetched, partial;
    int outcome[4];
} GpuLookupNote;
void gpu_precision_note_lookup(const GpuLookupNote* note);
int gpu_precision_stats_enabled(void);
void gpu_set_precision_stats(int on);
/* xs, ys integer screen positions, precise_xs/ys 16.16, depths per vertex (or null). */
void gpu_precision_note_triangle(int count, int64_t sum, int cls, int kind, const int32_t* xs, const int32_t* ys,
                                 const int32_t* precise_xs, const int32_t* precise_ys, int sx, int sy,
                                 const uint16_t* depths);
void gpu_precision_note_textured_quad(uint32_t opcode);
int gpu_precision_frame_eligible(void);
/* At each vblank: the frame's table becomes the last one when the frame is eligible. */
void gpu_precision_vblank(void);
/* min(size, 2248) bytes of the snapshot; returns the count. */
uint32_t gpu_precision_stats_copy(void* buffer, uint32_t size);
/* The three tables, their frame counters and flags to zero (geometry correction's switch). */
void gpu_precision_stats_clear(void);

/* Object records of the game's hooks, one per packet key and frame. */
typedef struct GpuObjectRecord {
    int32_t value, type, flag, active, listed;
    uint32_t sequence;
    float scale;
    int32_t plane_a, plane_b, tilt;
    int32_t first_flag, second_flag, third_flag, fixed_a, fixed_b;
    int32_t box_x, box_w, box_h;
    int32_t pixels_value;
    uint8_t pixels[16];
    int32_t link_value;
    uint64_t link_data;
    float light[3];
} GpuObjectRecord;
int gpu_object_cache_slot(uint32_t key, int for_insert);
/* The record of the current packet's node while its packet is unchanged, or null. */
const GpuObjectRecord* gpu_object_packet(void);
void gpu_object_begin(cpu_state* ctx, uint32_t address, int32_t value);
void gpu_object_mark(uint32_t address);
void gpu_object_set_plane(uint32_t address, int32_t a, int32_t b);
void gpu_object_set_tilt(uint32_t address, int32_t x);
void gpu_object_set_fixed(uint32_t address, int32_t a, int32_t b);
void gpu_object_set_pixels(uint32_t address, const uint8_t data[16], int32_t value);
/* The index in its sequence's list when the record joined one, else -1. */
int gpu_object_set_box(uint32_t address, int32_t x, int32_t w, int32_t h, int flag, int flag2);
void gpu_object_set_link(uint32_t address, int32_t value, uint64_t data);
void gpu_object_set_light(uint32_t address, float a, float b, float c);
/* Whether probe-lighting lamps are on (the renderer answers; none: off). */
void gpu_set_object_lamps_query(int (*lamps_on)(void));
void gpu_object_next_sequence(void);
/* A facing sprite's corners {four y, left x, right x, angle, lean} from the record and a
 * quad at (x, y), qw x qh; 0 when the record does not fit the quad or nothing turns. */
int gpu_object_project(const GpuObjectRecord* record, double x, double y, double qw, double qh, double squash,
                       double horizon, float out[8]);
/* The projection scaled by the view scale about the horizon and the display centre, with
 * the texel origin: the ten values of the renderer's object transform. */
int gpu_object_transform(const GpuObjectRecord* record, int x, int y, int w, int h, int u, int v, double squash,
                         float out[10]);
/* The sprite's four edge offsets (left, right, top, bottom) from the record; 0 and zeros
 * when one lies beyond 3 pixels across or a quarter of the height down. */
int gpu_object_sprite_plane(const GpuObjectRecord* record, int x, int y, int w, int h, float out[4]);
int gpu_object_list(uint32_t sequence, const uint32_t** keys);

/* Clears the caches, ranges and slots' bookkeeping (GPU reset, state load). */
void gpu_meta_reset(void);

#ifdef __cplusplus
}
#endif
#endif
