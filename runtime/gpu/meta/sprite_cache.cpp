// The sprite cache: the sky sprites the game's set-up hook recorded, with the side of the
// screen each belongs to, found again when their variable-sprite packet is drawn.
#include "core/bus/mem.h"
#include "gpu/gpu_state.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/meta/gpu_precise.h"
#include "gpu/meta/gpu_prims.h"
#include "gpu/meta/meta_internal.h"
#include "gpu/wide/gpu_enhance.h"

namespace {

// Holds recorded sprites in a table of 1024 slots, each key searched over eight neighbouring slots
// from its home. Recording stores the packet's four words and its side; the lookup at drawing time
// takes the entry out and answers only if it is recent and the words still agree. A published
// answer comes before the table until it is withdrawn.
constexpr int kSlots = 1024, kProbes = 8;
constexpr uint32_t kReuseFrames = 60;

struct Entry {
    uint32_t key, frame, words[4];
    int32_t side;
};
Entry cache[kSlots];

// The variable-sprite handler's own answer while it draws a sprite of its table.
struct Published {
    int answer = -1;
    int32_t value = 0;
};
Published published;

// Keys step by four bytes, so the low two bits are dropped: 0x1004 gives 1025, slot 1.
int home(uint32_t key) { return int((key >> 2) % kSlots); }
Entry& probe(uint32_t key, int i) { return cache[(home(key) + i) % kSlots]; }

}  // namespace

extern "C" {

void gpu_sprite_cache_record(uint32_t address, const uint32_t words[4], uint32_t frame, int32_t side) {
    const uint32_t key = mem_dma_word_offset(address);
    if (key == 0 || (words[0] >> 24) != 0x64) return;
    Entry* slot = nullptr;
    for (int i = 0; i < kProbes && !slot; ++i)
        if (probe(key, i).key == key) slot = &probe(key, i);
    for (int i = 0; i < kProbes && !slot; ++i) {
        Entry& e = probe(key, i);
        // Unsigned subtraction keeps the age right when the frame counter wraps.
        if (e.key == 0 || frame - e.frame > kReuseFrames) slot = &e;
    }
    // All eight slots are fresh, so the home slot's entry gives way.
    if (!slot) slot = &probe(key, 0);
    *slot = Entry{key, frame, {words[0], words[1], words[2], words[3]}, side};
}

int gpu_sprite_cache_lookup(int32_t* value) {
    // A published 0 also ends the lookup; only -1 means nothing is published.
    if (published.answer >= 0) {
        if (value) *value = published.value;
        return published.answer;
    }
    const GpuState& g = gpu_state;
    if (g.cmd_packet_address == 0xFFFFFFFFu) return 0;
    const uint32_t key = mem_dma_word_offset(g.cmd_packet_address - 4);
    if (key == 0) return 0;
    for (int i = 0; i < kProbes; ++i) {
        Entry& e = probe(key, i);
        if (e.key != key) continue;
        const Entry found = e;
        // Removed before the checks, so even a stale or changed entry is used up by one lookup.
        e = Entry{};
        if (gpu_meta_frame() - found.frame > kReuseFrames) return 0;
        for (int k = 0; k < 4; ++k)
            if (found.words[k] != g.cmd_words[k]) return 0;
        if (value) *value = found.side;
        return 1;
    }
    return 0;
}

void gpu_sprite_cache_publish(int answer, int32_t value) {
    published.answer = answer;
    published.value = value;
}

void gpu_sprite_cache_unpublish(void) { published = Published{}; }

void gpu_record_sky_sprite(cpu_state* ctx, uint32_t address) {
    if (!ctx || !ctx->read32) return;
    int32_t base, period, step;
    gpu_sky_sprite_depth(&base, &period, &step);
    if (!gpu_meta_squash_active() && !(period > 0 && gpu_precise_cache_on())) return;
    uint32_t w[4];
    // The words start 4 bytes after the address, matching the lookup's step back by 4.
    for (int i = 0; i < 4; ++i) w[i] = ctx->read32(address + 4u + 4u * uint32_t(i));
    int32_t left, right, side = 3;
    if (gpu_hud_side_bounds(&left, &right)) {
        const int32_t x = int16_t(w[1] & 0xFFFF), width = int16_t(w[3] & 0xFFFF);
        // Bit 1 is the right side, bit 0 the left. With bounds 0 and 320, x 310 and width 16 give
        // 2, and x -8 gives 1. Without bounds it stays 3.
        side = (x + width >= right) * 2 + (left >= x);
    }
    gpu_sprite_cache_record(address, w, gpu_meta_frame(), side);
}

void gpu_meta_sprite_cache_reset(void) {
    for (Entry& e : cache) e = Entry{};
    published = Published{};
}

}  // extern "C"
