// The screen FIFO shadow as RTPS/RTPT fill it: the record beside each projected vertex,
// its saturation and range, and the extended position of vertices the screen clamped.
#include <cstring>

#include "projection_fixture.h"

namespace {

using namespace projection_test;

// Runs RTPS and RTPT on a prepared cpu_state and compares the shadow records with the screen
// registers they stand beside. Each projection pushes a record as the hardware FIFO pushes a
// coordinate, and the record keeps the inputs as well as the result, so that extended positions
// and views can be derived from it later. This helper rebuilds the source tag: X, Y and Z in 16
// bits each from the bottom and bit 63 set, so even a vertex at the origin has a non-zero tag.
constexpr uint64_t source_of(int32_t x, int32_t y, int32_t z) {
    return uint64_t(uint16_t(x)) | (uint64_t(uint16_t(y)) << 16) | (uint64_t(uint16_t(z)) << 32) | (uint64_t(1) << 63);
}

TEST_F(ProjectionTest, RtpsRecordsTheVertex) {
    // Must come before the projection, because the record takes its view key then; the key is
    // expected to be 1 below.
    gte_capture_next_view();
    cpu_state cpu = projection_cpu(200);
    rtps(cpu, 400, 100, 400);  // divide 0.5: X 200 + 160, Y 50 + 120
    const precise_vertex& r = screen_record(2);
    EXPECT_EQ(r.screen_word, pair(360, 170));
    EXPECT_EQ(r.screen_word, gte_mfc2(&cpu, GTE_SXY2));
    EXPECT_EQ(r.x, 360 << 16);
    EXPECT_EQ(r.y, 170 << 16);
    EXPECT_EQ(r.depth, 400);
    EXPECT_EQ(r.valid, 1);
    EXPECT_EQ(r.saturated, 0);
    EXPECT_EQ(r.in_range, 1);
    EXPECT_EQ(r.clamped, 0);
    EXPECT_EQ(r.ext_state, PGXP_EXT_NONE);
    EXPECT_EQ(r.ir1, 400);
    EXPECT_EQ(r.ir2, 100);
    EXPECT_EQ(r.mac3, 400);
    EXPECT_EQ(r.ofx, 160 << 16);
    EXPECT_EQ(r.ofy, 120 << 16);
    EXPECT_EQ(r.aspect_num, 1);
    EXPECT_EQ(r.aspect_den, 1);
    EXPECT_EQ(r.h, 200);
    EXPECT_EQ(r.unscaled, 1);
    EXPECT_EQ(r.source, source_of(400, 100, 400));
    EXPECT_EQ(r.view_key, 1u);
    EXPECT_EQ(std::memcmp(&screen_record(3), &r, sizeof r), 0) << "SXYP's record copies SXY2's";
}

TEST_F(ProjectionTest, RecordKeepsTheEffectiveH) {
    // The scale halves H: 320 x 1000 / 2000 = 160. Against depth 320 that divides to 0.5, so X is
    // 400 x 0.5 + 160 = 360.
    gte_set_fov_scale(1000, 2000);
    cpu_state cpu = projection_cpu(320);
    rtps(cpu, 400, 100, 320);
    EXPECT_EQ(screen_record(2).h, 160);
    EXPECT_EQ(screen_record(2).x, 360 << 16);
}

TEST_F(ProjectionTest, RtptShiftsTheShadowLikeTheRegisters) {
    cpu_state cpu = projection_cpu(200);
    const int32_t v[3][3] = {{400, 100, 400}, {-200, 40, 400}, {10, -60, 400}};
    for (int n = 0; n < 3; ++n) set_vertex(cpu, n, v[n][0], v[n][1], v[n][2]);
    gte_execute(&cpu, kRtpt);
    // Record 0 belongs to the first vertex and record 2 to the last, the same order as SXY0 to
    // SXY2.
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(screen_record(i).screen_word, gte_mfc2(&cpu, GTE_SXY0 + i)) << i;
        EXPECT_EQ(screen_record(i).source, source_of(v[i][0], v[i][1], v[i][2])) << i;
    }
    // Each push after that moves every record on by one place, SXYP's with SXY2's.
    const int32_t more[2][3] = {{30, 20, 400}, {-90, 70, 400}};
    // After two pushes only the third RTPT vertex is left of the first three. The last source
    // appears twice because SXYP mirrors SXY2.
    const uint64_t sources[4] = {source_of(v[2][0], v[2][1], v[2][2]), source_of(30, 20, 400),
                                 source_of(-90, 70, 400), source_of(-90, 70, 400)};
    for (const auto& m : more) {
        // RTPS projects vertex 0 only, so both new vertices go into that place.
        set_vertex(cpu, 0, m[0], m[1], m[2]);
        gte_execute(&cpu, kRtps);
    }
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(screen_record(i).screen_word, gte_mfc2(&cpu, GTE_SXY0 + i)) << i;
        EXPECT_EQ(screen_record(i).source, sources[i]) << i;
    }
    // The reset clears the shadow records, SXYP's among them.
    pgxp_screen_shadow_reset();
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(screen_record(i).valid, 0) << i;
}

// One projection and the state its record should have. Saturation, range and extended position are
// separate results: a vertex can be out of range without being saturated.
struct ExtendCase {
    const char* what;
    bool widescreen, far;
    int32_t ofx;
    int32_t vx, vz;
    uint8_t saturated, in_range, ext_state;
    int64_t ext_x;  // -1: not checked
};

constexpr int32_t kOfx = 160 << 16;

// In the near row the hardware quotient stops just below 2, while the extended position uses the
// real 200 / 50 = 4. In the widescreen row X shrinks by 3/4, so 1500 becomes 1125.
const ExtendCase kExtendCases[] = {
    {"on screen and in range: none", false, false, kOfx, 400, 400, 0, 1, PGXP_EXT_NONE, -1},
    // 3000 x 0.5 = 1500 pixels beyond the offset: SX clamps to 1023.
    {"clamped with room to spare: exact", false, false, kOfx, 3000, 400, 1, 1, PGXP_EXT_EXACT, (1500 + 160) << 16},
    // h 200 against SZ3 50 overflows the divide; 200 / 50 x 1 = 4 pixels.
    {"too near to divide: exact", false, false, kOfx, 1, 50, 0, 0, PGXP_EXT_EXACT, (4 + 160) << 16},
    {"the room is cut: scaled", false, false, 0x3FFF0000, 3000, 400, 1, 1, PGXP_EXT_SCALED, -1},
    {"the aspect factor scales it too", true, false, kOfx, 3000, 400, 1, 1, PGXP_EXT_EXACT, (1125 + 160) << 16},
    {"a stretched X product has none", false, true, kOfx, 6000, 900, 1, 1, PGXP_EXT_NONE, -1},
    {"a zero depth has none", false, false, kOfx, 0, 0, 0, 0, PGXP_EXT_NONE, -1},
};

class ExtendedPosition : public ProjectionTest, public ::testing::WithParamInterface<ExtendCase> {};

TEST_P(ExtendedPosition, FollowsTheProjection) {
    const ExtendCase& c = GetParam();
    // The aspect and the stretch have to be set before the projection, which writes their effect
    // into the record.
    if (c.widescreen) gte_set_aspect(16, 9);
    if (c.far) gte_set_far_stretch(1, 16, 9);
    cpu_state cpu = projection_cpu(200, c.ofx);
    rtps(cpu, c.vx, 0, c.vz);
    const precise_vertex& r = screen_record(2);
    EXPECT_EQ(r.saturated, c.saturated);
    EXPECT_EQ(r.in_range, c.in_range);
    EXPECT_EQ(r.ext_state, c.ext_state);
    if (c.ext_x >= 0) {
        EXPECT_EQ(r.ext_x, c.ext_x);
    }
    // The vertex has Y 0, so its extended Y stays at the offset of 120 even when the position is
    // scaled.
    if (c.ext_state != PGXP_EXT_NONE) {
        EXPECT_EQ(r.ext_y, 120 << 16);
    }
    if (c.ext_state == PGXP_EXT_SCALED) {
        // Scaled towards the centre just enough to stay within +-0x3FFFFFFF.
        EXPECT_LE(r.ext_x, 0x3FFFFFFF);
        // The offset 0x3FFF0000 leaves less than one pixel of room for 1500, so the result must
        // end at the limit or one unit below it.
        EXPECT_GE(r.ext_x, 0x3FFFFFFE);
    }
    // Only the far stretch clears this flag. The aspect leaves it set, since the record carries
    // that factor as a numerator and denominator.
    EXPECT_EQ(r.unscaled, c.far ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtendedPosition, ::testing::ValuesIn(kExtendCases),
                         [](const auto& info) { return case_name(info.param.what, info.index); });

TEST_F(ProjectionTest, ViewFromPreciseRecord) {
    gte_set_aspect(16, 9);
    gte_capture_next_view();
    cpu_state cpu = projection_cpu(200);
    // On screen X would be 1125 + 160 = 1285 and is clamped to 1023, but the view is built from
    // the unclamped inputs.
    rtps(cpu, 3000, -40, 400);
    const precise_vertex& r = screen_record(2);
    EXPECT_EQ(r.aspect_num, 3);
    EXPECT_EQ(r.aspect_den, 4);
    const gte_view_desc d = gte_view_from_precise(&r);
    // 3000 x 200 x 3 / 4 = 450000; Y has no aspect factor and stays at -40 x 200 = -8000.
    EXPECT_DOUBLE_EQ(d.x_num, 3000.0 * 200 * 3 / 4);
    EXPECT_DOUBLE_EQ(d.y_num, -40.0 * 200);
    // The offsets turn from 16.16 fixed point into pixels.
    EXPECT_DOUBLE_EQ(d.ofx, 160.0);
    EXPECT_DOUBLE_EQ(d.ofy, 120.0);
    EXPECT_EQ(d.depth, 400);
    EXPECT_EQ(d.h, 200);
    EXPECT_EQ(d.view_key, 1u);
}

TEST_F(ProjectionTest, StateLoadStartsTheShadowsOver) {
    cpu_state cpu = projection_cpu(200);
    rtps(cpu, 400, 100, 400);
    // This fixture, unlike the memory shadow's, leaves tracking for the test to switch on.
    pgxp_mem_enable(1);
    pgxp_mem_store(0x1000, &screen_record(2));
    const uint32_t generation = gte_vertex_generation();
    precise_vertex out;
    ASSERT_EQ(pgxp_mem_find(0x80001000, screen_record(2).screen_word, &out), PGXP_FOUND);

    gte_after_state_load(&cpu);
    EXPECT_EQ(screen_record(2).valid, 0);
    // The word comes from the copy in out, because the live record has just been reset.
    EXPECT_EQ(pgxp_mem_find(0x80001000, out.screen_word, &out), PGXP_NOT_CURRENT);
    // The vertex generation also moves on by one, so what was tagged before the load can be told
    // from what follows.
    EXPECT_EQ(gte_vertex_generation(), generation + 1);
}

}  // namespace
