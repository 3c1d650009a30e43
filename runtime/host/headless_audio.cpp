/*
 * Catches the SPU up, discards all output then waiting and adds its length to a running total.
 */
#include "host/headless_audio.h"

#include "devices/spu/spu.h"

namespace {
uint64_t dropped;
}

extern "C" {

void headless_audio_pump(uint64_t, uint64_t, uint64_t) {
    spu_sync();
    const int32_t n = spu_output_available();
    if (n <= 0) return;
    spu_output_discard(uint32_t(n));
    dropped += uint64_t(n);
}

uint64_t headless_audio_dropped(void) { return dropped; }

}  // extern "C"
