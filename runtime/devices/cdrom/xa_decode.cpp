// XA ADPCM: 18 sound groups of 128 bytes per sector, each with 8 sound units of 28
// four-bit samples, and the linear resampling of a sector to 44,100 Hz.
#include "devices/cdrom/cdaudio.h"
#include "devices/spu/spu_voice_tables.h"

namespace {

// Skips the 12 sync bytes, the 4-byte header and the 8-byte subheader of a raw sector.
constexpr int kGroupOffset = 24;
constexpr int kGroupBytes = 128;

// h[0] is the previous output and h[1] the one before it. Each sample depends on both, so samples
// of a channel must be decoded in order.
int16_t decode_sample(int nibble, uint8_t param, int32_t h[2]) {
    const int filter = (param >> 4) & 3;
    const int range = param & 0xF;
    // A range of 0 shifts by 12, so a nibble of 7 gives 28672; ranges 13 to 15 shift by 0.
    const int shift = range > 12 ? 0 : 12 - range;
    // Sign-extends the four bits: 7 stays 7, 8 becomes -8 and 15 becomes -1.
    const int32_t n = static_cast<int32_t>(static_cast<uint32_t>(nibble) << 28) >> 28;
    int32_t s = n * (1 << shift) +
                ((spu_adpcm_filter_pos[filter] * h[0] + spu_adpcm_filter_neg[filter] * h[1] + 32) >> 6);
    // Clamped before it enters the history, so the filter works on the value that was output.
    s = s < -32768 ? -32768 : s > 32767 ? 32767 : s;
    h[1] = h[0];
    h[0] = s;
    return static_cast<int16_t>(s);
}

}  // namespace

extern "C" {

// With 18 groups, stereo yields 2016 frames and mono 4032. Mono writes each sample to both
// channels, so frames needs two values per frame either way. The caller keeps history between
// sectors.
int xa_decode_groups(const uint8_t* raw, int stereo, int32_t history[2][2], int16_t* frames) {
    int out = 0;
    for (int g = 0; g < XA_GROUPS; ++g) {
        const uint8_t* grp = raw + kGroupOffset + g * kGroupBytes;
        for (int b = 0; b < 4; ++b) {
            if (stereo) {
                for (int k = 0; k < 28; ++k, ++out) {
                    // The units' samples are interleaved bytewise: for k = 1 and b = 2 this is
                    // byte 22 of the group.
                    const uint8_t byte = grp[16 + k * 4 + b];
                    frames[2 * out] = decode_sample(byte & 0xF, grp[4 + 2 * b], history[0]);
                    frames[2 * out + 1] = decode_sample(byte >> 4, grp[5 + 2 * b], history[1]);
                }
                continue;
            }
            for (int half = 0; half < 2; ++half) {
                const uint8_t param = grp[4 + 2 * b + half];
                for (int k = 0; k < 28; ++k, ++out) {
                    const uint8_t byte = grp[16 + k * 4 + b];
                    const int16_t s = decode_sample(half ? byte >> 4 : byte & 0xF, param, history[0]);
                    frames[2 * out] = frames[2 * out + 1] = s;
                }
            }
        }
    }
    // Mono advances only the first history; copying it lets a following stereo sector start both
    // channels from the same state.
    if (!stereo) {
        history[1][0] = history[0][0];
        history[1][1] = history[0][1];
    }
    return out;
}

int xa_resample(const int16_t* in, int in_frames, int rate, int16_t* out) {
    int n = 0, i = 0, j = 0;
    while (i < in_frames && j < XA_MAX_OUTPUT) {
        // The last frame has no successor and is interpolated with itself.
        const int i2 = i + 1 < in_frames ? i + 1 : i;
        for (int s = 0; s < 2; ++s) {
            const int32_t a = in[2 * i + s], b = in[2 * i2 + s];
            out[2 * j + s] = static_cast<int16_t>(a + (b - a) * n / 44100);
        }
        ++j;
        // n is the position between two input frames in 44100ths. At 37800 it goes from 0 to
        // 37800, then to 75600, which advances one frame and leaves 31500.
        n += rate;
        while (n >= 44100) {
            n -= 44100;
            ++i;
        }
    }
    return j;
}

}  // extern "C"
