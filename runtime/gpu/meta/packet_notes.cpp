// The packet notes: a 4096-entry cache by packet RAM offset, one note per packet and frame,
// and the rotating lists of the frame's sprites whose size the renderer derives itself.
#include <stdlib.h>
#include <string.h>

#include "core/bus/mem.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/meta/gpu_packet_notes.h"
#include "gpu/meta/meta_internal.h"

namespace {

// Stores one note per packet, which hooks fill piece by piece during the frame and readers fetch
// by packet address. gpu_packet_note_begin claims a slot and resets the note; the other setters do
// nothing unless a note was begun for the packet in the current frame. Giving a note its extent
// can also put its key on the frame's list, one of three reused in turn.
constexpr int kProbes = 8;
constexpr uint32_t kValidFrames = 2;

GpuPacketNote notes[GPU_PACKET_NOTES];
uint32_t counter = 0;

struct List {
    uint32_t frame;
    int count;
    uint32_t keys[GPU_PACKET_NOTE_LIST];
};
List lists[3];

int whole_pixels = -1;  // PSX_GL_SPRITE_WHOLE_PIXELS, read once

// Offsets are word aligned, so the low two bits are dropped; offsets 16 KB apart share a home slot
// and are separated by probing.
int home(uint32_t key) { return int((key >> 2) % GPU_PACKET_NOTES); }

// The note of the key (made this frame or not), else with for_insert a free or stale slot.
GpuPacketNote* slot(uint32_t key, bool for_insert) {
    if (key == 0) return nullptr;
    // The key is looked for in all eight places before any is reused, so an existing note is found
    // again even behind a free slot.
    for (int i = 0; i < kProbes; ++i) {
        GpuPacketNote& n = notes[(home(key) + i) % GPU_PACKET_NOTES];
        if (n.key == key) return &n;
    }
    if (!for_insert) return nullptr;
    const uint32_t now = gpu_meta_frame();
    for (int i = 0; i < kProbes; ++i) {
        GpuPacketNote& n = notes[(home(key) + i) % GPU_PACKET_NOTES];
        if (n.key == 0 || now - n.frame > kValidFrames) return &n;
    }
    // Eight notes of other packets, none older than two frames, leave no room, and the new note is
    // dropped.
    return nullptr;
}

GpuPacketNote* current(uint32_t packet) {
    GpuPacketNote* n = slot(mem_dma_word_offset(packet), false);
    return n && n->frame == gpu_meta_frame() ? n : nullptr;
}

void list_add(const GpuPacketNote& n) {
    List& l = lists[n.frame % 3];
    // Frames 7 and 10 share list 1, so the first key of frame 10 throws out those of frame 7. Keys
    // beyond the list's capacity are dropped.
    if (l.frame != n.frame) l = List{n.frame, 0, {}};
    if (l.count < GPU_PACKET_NOTE_LIST) l.keys[l.count++] = n.key;
}

}  // namespace

extern "C" {

void gpu_packet_note_begin(cpu_state* ctx, uint32_t packet, int32_t value) {
    if (!ctx || !ctx->read32 || value <= 0) return;
    const uint32_t key = mem_dma_word_offset(packet);
    GpuPacketNote* n = slot(key, true);
    if (!n) return;
    uint32_t w[9];
    // Skips the node header and reads the nine words after it, which must already be written for
    // the hash to describe the packet.
    for (int i = 0; i < 9; ++i) w[i] = ctx->read32(packet + 4u + 4u * uint32_t(i));
    *n = GpuPacketNote{};
    n->key = key;
    n->frame = gpu_meta_frame();
    n->value = value;
    n->hash = gpu_packet_hash(w);
    n->counter = ++counter;
    n->scale = 1.0f;
}

void gpu_packet_note_mark(uint32_t packet) {
    if (GpuPacketNote* n = current(packet)) n->mark = 1;
}

void gpu_packet_note_scale(uint32_t packet, float scale) {
    GpuPacketNote* n = current(packet);
    // Zero is accepted; a negative or NaN scale fails the comparison and leaves the old one.
    if (n && scale >= 0.0f) n->scale = scale;
}

void gpu_packet_note_uv_inset(uint32_t packet, const float insets[4], uint32_t key) {
    if (whole_pixels < 0) {
        const char* v = getenv("PSX_GL_SPRITE_WHOLE_PIXELS");
        // Read once, and any value starting with 1 turns it on. Insets are then ignored, so notes
        // keep their cleared ones.
        whole_pixels = v && v[0] == '1';
    }
    GpuPacketNote* n = current(packet);
    if (!n || whole_pixels || !insets) return;
    memcpy(n->uv_inset, insets, sizeof n->uv_inset);
    n->uv_key = key;
}

void gpu_packet_note_glow(uint32_t packet, float a, float b, float c) {
    GpuPacketNote* n = current(packet);
    // Written as a negated test so that a NaN is refused along with zero and negative values.
    if (!n || !(c > 0.0f) || !gpu_meta_lamps_on()) return;
    n->glow[0] = a;
    n->glow[1] = b;
    n->glow[2] = c;
}

void gpu_packet_note_kind(uint32_t packet, int32_t kind, const float materials[2]) {
    GpuPacketNote* n = current(packet);
    if (!n) return;
    n->kind = kind;
    // Null materials leave the earlier pair in place and change only the kind.
    if (materials) memcpy(n->material, materials, sizeof n->material);
}

void gpu_packet_note_position(uint32_t packet, int32_t x, int32_t y_fraction) {
    GpuPacketNote* n = current(packet);
    if (!n) return;
    n->x = x;
    n->y_fraction = y_fraction;
    n->position_set = 1;
}

// Set the position and the kind first: without a position the extent is ignored, and the listing
// test reads the kind.
void gpu_packet_note_extent(uint32_t packet, int32_t y, int32_t width, int32_t height, int rederived,
                            int slot_site) {
    GpuPacketNote* n = current(packet);
    if (!n || !n->position_set || width <= 0 || height <= 0) return;
    // Worked out from the old fields, before they are overwritten, so that repeating the same
    // extent does not add the key again.
    const bool listed = n->extent_set && n->kind == 1 && !n->rederived;
    n->y = y;
    n->width = width;
    n->height = height;
    n->rederived = rederived ? 1 : 0;
    n->slot_site = slot_site ? 1 : 0;
    n->extent_set = 1;
    if (n->kind == 1 && !n->rederived && !listed) list_add(*n);
}

void gpu_packet_note_ground(uint32_t packet, float band, float half_width) {
    GpuPacketNote* n = current(packet);
    if (!n || !(half_width > 0.0f)) return;
    n->band = band;
    n->half_width = half_width;
}

// The pointer leads into the cache and is null unless the note was begun this frame; a later begin
// may reuse the slot.
const GpuPacketNote* gpu_packet_note_find(uint32_t packet) { return current(packet); }

int gpu_packet_note_list(uint32_t frame, const uint32_t** keys) {
    const List& l = lists[frame % 3];
    if (keys) *keys = l.keys;
    // A list that belongs to another frame reports 0 keys, although the key pointer is still set.
    return l.frame == frame ? l.count : 0;
}

// Zeroed keys mark every slot free. The environment switch is not read again.
void gpu_meta_notes_reset(void) {
    memset(notes, 0, sizeof notes);
    memset(lists, 0, sizeof lists);
    counter = 0;
}

}  // extern "C"
