// The 16,384-frame output FIFO the host's audio pull drains; full, it drops its oldest.
#include <algorithm>

#include "devices/spu/spu_internal.h"

// Keeps interleaved stereo frames in a ring held in the shared spu state, where fifo_read marks
// the oldest frame and the write slot is worked out from fifo_count. Pushing makes room first and
// then stores, while pop and discard move the read index and lower the count by what was really
// there. Indexes count frames, so each is doubled to reach a left sample.
void spu_output_push(const int16_t* frames, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (spu.fifo_count == SPU_OUTPUT_FRAMES) {
            spu.fifo_read = (spu.fifo_read + 1) % SPU_OUTPUT_FRAMES;
            --spu.fifo_count;
            ++spu.overflow;
        }
        // With 16,384 slots, a read index of 16,383 and two queued frames give slot 1.
        const uint32_t w = (spu.fifo_read + spu.fifo_count) % SPU_OUTPUT_FRAMES;
        spu.fifo[2 * w] = frames[2 * i];
        spu.fifo[2 * w + 1] = frames[2 * i + 1];
        ++spu.fifo_count;
    }
}

extern "C" {

int32_t spu_output_available(void) { return static_cast<int32_t>(spu.fifo_count); }

uint32_t spu_output_pop(int16_t* destination, uint32_t n) {
    if (!destination) return 0;
    const uint32_t take = std::min(n, spu.fifo_count);
    for (uint32_t i = 0; i < take; ++i) {
        destination[2 * i] = spu.fifo[2 * spu.fifo_read];
        destination[2 * i + 1] = spu.fifo[2 * spu.fifo_read + 1];
        spu.fifo_read = (spu.fifo_read + 1) % SPU_OUTPUT_FRAMES;
    }
    spu.fifo_count -= take;
    return take;
}

void spu_output_discard(uint32_t n) {
    const uint32_t drop = std::min(n, spu.fifo_count);
    spu.fifo_read = (spu.fifo_read + drop) % SPU_OUTPUT_FRAMES;
    spu.fifo_count -= drop;
}

// The overflow total is left alone.
void spu_output_clear(void) { spu.fifo_read = spu.fifo_count = 0; }
uint64_t spu_output_overflow_count(void) { return spu.overflow; }
void spu_set_output_gate(int (*gate)(void)) { spu.gate = gate; }
void spu_set_output_tap(void (*tap)(int16_t* frames, uint32_t count)) { spu.tap = tap; }

}  // extern "C"
