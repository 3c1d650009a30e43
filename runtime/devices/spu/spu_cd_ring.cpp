// The CD input ring: eight seconds of decoded 44,100 Hz CD and XA frames waiting for
// the mix. It never blocks: full, it drops its oldest frames; empty, the mix gets
// silence and counts an underrun.
#include <algorithm>
#include <cstring>

#include "core/time/sched.h"
#include "devices/spu/spu_diag.h"
#include "devices/spu/spu_internal.h"

namespace {

// Queues stereo frames between spu_push_cd_audio, which adds at write, and spu_cd_ring_take, which
// removes one frame at read for each mixed frame. The separate count tells a full ring from an
// empty one, as read equals write in both. The state functions save and restore the queued frames,
// not the counters.
struct CdRing {
    int16_t frames[SPU_CD_RING_FRAMES * 2];
    uint32_t read, write, count;
    uint64_t pushed, dropped, underruns;
};
CdRing ring;

}  // namespace

int spu_cd_ring_take(int16_t* left, int16_t* right, int cd_enabled) {
    if (ring.count == 0) {
        *left = *right = 0;
        // Silence before the first push, or with CD input off, is no underrun.
        if (cd_enabled && ring.pushed != 0) ++ring.underruns;
        return 0;
    }
    *left = ring.frames[2 * ring.read];
    *right = ring.frames[2 * ring.read + 1];
    ring.read = (ring.read + 1) % SPU_CD_RING_FRAMES;
    --ring.count;
    return 1;
}

void spu_cd_ring_stats(uint32_t* queued, uint64_t* pushed, uint64_t* dropped, uint64_t* underruns) {
    *queued = ring.count;
    *pushed = ring.pushed;
    *dropped = ring.dropped;
    *underruns = ring.underruns;
}

extern "C" {

void spu_push_cd_audio(const int16_t* frames, int32_t count) {
    if (!frames || count <= 0) return;
    // Mixes the frames already due from the old contents first, so new audio cannot be played at a
    // time before its push.
    spu_sync();
    const int16_t* tap_frames = frames;
    const int32_t tap_count = count;
    uint32_t n = static_cast<uint32_t>(count);
    // A push longer than the ring keeps its newest frames, and pushed later grows by the kept ones
    // alone.
    if (n > SPU_CD_RING_FRAMES) {
        const uint32_t skip = n - SPU_CD_RING_FRAMES;
        ring.dropped += skip;
        frames += 2 * static_cast<size_t>(skip);
        n = SPU_CD_RING_FRAMES;
    }
    // Moves read past the oldest frames to make room: with 10 places free and 15 frames arriving,
    // 5 are dropped.
    if (ring.count + n > SPU_CD_RING_FRAMES) {
        const uint32_t e = ring.count + n - SPU_CD_RING_FRAMES;
        ring.read = (ring.read + e) % SPU_CD_RING_FRAMES;
        ring.dropped += e;
        ring.count -= e;
    }
    // Takes at most two runs, one up to the array's end and one from its start; a stereo frame is
    // 4 bytes.
    for (uint32_t done = 0; done < n;) {
        const uint32_t run = std::min(n - done, SPU_CD_RING_FRAMES - ring.write);
        std::memcpy(ring.frames + 2 * static_cast<size_t>(ring.write), frames + 2 * static_cast<size_t>(done), run * 4);
        ring.write = (ring.write + run) % SPU_CD_RING_FRAMES;
        done += run;
    }
    ring.count += n;
    ring.pushed += n;
    // The tap gets the whole push, including frames the ring skipped.
    audio_tap_update(AUDIO_TAP_CD, tap_frames, tap_count);
    audio_trace_record(AUDIO_TRACE_CD_PUSH, static_cast<uint32_t>(sched_now()), ring.count);
}

void spu_cd_ring_clear(void) {
    std::memset(ring.frames, 0, sizeof ring.frames);
    ring.read = ring.write = ring.count = 0;
    ring.pushed = ring.dropped = ring.underruns = 0;
}

// A 4-byte count plus 4 bytes per queued frame, so 3 frames need 16 bytes.
uint32_t spu_cd_ring_state_size(void) { return 4 + 4 * ring.count; }

void spu_cd_ring_state_write(uint8_t* buffer) {
    if (!buffer) return;
    const uint32_t n = ring.count;
    for (int i = 0; i < 4; ++i) buffer[i] = static_cast<uint8_t>(n >> (8 * i));
    // Frames go out oldest first, so the saved form does not depend on where read stood.
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t at = (ring.read + i) % SPU_CD_RING_FRAMES;
        for (int s = 0; s < 2; ++s) {
            const uint16_t v = static_cast<uint16_t>(ring.frames[2 * at + s]);
            buffer[4 + 4 * i + 2 * s] = static_cast<uint8_t>(v);
            buffer[5 + 4 * i + 2 * s] = static_cast<uint8_t>(v >> 8);
        }
    }
}

int spu_cd_ring_state_check(const uint8_t* buffer, uint32_t size) {
    if (!buffer || size < 4) return 0;
    const uint32_t n = buffer[0] | buffer[1] << 8 | buffer[2] << 16 | static_cast<uint32_t>(buffer[3]) << 24;
    // Testing the count's limit first keeps 4 + 4 * n from wrapping round to a matching size.
    return n <= SPU_CD_RING_FRAMES && size == 4 + 4 * n;
}

// A buffer that fails the check leaves the ring untouched. A good one is laid out from index 0,
// and a full ring puts write back at 0.
int spu_cd_ring_state_load(const uint8_t* buffer, uint32_t size) {
    if (!spu_cd_ring_state_check(buffer, size)) return 0;
    const uint32_t n = buffer[0] | buffer[1] << 8 | buffer[2] << 16 | static_cast<uint32_t>(buffer[3]) << 24;
    for (uint32_t i = 0; i < 2 * n; ++i) ring.frames[i] = static_cast<int16_t>(buffer[4 + 2 * i] | buffer[5 + 2 * i] << 8);
    ring.read = 0;
    ring.count = n;
    ring.write = n % SPU_CD_RING_FRAMES;
    return 1;
}

}  // extern "C"
