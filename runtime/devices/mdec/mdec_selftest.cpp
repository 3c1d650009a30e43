// The fast paths run only after they have matched the plain forms bit for bit.
#include <cstdio>

#include "devices/mdec/mdec_internal.h"

const mdec_paths mdec_plain_paths = {mdec_transform_plain, mdec_rgb24x8_plain};
const mdec_paths mdec_vector_paths = {mdec_transform_vector, mdec_rgb24x8_vector};

namespace {

// Starts as the plain forms, so a decode before installation has working functions. The two
// members are replaced independently.
mdec_paths verified = mdec_plain_paths;   // what passed the self-tests
bool fast_wanted = true;

// The seeds are fixed, so every run tests the same data. The low eight bits are dropped because
// they repeat with short periods in a generator of this kind.
struct lcg {
    uint32_t s;
    uint32_t next() {
        s = s * 1103515245u + 12345u;
        return s >> 8;
    }
};

}  // namespace

// Looked up at each block or pixel run, so a switch takes effect without restarting the decoder.
const mdec_paths& mdec_current_paths() { return fast_wanted ? verified : mdec_plain_paths; }

bool mdec_self_test_transform(mdec_transform_fn candidate) {
    int16_t scale[64];
    // Values run from -1024 to 1024 in steps of 256; a period of nine keeps the rows of eight from
    // being alike.
    for (int i = 0; i < 64; ++i) scale[i] = int16_t((i % 9) * 256 - 1024);
    lcg rng{0x4D444543u};
    for (int b = 0; b < 512; ++b) {
        int16_t coef[64] = {};
        // The first eight blocks have at most a DC value, which drives the vector form through its
        // short cut. The rest use full-range random coefficients.
        if (b < 8) coef[0] = int16_t(100 * b);
        else for (int16_t& c : coef) c = int16_t(rng.next());
        int8_t want[64], got[64];
        mdec_transform_plain(coef, scale, want);
        candidate(coef, scale, got);
        for (int i = 0; i < 64; ++i)
            if (want[i] != got[i]) return false;
    }
    return true;
}

bool mdec_self_test_colour(mdec_rgb24x8_fn candidate) {
    lcg rng{0x52474238u};
    for (int row = 0; row < 256 + 64; ++row) {
        // The first 256 rows test unsigned output, the last 64 signed.
        const int is_signed = row >= 256;
        int8_t y[8], cr[8], cb[8];
        for (int p = 0; p < 8; ++p) {
            y[p] = int8_t(rng.next());
            cr[p] = int8_t(rng.next());
            cb[p] = int8_t(rng.next());
        }
        uint8_t want[24], got[24];
        mdec_rgb24x8_plain(y, cr, cb, is_signed, want);
        candidate(y, cr, cb, is_signed, got);
        for (int i = 0; i < 24; ++i)
            if (want[i] != got[i]) return false;
    }
    return true;
}

// A fast path that disagrees with its plain form would decode movies wrongly; the
// plain form is always right, so the decoder keeps running on it.
int mdec_install_fast_paths(const mdec_paths* candidate) {
    // Going back to plain first means that a failed or null candidate cannot leave an earlier one
    // in place.
    verified = mdec_plain_paths;
    if (!candidate) return 0;
    bool ok = true;
    // Each half is judged alone: if only the colour test fails, the fast transform is still used,
    // though the result is 0.
    if (mdec_self_test_transform(candidate->transform)) {
        verified.transform = candidate->transform;
    } else {
        std::fprintf(stderr, "FATAL: MDEC transform self-test failed; using the plain transform\n");
        ok = false;
    }
    if (mdec_self_test_colour(candidate->rgb24x8)) {
        verified.rgb24x8 = candidate->rgb24x8;
    } else {
        std::fprintf(stderr, "FATAL: MDEC colour self-test failed; using the plain colour conversion\n");
        ok = false;
    }
    return ok;
}

extern "C" {

void mdec_use_fast_paths(int on) { fast_wanted = on != 0; }

// Reports 1 only when both halves are fast; with one half installed it gives 0 while that half
// still runs.
int mdec_fast_paths_active(void) {
    return fast_wanted && verified.transform != mdec_transform_plain && verified.rgb24x8 != mdec_rgb24x8_plain;
}

}  // extern "C"
