// Object records the game's hooks attach to packets (one per packet key, for the frame
// they were made in), found through the object cache.
#include <stdlib.h>
#include <string.h>

#include "core/bus/mem.h"
#include "gpu/gpu_state.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/meta/meta_internal.h"

namespace {

// Keeps a hashed table of per-packet records that hooks fill while a frame is built and that
// drawing code reads back by packet address. gpu_object_begin must come first: it claims a slot,
// hashes the packet's words and clears the record, and the setters then act only on a record begun
// in the same frame. gpu_object_packet accepts a record up to two frames old if the hash still
// matches. Three lists, rotated by sequence number, collect the keys of records whose box
// qualifies.
constexpr int kSlots = 4096, kProbes = 8, kListMax = 256;
constexpr uint32_t kValidFrames = 2;

struct Slot {
    uint32_t key, frame;
    GpuObjectRecord record;
    uint32_t hash;
};
// Key 0 marks a free slot, so a packet at offset 0 cannot have a record.
Slot slots[kSlots];

struct Lists {
    uint32_t sequence = 0;
    uint32_t items[3][kListMax];
    int count[3] = {};
};
Lists lists;

int pixels_switch = -1;  // PSX_GL_SPRITE_WHOLE_PIXELS, read once
int (*lamps_query)(void) = nullptr;

// Keys are word offsets in bytes, so the low two bits are dropped. Keys 0x1234 and 0x5234 both
// start at slot 1165, and probing separates them.
int home(uint32_t key) { return int((key >> 2) % kSlots); }

// The record of the address made this frame, or null.
GpuObjectRecord* current_record(uint32_t address) {
    const uint32_t key = mem_dma_word_offset(address);
    const int i = gpu_object_cache_slot(key, 0);
    if (i < 0 || slots[i].frame != gpu_meta_frame()) return nullptr;
    return &slots[i].record;
}

}  // namespace

extern "C" {

int gpu_object_cache_slot(uint32_t key, int for_insert) {
    if (key == 0) return -1;
    // All eight places are searched for the key before a free or stale one is offered, so a key
    // already in the table keeps its slot. The caller writes the key itself; -1 on insert means
    // eight live records of other keys.
    for (int i = 0; i < kProbes; ++i) {
        const int at = (home(key) + i) % kSlots;
        if (slots[at].key == key) return at;
    }
    if (!for_insert) return -1;
    const uint32_t now = gpu_meta_frame();
    for (int i = 0; i < kProbes; ++i) {
        const int at = (home(key) + i) % kSlots;
        if (slots[at].key == 0 || now - slots[at].frame > kValidFrames) return at;
    }
    return -1;
}

const GpuObjectRecord* gpu_object_packet(void) {
    const uint32_t a = gpu_state.cmd_packet_address;
    if (a == 0xFFFFFFFFu) return nullptr;
    // The command address points just past the node header, while records are keyed by the header,
    // hence the step back of 4.
    const int i = gpu_object_cache_slot(mem_dma_word_offset(a - 4), 0);
    if (i < 0 || gpu_meta_frame() - slots[i].frame > kValidFrames) return nullptr;
    uint32_t w[9];
    for (int k = 0; k < 9; ++k) w[k] = mem_read32(a + 4u * uint32_t(k));
    // A mismatch means the memory now holds different words, and the old record must not be
    // applied to them.
    return slots[i].hash == gpu_packet_hash(w) ? &slots[i].record : nullptr;
}

void gpu_object_begin(cpu_state* ctx, uint32_t address, int32_t value) {
    if (!ctx || !ctx->read32 || value <= 0) return;
    const uint32_t key = mem_dma_word_offset(address);
    const int i = gpu_object_cache_slot(key, 1);
    if (i < 0) return;
    uint32_t w[9];
    // The nine words after the header have to be in place by now; changing hashed words later
    // makes gpu_object_packet miss the record.
    for (int k = 0; k < 9; ++k) w[k] = ctx->read32(address + 4u + 4u * uint32_t(k));
    Slot& s = slots[i];
    s.key = key;
    s.frame = gpu_meta_frame();
    s.hash = gpu_packet_hash(w);
    s.record = GpuObjectRecord{};
    s.record.value = value;
    s.record.sequence = lists.sequence;
    s.record.active = 1;
    s.record.scale = 1.0f;
}

void gpu_object_mark(uint32_t address) {
    if (GpuObjectRecord* r = current_record(address)) r->flag = 1;
}

void gpu_object_set_plane(uint32_t address, int32_t a, int32_t b) {
    GpuObjectRecord* r = current_record(address);
    if (!r || b <= 0) return;
    r->plane_a = a;
    r->plane_b = b;
}

void gpu_object_set_tilt(uint32_t address, int32_t x) {
    GpuObjectRecord* r = current_record(address);
    if (r && x >= 0) r->tilt = x;
}

// Sets first_flag, without which gpu_object_set_box refuses the record, so this call comes before
// it.
void gpu_object_set_fixed(uint32_t address, int32_t a, int32_t b) {
    GpuObjectRecord* r = current_record(address);
    if (!r) return;
    r->first_flag = 1;
    r->fixed_a = a;
    r->fixed_b = b;
}

void gpu_object_set_pixels(uint32_t address, const uint8_t data[16], int32_t value) {
    // Read before the record is looked up, and only on the first call; later changes to the
    // environment have no effect.
    if (pixels_switch < 0) {
        const char* v = getenv("PSX_GL_SPRITE_WHOLE_PIXELS");
        pixels_switch = v && strcmp(v, "1") == 0;
    }
    GpuObjectRecord* r = current_record(address);
    if (!r || !pixels_switch || !data) return;
    r->pixels_value = value;
    memcpy(r->pixels, data, 16);
}

// Returns the index in the sequence's list, or -1. A -1 can follow a stored box too, when the
// record does not qualify for the list or the list is full.
int gpu_object_set_box(uint32_t address, int32_t x, int32_t w, int32_t h, int flag, int flag2) {
    GpuObjectRecord* r = current_record(address);
    if (!r || !r->first_flag || w <= 0 || h <= 0) return -1;
    r->flag = 1;
    r->box_x = x;
    r->second_flag = flag ? 1 : 0;
    r->box_w = w;
    r->third_flag = flag2 ? 1 : 0;
    r->box_h = h;
    if (r->type != 1 || r->second_flag || r->listed) return -1;
    const int l = int(r->sequence % 3);
    if (lists.count[l] >= kListMax) return -1;
    r->listed = 1;
    lists.items[l][lists.count[l]] = mem_dma_word_offset(address);
    return lists.count[l]++;
}

void gpu_object_set_link(uint32_t address, int32_t value, uint64_t data) {
    GpuObjectRecord* r = current_record(address);
    if (!r) return;
    r->link_value = value;
    r->link_data = data;
}

void gpu_object_set_light(uint32_t address, float a, float b, float c) {
    GpuObjectRecord* r = current_record(address);
    // Needs a positive c and lamps switched on at the time of the call; otherwise the light stays
    // as it was.
    if (!r || !r->active || c <= 0.0f || !gpu_meta_lamps_on()) return;
    r->light[0] = a;
    r->light[1] = b;
    r->light[2] = c;
}

void gpu_set_object_lamps_query(int (*lamps_on)(void)) { lamps_query = lamps_on; }

int gpu_meta_lamps_on(void) { return lamps_query && lamps_query() ? 1 : 0; }

void gpu_object_next_sequence(void) {
    ++lists.sequence;
    // Only the list about to be filled is emptied. Going from sequence 4 to 5 clears list 2, while
    // lists 1 and 0 still hold sequences 4 and 3.
    lists.count[lists.sequence % 3] = 0;
}

// The sequence is not checked against the list, so ask only for the current one or the two before
// it. The keys stay in static storage and are overwritten when the list comes round again.
int gpu_object_list(uint32_t sequence, const uint32_t** keys) {
    const int l = int(sequence % 3);
    if (keys) *keys = lists.items[l];
    return lists.count[l];
}

// Sequence numbers restart at 0; the environment switch and the lamps query are kept.
void gpu_meta_objects_reset(void) {
    memset(slots, 0, sizeof slots);
    lists = Lists{};
}

}  // extern "C"
