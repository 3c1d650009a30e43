// The projection's divide: the console's reciprocal-table Newton-Raphson step,
// reproduced bit for bit because games depend on its exact rounding.
#include <algorithm>
#include <array>
#include <bit>

#include "devices/gte/gte_internal.h"

namespace {

constexpr std::array<uint8_t, 257> make_reciprocals() {
    std::array<uint8_t, 257> t{};
    for (int i = 0; i < 257; ++i) t[i] = uint8_t(std::max(0, (0x40000 / (i + 0x100) + 1) / 2 - 0x101));
    return t;
}

constexpr std::array<uint8_t, 257> kReciprocal = make_reciprocals();
static_assert(kReciprocal[0] == 0xFF && kReciprocal[256] == 0x00);

}  // namespace

extern "C" uint32_t gte_divide(uint16_t h, uint16_t z, uint32_t* flag) {
    if (uint32_t(h) >= 2u * z) {
        *flag |= GTE_FLAG_DIV_OVERFLOW;
        return 0x1FFFF;
    }
    // z > 0 here; normalise it to 0x8000..0xFFFF.
    const int k = std::countl_zero(z);
    const uint64_t n = uint64_t(h) << k;
    uint64_t d = uint64_t(z) << k;
    const uint64_t u = kReciprocal[(d - 0x7FC0) >> 7] + 0x101u;
    d = (0x2000080u - d * u) >> 8;
    d = (0x80u + d * u) >> 8;
    return uint32_t(std::min<uint64_t>(0x1FFFF, (n * d + 0x8000) >> 16));
}
