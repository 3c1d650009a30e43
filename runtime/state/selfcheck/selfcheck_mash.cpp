// The self-check's pad input generator: xorshift32 decisions held for a few frames.
#include "state/selfcheck/selfcheck.h"

namespace {

uint32_t step(uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x ? x : 0xA5A5A5A5u;
}

// up, down, left, right, triangle, circle, cross, square, L1, R1, L2, R2
constexpr uint16_t kButtons[12] = {0x0010, 0x0040, 0x0080, 0x0020, 0x1000, 0x2000,
                                   0x4000, 0x8000, 0x0400, 0x0800, 0x0100, 0x0200};
constexpr uint16_t kStart = 0x0008;

}  // namespace

extern "C" {

void selfcheck_mash_reset(selfcheck_mash_state* m, uint32_t seed) { *m = {seed ? seed : 1u, 0, 0xFFFF, 0}; }

uint16_t selfcheck_mash_next(selfcheck_mash_state* m, uint32_t rate) {
    if (m->hold > 0) {
        --m->hold;
        return m->last;
    }
    const uint32_t b = step(m->seed);
    uint32_t s = step(b);
    uint16_t value = 0xFFFF;
    if (b % 100 >= rate) {
        m->hold = s % 3;
    } else {
        const uint32_t n = s % 3 + 1;
        uint32_t e = s;
        uint16_t pressed = 0;
        for (uint32_t i = 0; i <= n; ++i) {
            e = step(e);
            if (i < n) pressed |= kButtons[e % 12];
        }
        if (e % 100 < 8) pressed |= kStart;
        value = uint16_t(~pressed);
        s = step(e);
        m->hold = s % 3 + 1;
    }
    if (value != m->last) ++m->changes;
    m->last = value;
    m->seed = s;
    return value;
}

}  // extern "C"
