// The decode command: run-length coded blocks to coefficients, the transform, and
// the monochrome, 15-bit and 24-bit output.
#include <cstring>

#include "core/time/sched.h"
#include "devices/mdec/mdec_internal.h"

namespace {

// The JPEG zig-zag order with rows and columns exchanged.
constexpr uint8_t ZIGZAG[64] = {
    0,  8,  1,  2,  9,  16, 24, 17, 10, 3,  4,  11, 18, 25, 32, 40, 33, 26, 19, 12, 5,  6,
    13, 20, 27, 34, 41, 48, 56, 49, 42, 35, 28, 21, 14, 7,  15, 22, 29, 36, 43, 50, 57, 58,
    51, 44, 37, 30, 23, 31, 38, 45, 52, 59, 60, 53, 46, 39, 47, 54, 61, 62, 55, 63};
constexpr uint16_t END_OF_BLOCK = 0xFE00;

// Positions count halfwords, not bytes. One cursor serves a whole decode command, so each block
// starts where the one before stopped reading.
struct cursor {
    const uint16_t* p;
    uint32_t at;
    uint32_t end;
};

// The low ten bits as a signed number: 0x1FF gives 511, 0x200 gives -512.
inline int sext10(uint32_t h) { return int((h & 0x3FF) ^ 0x200) - 0x200; }
inline int32_t clamp_coef(int32_t v) { return v < -0x4000 ? -0x4000 : v > 0x3FFF ? 0x3FFF : v; }
// Shifts v by 8 against the sign of c: 80 becomes 72 for a positive c, -80 becomes -72 for a
// negative one.
inline int32_t round_away(int32_t v, int c) { return c > 0 ? v - 8 : c < 0 ? v + 8 : v; }

// False when the data ran out before the block could start.
bool decode_block(cursor& cur, const uint8_t q[64], int8_t samples[64]) {
    if (cur.at >= cur.end) return false;
    ++mdec_st.stats.blocks_started;
    while (cur.at + 1 < cur.end && cur.p[cur.at] == END_OF_BLOCK) ++cur.at;   // filler
    // Coefficients the data skips or never reaches stay zero, so a block cut short still goes
    // through the transform.
    int16_t coef[64] = {};
    // The filler loop stops one short of the end, so there is a halfword to read here even when it
    // is itself 0xFE00. Its top six bits scale the later coefficients and its low ten are the
    // first one.
    const uint32_t h0 = cur.p[cur.at++];
    const int32_t q_scale = int32_t(h0 >> 10);
    int c = sext10(h0);
    // The block's own scale plays no part in the first coefficient: c = 10 with q[0] = 2 gives
    // 320, then 312. A zero table entry bypasses quantisation.
    int32_t v = q[0] ? round_away(c * q[0] * 16, c) : c * 32;
    coef[0] = int16_t(clamp_coef(v));
    uint32_t k = 0;
    while (k < 63 && cur.at < cur.end) {
        const uint32_t h = cur.p[cur.at++];
        if (h == END_OF_BLOCK) break;
        // The top six bits count the zeros skipped: 0x0803 after position 0 skips two and puts 3
        // at position 3.
        k += (h >> 10) + 1;
        if (k > 63) break;
        c = sext10(h);
        const int32_t qk = q[k] * q_scale;
        // With c = 5 and qk = 3, 15 is cut to 8, doubled to 16 and shifted to 8.
        v = qk ? round_away(2 * ((c * qk) & ~7), c) : c * 32;
        coef[ZIGZAG[k]] = int16_t(clamp_coef(v));
    }
    mdec_current_paths().transform(coef, mdec_st.scale, samples);
    return true;
}

// The pointer holds only until the next reservation, since growing may move the buffer. On null
// nothing has been reserved; the caller drops its block and decoding goes on.
uint8_t* reserve_output(uint32_t bytes) {
    if (!mdec_grow_output(mdec_st.out_len + bytes)) return nullptr;
    uint8_t* dst = mdec_st.out + mdec_st.out_len;
    mdec_st.out_len += bytes;
    return dst;
}

void write_mono(const int8_t s[64]) {
    uint8_t* dst = reserve_output(64);
    if (!dst) return;
    for (int i = 0; i < 64; ++i) dst[i] = uint8_t(mdec_st.is_signed ? s[i] : s[i] + 128);
}

// Blocks in the order Cr, Cb, Y1 (top left), Y2 (top right), Y3, Y4.
void write_macroblock(const int8_t b[6][64]) {
    // 16 x 16 pixels take 768 bytes at three bytes each, or 512 at two.
    const bool rgb24 = mdec_st.depth == 2;
    uint8_t* dst = reserve_output(rgb24 ? 768 : 512);
    if (!dst) return;
    for (int i = 0; i < 16; ++i) {
        for (int half = 0; half < 2; ++half) {
            // Each row is written as two runs of eight pixels from neighbouring luma blocks: row
            // 9, right half, reads row 1 of block 5.
            const int8_t* y = b[2 + (i >> 3) * 2 + half] + (i & 7) * 8;
            int8_t cr[8], cb[8];
            for (int p = 0; p < 8; ++p) {
                // One chroma sample covers 2 x 2 pixels: row 9, right half, pixel 3 reads sample
                // 37.
                const int at = (i >> 1) * 8 + half * 4 + (p >> 1);
                cr[p] = b[0][at];
                cb[p] = b[1][at];
            }
            if (rgb24) {
                mdec_current_paths().rgb24x8(y, cr, cb, mdec_st.is_signed, dst);
                dst += 24;
                continue;
            }
            for (int p = 0; p < 8; ++p) {
                int rgb[3];
                mdec_yuv_to_rgb(y[p], cr[p], cb[p], rgb);
                const uint16_t px = mdec_rgb15(rgb, mdec_st.is_signed, mdec_st.bit15);
                *dst++ = uint8_t(px);
                *dst++ = uint8_t(px >> 8);
            }
        }
    }
}

}  // namespace

// Reads its input length from received, so execute clears that only afterwards. Output left from
// an earlier command is discarded first.
void mdec_decode() {
    mdec_st.out_len = mdec_st.out_pos = 0;
    mdec_stats& s = mdec_st.stats;
    s.last_blocks = s.blocks_started = s.last_result = s.consumed = 0;
    s.available = mdec_st.received;
    ++mdec_st.decode_count;
    cursor cur{mdec_st.params, 0, mdec_st.received};
    if (mdec_st.depth <= 1) {
        int8_t samples[64];
        while (decode_block(cur, mdec_st.luma, samples)) {
            write_mono(samples);
            ++s.last_blocks;
        }
        s.last_result = 1;
    } else {
        // Monochrome decodes leave this time alone, so the movie-activity queries see colour
        // decodes only.
        mdec_st.last_color_decode = sched_now();
        for (;;) {
            int8_t blocks[6][64];
            int missing = 0;
            for (int b = 0; b < 6 && !missing; ++b)
                if (!decode_block(cur, b < 2 ? mdec_st.chroma : mdec_st.luma, blocks[b])) missing = b + 2;
            if (missing) {
                s.last_result = uint32_t(missing);
                break;
            }
            write_macroblock(blocks);
            ++s.last_blocks;
            // Tested after the write, so data that ends exactly with a macroblock counts as
            // complete. One padding halfword left over would start another Cr block and end with
            // result 3.
            if (cur.at >= cur.end) {
                s.last_result = 1;
                break;
            }
        }
    }
    s.consumed = cur.at;
}
