// Colour tables of the television models: gamma, phosphor primaries, brightness and
// black level, converted to sRGB once per build.
#include "gpu/display/screen_model.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Fills a table that gives three sRGB bytes for each 15-bit colour, so the costly maths runs once
// and a lookup is a single index. screen_table_build takes either the identity path or a row of
// kModels. The model path derives one 3x3 matrix from the two sets of primaries, raises the 32
// possible channel levels to the gamma, then mixes, lifts and encodes them for each entry. The
// flag byte after the last entry tells the two kinds apart. The matrix helpers keep no state.
struct ModelParams {
    double primaries[6];
    double white[2];
    double brightness;
    double black_level;
    double base_gamma;
    double gamma_per_strength;
    double default_strength;
};

// Indexed by the SCREEN_MODEL_ values, so the rows must keep that order. Row 0 is not read, since
// model 0 takes the identity path.
constexpr ModelParams kModels[4] = {
    {},
    {{0.63, 0.34, 0.31, 0.595, 0.155, 0.07}, {0.3127, 0.329}, 0.92, 0.004, 2.4, 0.4, 0.0},
    {{0.63, 0.34, 0.31, 0.595, 0.155, 0.07}, {0.3127, 0.329}, 0.90, 0.012, 2.4, 0.4, 0.25},
    {{0.625, 0.34, 0.28, 0.595, 0.155, 0.07}, {0.3127, 0.329}, 0.95, 0.002, 2.35, 0.0, 0.0},
};
constexpr double kSrgbPrimaries[6] = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
constexpr double kSrgbWhite[2] = {0.3127, 0.329};

double clamp01(double v) { return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v; }

double srgb_encode(double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * pow(v, 1.0 / 2.4) - 0.055; }

// Adding 0.5 before the cast rounds to nearest: 0.5 becomes 128, where plain truncation would give
// 127.
uint8_t to_byte(double v) { return (uint8_t)(clamp01(v) * 255.0 + 0.5); }

void identity_entries(uint8_t* table) {
    for (uint32_t i = 0; i < SCREEN_TABLE_ENTRIES; ++i)
        for (int c = 0; c < 3; ++c) {
            const uint32_t v = (i >> (5 * c)) & 0x1F;
            // The top three bits are repeated below the five, so both ends are exact: 31 gives 248
            // | 7 = 255, 16 gives 128 | 4 = 132, and 0 stays 0.
            table[i * 3 + c] = (uint8_t)((v << 3) | (v >> 2));
        }
    table[SCREEN_TABLE_ENTRIES * 3] = 1;
}

void model_entries(uint8_t* table, const ModelParams& m, double strength) {
    double matrix[9];
    screen_conversion_matrix(m.primaries, m.white, kSrgbPrimaries, kSrgbWhite, matrix);
    // Composite at its default strength: 2.4 + 0.4 * 0.25 = 2.5. A row with gamma_per_strength 0
    // ignores the strength.
    const double gamma = m.base_gamma + m.gamma_per_strength * strength;
    double linear[32];
    for (int v = 0; v < 32; ++v) {
        const double l = pow(v / 31.0, gamma) * m.brightness;
        linear[v] = l < 1.0 ? l : 1.0;
    }
    for (uint32_t i = 0; i < SCREEN_TABLE_ENTRIES; ++i) {
        const double rgb[3] = {linear[i & 0x1F], linear[(i >> 5) & 0x1F], linear[(i >> 10) & 0x1F]};
        for (int c = 0; c < 3; ++c) {
            double v = matrix[c * 3] * rgb[0] + matrix[c * 3 + 1] * rgb[1] + matrix[c * 3 + 2] * rgb[2];
            // A mix can leave 0..1 when the source colour lies outside sRGB, so it is clamped
            // first. The lift then maps 0 to the black level and keeps 1 at 1: with 0.012, 0.5
            // becomes 0.506.
            v = (1.0 - m.black_level) * clamp01(v) + m.black_level;
            table[i * 3 + c] = to_byte(srgb_encode(v));
        }
    }
    table[SCREEN_TABLE_ENTRIES * 3] = 0;
}

}  // namespace

extern "C" {

void rgb_to_xyz_matrix(const double p[6], const double white[2], double out[9]) {
    double columns[9];
    for (int c = 0; c < 3; ++c) {
        const double x = p[c * 2], y = p[c * 2 + 1];
        columns[c] = x / y;
        columns[3 + c] = 1.0;
        columns[6 + c] = (1.0 - x - y) / y;
    }
    const double w[3] = {white[0] / white[1], 1.0, (1.0 - white[0] - white[1]) / white[1]};
    double inverse[9];
    // Primaries that lie on one line have no inverse; the unscaled columns are then the answer.
    if (!mat3_inverse(columns, inverse)) {
        memcpy(out, columns, sizeof columns);
        return;
    }
    for (int c = 0; c < 3; ++c) {
        // s scales this primary so that the three together add up to the white point: RGB 1, 1, 1
        // maps to white with Y = 1.
        const double s = inverse[c * 3] * w[0] + inverse[c * 3 + 1] * w[1] + inverse[c * 3 + 2] * w[2];
        for (int r = 0; r < 3; ++r) out[r * 3 + c] = columns[r * 3 + c] * s;
    }
}

// Cofactors over the determinant. out must not be m, because later lines still read m while out is
// being filled.
int mat3_inverse(const double m[9], double out[9]) {
    const double c00 = m[4] * m[8] - m[5] * m[7];
    const double c01 = m[5] * m[6] - m[3] * m[8];
    const double c02 = m[3] * m[7] - m[4] * m[6];
    const double det = m[0] * c00 + m[1] * c01 + m[2] * c02;
    if (det == 0.0 || !isfinite(det)) return 0;
    const double k = 1.0 / det;
    out[0] = c00 * k;
    out[1] = (m[2] * m[7] - m[1] * m[8]) * k;
    out[2] = (m[1] * m[5] - m[2] * m[4]) * k;
    out[3] = c01 * k;
    out[4] = (m[0] * m[8] - m[2] * m[6]) * k;
    out[5] = (m[2] * m[3] - m[0] * m[5]) * k;
    out[6] = c02 * k;
    out[7] = (m[1] * m[6] - m[0] * m[7]) * k;
    out[8] = (m[0] * m[4] - m[1] * m[3]) * k;
    return 1;
}

void mat3_multiply(const double a[9], const double b[9], double out[9]) {
    double r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    // The product is gathered in r first, so out may be the same array as a or b.
    memcpy(out, r, sizeof r);
}

void screen_conversion_matrix(const double src_p[6], const double src_w[2], const double dst_p[6],
                              const double dst_w[2], double out[9]) {
    double src[9], dst[9], dst_inverse[9];
    rgb_to_xyz_matrix(src_p, src_w, src);
    rgb_to_xyz_matrix(dst_p, dst_w, dst);
    if (!mat3_inverse(dst, dst_inverse)) {
        memcpy(out, src, sizeof src);
        return;
    }
    // Read right to left: source RGB to XYZ, then XYZ to target RGB. Swapping the operands gives a
    // different matrix.
    mat3_multiply(dst_inverse, src, out);
}

uint8_t* screen_table_build(const ScreenModelParams* params) {
    uint8_t* table = (uint8_t*)malloc(SCREEN_TABLE_BYTES);
    if (!table) return nullptr;
    const int model = params ? params->model : SCREEN_MODEL_RAW;
    // Null params became model 0 above, so they leave here too and params can be dereferenced
    // below. Unknown model numbers also get the identity.
    if (model < SCREEN_MODEL_CRT || model > SCREEN_MODEL_TRINITRON) {
        identity_entries(table);
        return table;
    }
    const ModelParams& m = kModels[model];
    const double strength = params->strength < 0.0 ? m.default_strength : clamp01(params->strength);
    model_entries(table, m, strength);
    return table;
}

void screen_table_free(uint8_t* table) { free(table); }

void screen_table_lookup(const uint8_t* table, uint16_t pixel, uint8_t* r, uint8_t* g, uint8_t* b) {
    // Bit 15 is masked off, which keeps the index inside the 32768 entries.
    const uint8_t* e = table + (pixel & 0x7FFFu) * 3u;
    if (r) *r = e[0];
    if (g) *g = e[1];
    if (b) *b = e[2];
}

int screen_table_is_identity(const uint8_t* table) {
    return table && table[SCREEN_TABLE_ENTRIES * 3] == 1;
}

int screen_model_from_name(const char* text, int* model) {
    static const char* const kNames[4] = {"raw", "crt", "composite", "trinitron"};
    if (!text) return 0;
    for (int i = 0; i < 4; ++i)
        if (strcmp(text, kNames[i]) == 0) {
            if (model) *model = i;
            return 1;
        }
    return 0;
}

}  // extern "C"
