// The CPU-mode shadow at the GTE: projected vertices, precise NCLIP and culling, and
// the winding memo that reads the shadow's positions.
#include "devices/gte/gte.h"
#include "devices/gte/gte_project.h"
#include "devices/gte/gte_services.h"
#include "devices/gte/pgxp/pgxp_cpu.h"
#include "devices/gte/pgxp/pgxp_vertex.h"
#include "pgxp_machine.h"

using namespace pgxp_test;

namespace {

// Runs single GTE commands on registers set by hand and compares the precise record beside each
// data register with the integer result. Vertices enter through gte_mtc2, gte_execute projects
// them, takes their winding or multiplies them, and the tests then read pgxp_cs.gd or ask for an
// exact value. Where a test plants its own record, it does so after writing the register, because
// the record copies the word found in cpu.gte_data.
constexpr uint32_t kRtps = 0x00080001, kNclip = 0x06;
constexpr int32_t px(int32_t whole, int32_t frac = 0) { return whole * 65536 + frac; }
// Packs X low and Y high. The uint16_t casts cut the sign extension, so a negative low half can't
// spill into the high one: pair(10, -3) is 0xFFFD000A.
uint32_t pair(int32_t lo, int32_t hi) { return (uint32_t(uint16_t(hi)) << 16) | uint16_t(lo); }

void vertex(int32_t x, int32_t y, int32_t z) {
    gte_mtc2(&cpu, GTE_VXY0, pair(x, y));
    gte_mtc2(&cpu, GTE_VZ0, uint32_t(z));
}

TEST_F(PgxpTest, AProjectedVertexGetsItsPrecisePosition) {
    identity_gte(200);
    vertex(102, 52, 1000);  // 180.4, 130.4: the integer divide lands on the same pixel
    gte_execute(&cpu, kRtps);
    const precise_reg& r = pgxp_cs.gd[GTE_SXY2];
    EXPECT_EQ(r.value, cpu.gte_data[GTE_SXY2]);
    EXPECT_EQ(r.flags, 7);
    EXPECT_EQ(r.x, 1336934 + px(160));  // floor(102 x 200 / 1000 in 16.16)
    // 52 x 200 / 1000 is 10.4, or 681574.4 in 16.16, cut to 681574.
    EXPECT_EQ(r.y, 681574 + px(120));
    EXPECT_EQ(r.z, 1000);
    EXPECT_EQ(pgxp_cs.gd[GTE_SXYP].x, r.x);
    // 100 x 200 / 1000 is 20 exactly, but the divide gives SX 179: the integer sums stay.
    vertex(100, 50, 1000);
    gte_execute(&cpu, kRtps);
    EXPECT_EQ(int16_t(cpu.gte_data[GTE_SXY2]), 179);
    // The exact 180.0 lies on another pixel than SX 179, so the record takes the position derived
    // from the integer sums.
    EXPECT_EQ(int64_t(pgxp_cs.gd[GTE_SXY2].x), pgxp_screen_record(2)->x);
}

TEST_F(PgxpTest, ASaturatedIr1UsesTheIntegerSumsUnlessTheRangeIsExtended) {
    for (int extended : {0, 1}) {
        SCOPED_TRACE(extended);
        reset_machine();
        pgxp_set_extended_range(extended);
        identity_gte(50);
        // 0x9000 is 36864, above the signed 16-bit limit, so IR1 saturates at 32767 while the true
        // X stays larger.
        gte_ctc2(&cpu, GTE_TRX, 0x9000);
        vertex(0, 0, 1000);
        gte_execute(&cpu, kRtps);
        ASSERT_EQ(int16_t(cpu.gte_data[GTE_IR1]), 0x7FFF);
        const precise_reg& r = pgxp_cs.gd[GTE_SXY2];
        if (extended) {
            EXPECT_EQ(r.flags, 7 | PGXP_EXTENDED);
            // 36864 x 50 / 1000 is 1843.2, or 120795955.2 in 16.16, cut. With the offset it makes
            // 2003.2, a position the integer screen register can't hold, since it stops at 1023.
            EXPECT_EQ(r.x, 120795955 + px(160));
        } else {
            EXPECT_EQ(r.flags, 7);
            EXPECT_EQ(int64_t(r.x), pgxp_screen_record(2)->x);  // the integer-derived sum
        }
        EXPECT_EQ(r.y, px(120));
    }
}

// Three screen vertices with records; Y of vertex 1 lies 0.6 px below its integer.
void collinear_triangle(bool fine) {
    const int32_t xs[3] = {0, 10, 20};
    for (uint32_t i = 0; i < 3; ++i) {
        gte_mtc2(&cpu, GTE_SXY0 + i, pair(xs[i], 0));
        gte_mtc2(&cpu, GTE_SZ1 + i, 1000);
    }
    for (uint32_t i = 0; i < 3; ++i) {
        // 39322 / 65536 is 0.6, while the integer Y written above stays 0.
        const int32_t y = i == 1 ? px(0, 39322) : 0;
        pgxp_cs.gd[GTE_SXY0 + i] =
            record(cpu.gte_data[GTE_SXY0 + i], px(xs[i]), y, uint16_t(3 | (fine && i == 1 ? PGXP_Y_FINE : 0)));
    }
}

// On integers the three points lie on one line and MAC0 is 0. With Y of vertex 1 at 0.6 the cross
// product is -(20 x 0.6) = -12. reset_machine sets the match tolerance to 0.5 px, so 0.6 is
// refused unless the coordinate is marked fine.
TEST_F(PgxpTest, PreciseNclipToleranceAndCulling) {
    struct Case {
        const char* name;
        bool fine, culling;
        int32_t mac0;
    } cases[] = {
        {"0.6 px beside a plain coordinate is refused", false, true, 0},
        {"a fine coordinate inside its pixel is accepted; culling replaces MAC0", true, true, -12},
        {"without culling the disagreement only counts", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_machine();
        // Has to follow reset_machine, which turns culling off.
        pgxp_set_culling(c.culling);
        collinear_triangle(c.fine);
        pgxp_precise_counters before;
        pgxp_precise_counters_get(&before);
        gte_execute(&cpu, kNclip);
        EXPECT_EQ(int32_t(cpu.gte_data[GTE_MAC0]), c.mac0);
        pgxp_precise_counters after;
        pgxp_precise_counters_get(&after);
        // Taking the difference keeps counts from earlier commands out of the check. An accepted
        // precise result that disagrees is counted with culling on or off; a refused coordinate
        // isn't.
        EXPECT_EQ(after.nclip_disagree - before.nclip_disagree, c.fine ? 1u : 0u);
    }
}

int widescreen_on() { return 1; }

TEST_F(PgxpTest, AClampedVertexGivesThePreciseWindingUntilAStateLoad) {
    gte_services svc{};
    svc.widescreen_active = widescreen_on;
    // TearDown sets the services back to null, so widescreen doesn't reach the next test.
    gte_set_services(&svc);
    identity_gte(200);
    const int32_t sx[3] = {1023, 0, 0}, sy[3] = {0, 100, 0};
    for (uint32_t i = 0; i < 3; ++i) {
        gte_mtc2(&cpu, GTE_SXY0 + i, pair(sx[i], sy[i]));
        gte_mtc2(&cpu, GTE_SZ1 + i, 1000);
    }
    // Vertex 0 really lies at X 1100, beyond the screen's clamp.
    const int32_t precise_x[3] = {px(1100), px(0), px(0)};
    for (uint32_t i = 0; i < 3; ++i)
        pgxp_cs.gd[GTE_SXY0 + i] = record(cpu.gte_data[GTE_SXY0 + i], precise_x[i], px(sy[i]), 3);
    gte_execute(&cpu, kNclip);
    // The integers give 1023 x 100 = 102300 and the records 1100 x 100 = 110000. Both are
    // positive, so the remembered sign can be checked against MAC0.
    const int32_t mac0 = int32_t(cpu.gte_data[GTE_MAC0]);
    int8_t sign = 0;
    ASSERT_EQ(gte_clamped_winding(mac0, &sign), 1);
    EXPECT_EQ(sign, mac0 > 0 ? 1 : -1);
    // After a state load the remembered winding no longer answers, even for the same MAC0, and the
    // records are out of date.
    gte_after_state_load(&cpu);
    EXPECT_EQ(gte_clamped_winding(mac0, &sign), 0);
    EXPECT_EQ(pgxp_cs.gd[GTE_SXY0].generation == pgxp_precise_generation(), false);
}

}  // namespace

namespace {

// The identity rotation passes the vector through, so the planted X of 10.5 comes out as exactly
// 10.5 while the integer result is 10. Y and Z carry no fraction and come out as -3.0 and 7.0.
TEST_F(PgxpTest, MvmvaGivesExactValuesFromPreciseInputs) {
    identity_gte(200);
    gte_mtc2(&cpu, GTE_VXY0, pair(10, -3));
    gte_mtc2(&cpu, GTE_VZ0, 7);
    pgxp_cs.gd[GTE_VXY0] = record(cpu.gte_data[GTE_VXY0], px(10, 0x8000), px(-3), 0x13);
    const uint32_t kMvmva = 0x00080012u | (3u << 13);  // sf, RT x V0, no translation
    gte_execute(&cpu, kMvmva);
    const struct {
        int kind;
        uint32_t index, value;
        double exact;
    } cases[] = {{4, 1, 10, 10.5}, {5, 1, 10, 10.5}, {4, 2, uint32_t(-3), -3.0}, {4, 3, 7, 7.0}};
    for (const auto& c : cases) {
        double v = 0;
        ASSERT_EQ(pgxp_exact_value(c.kind, c.index, c.value, &v), 1) << c.kind << " " << c.index;
        EXPECT_EQ(v, c.exact);
    }
    gte_execute(&cpu, kRtps);  // any other command makes them stale
    double v = 0;
    EXPECT_EQ(pgxp_exact_value(4, 1, cpu.gte_data[GTE_MAC1], &v), 0);
}

}  // namespace
