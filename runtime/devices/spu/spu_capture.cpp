// Shadow capture records: what every voice played in each frame of the last mix call.
#include <algorithm>
#include <cstring>

#include "devices/spu/spu_internal.h"

namespace {

// Keeps one mix call's voice records in a single shared state. spu_capture_begin opens a call,
// spu_capture_select then picks the frame that spu_capture_voice_sample writes into, and selecting
// -1 stops the writing. Records and count stay readable until the next begin.
struct CaptureState {
    int32_t on;
    int32_t current;       // frame the voices write into; -1 none
    uint32_t count;        // frames captured in this call
    spu_capture_frame frames[SPU_MIX_BLOCK];
};
CaptureState cap;

}  // namespace

void spu_capture_begin(int on, int32_t count) {
    cap.on = on;
    cap.current = -1;
    cap.count = 0;
    if (on) std::memset(cap.frames, 0, sizeof(spu_capture_frame) * std::min(std::max(count, 0), SPU_MIX_BLOCK));
}

int spu_capture_on(void) { return cap.on && cap.current >= 0; }

spu_capture_frame* spu_capture_select(int32_t frame) {
    if (!cap.on || frame < 0 || frame >= SPU_MIX_BLOCK) {
        cap.current = -1;
        return nullptr;
    }
    cap.current = frame;
    // The count is the highest selected index plus one, so selecting a frame twice does not count
    // it twice.
    cap.count = std::max(cap.count, static_cast<uint32_t>(frame) + 1);
    return &cap.frames[frame];
}

void spu_capture_voice_sample(int k) {
    if (!spu_capture_on()) return;
    const spu_voice& v = spu.voice[k];
    spu_capture_voice& r = cap.frames[cap.current].voice[k];
    // Indexes are clamped to the block: position 0 reads samples 0, 0, 1, 2 and position 27 reads
    // 26, 27, 27, 27.
    const int p = v.position;
    r.p[0] = v.samples[std::max(p - 1, 0)];
    r.p[1] = v.samples[std::min(p, SPU_BLOCK_SAMPLES - 1)];
    r.p[2] = v.samples[std::min(p + 1, SPU_BLOCK_SAMPLES - 1)];
    r.p[3] = v.samples[std::min(p + 2, SPU_BLOCK_SAMPLES - 1)];
    r.t = static_cast<float>(v.pitch_counter) / 4096.0f;
    r.level = v.env_level;
    r.present = 1;
}

extern "C" {
const spu_capture_frame* spu_shadow_capture(void) { return cap.frames; }
uint32_t spu_shadow_capture_count(void) { return cap.count; }
}
