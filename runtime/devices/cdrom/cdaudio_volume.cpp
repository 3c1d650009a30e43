// The CD audio volume matrix and the silence reports given to the audio trace.
#include "devices/cdrom/cdaudio.h"
#include "devices/cdrom/cdaudio_internal.h"
#include "devices/spu/spu_diag.h"

extern "C" {

// Scales interleaved stereo frames in place. The volumes count in 1/128, so 0x80 is unity; v[0]
// and v[3] keep a channel on its side, v[1] sends left to right and v[2] right to left.
void cdrom_apply_volume(int16_t* frames, int count) {
    const uint8_t* v = cdaudio_drive_view().volume;
    // 80 00 00 80 is the identity, since (l * 128) >> 7 gives l back.
    if (!frames || !v || (v[0] == 0x80 && v[1] == 0 && v[2] == 0 && v[3] == 0x80)) return;
    for (int i = 0; i < count; ++i) {
        const int32_t l = frames[2 * i], r = frames[2 * i + 1];
        // Each product is shifted before the sum, so fractions are lost separately: l = r = 1 with
        // both volumes 0x40 gives 0, not 1.
        const int32_t nl = ((l * v[0]) >> 7) + ((r * v[2]) >> 7);
        const int32_t nr = ((l * v[1]) >> 7) + ((r * v[3]) >> 7);
        frames[2 * i] = static_cast<int16_t>(nl < -32768 ? -32768 : nl > 32767 ? 32767 : nl);
        frames[2 * i + 1] = static_cast<int16_t>(nr < -32768 ? -32768 : nr > 32767 ? 32767 : nr);
    }
}

void cdrom_report_silence(const int16_t* frames, int count, int32_t lba, int stage) {
    int start = -1;
    auto close = [&](int end) {
        const int run = end - start;
        if (start >= 0 && run >= 64) {
            // Stage in the top four bits, start frame in bits 14-27, length in the low 14, capped:
            // stage 1, start 2, run 100 gives 0x10008064.
            const uint32_t limit = static_cast<uint32_t>(stage) << 28 |
                                   ((static_cast<uint32_t>(start) * 0x4000u) & 0x0FFFFFFFu) |
                                   static_cast<uint32_t>(run < 0x3FFF ? run : 0x3FFF);
            audio_trace_record(AUDIO_TRACE_CD_SILENCE, static_cast<uint32_t>(lba), limit);
        }
        start = -1;
    };
    for (int i = 0; i < count; ++i) {
        const bool silent = frames[2 * i] == 0 && frames[2 * i + 1] == 0;
        if (silent && start < 0) start = i;
        else if (!silent) close(i);
    }
    // A run that reaches the end of the buffer meets no sound to close it.
    close(count);
}

}  // extern "C"
