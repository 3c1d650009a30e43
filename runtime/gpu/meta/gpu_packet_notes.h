/* Per-frame notes the game layer attaches to a sprite packet (by its RAM offset): its
 * depth, precise place and size, mark and scale, texture insets, glow, kind and ground,
 * from which the renderer draws the sprite precisely. */
#ifndef MORVELANT_GPU_PACKET_NOTES_H
#define MORVELANT_GPU_PACKET_NOTES_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"
#ifdef __cplusplus
extern "C" {
#endif

typedef struct GpuPacketNote {
    uint32_t key, frame; /* RAM offset of the packet, GPU frame of the note */
    int32_t value;
    uint32_t hash; /* the nine words after the packet's first word */
    uint32_t counter;
    float scale;
    uint8_t mark, position_set, extent_set, rederived, slot_site, spare[3];
    int32_t x, y_fraction; /* 16.16 */
    int32_t y, width, height; /* 16.16 */
    float uv_inset[4];
    uint32_t uv_key;
    float glow[3];
    int32_t kind;
    float material[2];
    float band, half_width;
} GpuPacketNote;

enum { GPU_PACKET_NOTES = 4096, GPU_PACKET_NOTE_LIST = 256 };

void gpu_packet_note_begin(cpu_state* ctx, uint32_t packet, int32_t value);
void gpu_packet_note_mark(uint32_t packet);
void gpu_packet_note_scale(uint32_t packet, float scale);
void gpu_packet_note_uv_inset(uint32_t packet, const float insets[4], uint32_t key);
/* Kept while the probe-lighting lamps are on (the object records' lamps query). */
void gpu_packet_note_glow(uint32_t packet, float a, float b, float c);
void gpu_packet_note_kind(uint32_t packet, int32_t kind, const float materials[2]);
void gpu_packet_note_position(uint32_t packet, int32_t x, int32_t y_fraction);
void gpu_packet_note_extent(uint32_t packet, int32_t y, int32_t width, int32_t height, int rederived,
                            int slot_site);
void gpu_packet_note_ground(uint32_t packet, float band, float half_width);

/* This frame's note of the packet (guest address), or null. */
const GpuPacketNote* gpu_packet_note_find(uint32_t packet);
/* The frame's notes of kind 1 with an extent not re-derived (RAM offsets); the count. */
int gpu_packet_note_list(uint32_t frame, const uint32_t** keys);

#ifdef __cplusplus
}
#endif
#endif
