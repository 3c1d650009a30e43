// The 8 x 8 inverse transform with the scale table as its basis, in a plain form and
// in a vectorised form that skips zero rows and closes DC-only blocks.
#include <cstring>

#include "devices/mdec/mdec_internal.h"

// Eight 32-bit lanes; the helpers are inlined, so no vector crosses a call.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

typedef int32_t v8si __attribute__((vector_size(32)));
typedef uint32_t v8su __attribute__((vector_size(32)));

// Sums wrap in 32 bits; each product of two 16-bit values fits.
inline int32_t round15(uint32_t sum) { return int32_t(sum + 0x4000u) >> 15; }
inline int32_t wrap9(int32_t v) { return ((v & 0x1FF) ^ 0x100) - 0x100; }
inline int8_t sample(int32_t v) {
    v = wrap9(v);
    return int8_t(v < -128 ? -128 : v > 127 ? 127 : v);
}

inline v8si round15(v8su sum) { return (v8si)(sum + 0x4000u) >> 15; }
inline v8si samples(v8si v) {
    v = ((v & 0x1FF) ^ 0x100) - 0x100;
    v = v < -128 ? v8si{} - 128 : v;
    return v > 127 ? v8si{} + 127 : v;
}
inline void store_row(int8_t* dst, v8si v) {
    for (int l = 0; l < 8; ++l) dst[l] = int8_t(v[l]);
}

}  // namespace

void mdec_transform_plain(const int16_t coef[64], const int16_t scale[64], int8_t out[64]) {
    int16_t t[64];
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 8; ++k) {
            uint32_t sum = 0;
            for (int m = 0; m < 8; ++m) sum += uint32_t(int32_t(coef[k * 8 + m]) * scale[j * 8 + m]);
            t[j * 8 + k] = int16_t(round15(sum));
        }
    for (int i = 0; i < 8; ++i)
        for (int l = 0; l < 8; ++l) {
            uint32_t sum = 0;
            for (int m = 0; m < 8; ++m) sum += uint32_t(int32_t(scale[l * 8 + m]) * t[i * 8 + m]);
            out[i * 8 + l] = sample(round15(sum));
        }
}

void mdec_transform_vector(const int16_t coef[64], const int16_t scale[64], int8_t out[64]) {
    // basis[m] holds column m of the scale table: lane j is S[j][m].
    v8si basis[8];
    for (int m = 0; m < 8; ++m)
        for (int j = 0; j < 8; ++j) basis[m][j] = scale[j * 8 + m];
    bool dc_only = true;
    for (int i = 1; i < 64 && dc_only; ++i) dc_only = coef[i] == 0;
    if (dc_only) {
        v8si t0 = round15((v8su)(basis[0] * int32_t(coef[0])));
        for (int j = 0; j < 8; ++j) t0[j] = int16_t(t0[j]);
        for (int i = 0; i < 8; ++i) store_row(out + i * 8, samples(round15((v8su)(basis[0] * t0[i]))));
        return;
    }
    int16_t t[64];
    for (int k = 0; k < 8; ++k) {
        const int16_t* row = coef + k * 8;
        bool zero = true;
        for (int m = 0; m < 8 && zero; ++m) zero = row[m] == 0;
        if (zero) {
            for (int j = 0; j < 8; ++j) t[j * 8 + k] = 0;
            continue;
        }
        v8su acc{};
        for (int m = 0; m < 8; ++m) acc += (v8su)(basis[m] * int32_t(row[m]));
        const v8si col = round15(acc);
        for (int j = 0; j < 8; ++j) t[j * 8 + k] = int16_t(col[j]);
    }
    for (int i = 0; i < 8; ++i) {
        const int16_t* row = t + i * 8;
        bool zero = true;
        for (int m = 0; m < 8 && zero; ++m) zero = row[m] == 0;
        if (zero) {
            std::memset(out + i * 8, 0, 8);
            continue;
        }
        v8su acc{};
        for (int m = 0; m < 8; ++m) acc += (v8su)(basis[m] * int32_t(row[m]));
        store_row(out + i * 8, samples(round15(acc)));
    }
}
