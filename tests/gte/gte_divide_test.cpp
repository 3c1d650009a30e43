// The projection's reciprocal divide, worked by hand through the table steps.
#include <gtest/gtest.h>

#include <cmath>

#include "devices/gte/gte_internal.h"

namespace {

struct DivideCase {
    uint16_t h, z;
    uint32_t quotient;
    bool overflow;
};

const DivideCase kDivides[] = {
    {256, 256, 0x10000, false},   // table entry 0
    {250, 500, 0x8000, false},    // normalised by 7, entry 244
    {100, 100, 0x10000, false},
    {999, 500, 0x1FF7D, false},   // one below the limit
    {1000, 500, 0x1FFFF, true},   // at the limit
    {0, 1, 0, false},
    {0, 0, 0x1FFFF, true},
    {1, 0, 0x1FFFF, true},
    {3, 2, 0x18000, false},
    {0xFFFF, 0x8000, 0x1FFFE, false},  // no normalisation shift
    {0xFFFF, 0xFFFF, 0xFFFF, false},   // last table entry: rounds one below exact
};

TEST(GteDivide, HandWorkedQuotients) {
    for (const DivideCase& c : kDivides) {
        uint32_t flag = 0;
        EXPECT_EQ(gte_divide(c.h, c.z, &flag), c.quotient) << c.h << " / " << c.z;
        EXPECT_EQ(flag, c.overflow ? GTE_FLAG_DIV_OVERFLOW : 0u) << c.h << " / " << c.z;
    }
}

TEST(GteDivide, StaysNearTheExactQuotientAcrossTheRange) {
    for (uint32_t z = 1; z < 0x10000; z += 97) {
        for (uint32_t h = 0; h < 2 * z && h < 0x10000; h += 89) {
            uint32_t flag = 0;
            const double exact = double(h) * 65536.0 / z;
            const uint32_t q = gte_divide(uint16_t(h), uint16_t(z), &flag);
            ASSERT_EQ(flag, 0u);
            ASSERT_LE(q, 0x1FFFFu);
            ASSERT_LT(std::fabs(q - exact), 3.0) << h << " / " << z;
        }
    }
}

}  // namespace
