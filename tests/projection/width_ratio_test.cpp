// The field of view and the widescreen aspect factor as RTPS/RTPT apply them: the
// factor from the display shape, H scaled by the ratio, the depth gate of nested
// routines, the far stretch and their statistics.
#include "projection_fixture.h"

namespace {

using namespace projection_test;

// The expected factor is 4 x den / (3 x num) in lowest terms: 16 by 9 gives 36 / 48 = 3 / 4. The
// zero width and the negative height fall back to 1 to 1.
struct AspectCase {
    const char* what;
    int32_t num, den;
    int32_t want_num, want_den;
};

const AspectCase kAspectCases[] = {
    {"16 by 9 squeezes by 3 to 4", 16, 9, 3, 4},
    {"4 by 3 reduces to 1 to 1", 4, 3, 1, 1},
    {"a zero width gives 1 to 1", 0, 9, 1, 1},
    {"a negative height gives 1 to 1", 16, -9, 1, 1},
    {"a pixel size reduces like its shape", 1920, 1080, 3, 4},
    {"21 by 9", 21, 9, 4, 7},
};

class SetAspect : public ProjectionTest, public ::testing::WithParamInterface<AspectCase> {};

TEST_P(SetAspect, GivesTheFactor) {
    const AspectCase& c = GetParam();
    gte_set_aspect(c.num, c.den);
    int32_t num = 0, den = 0;
    gte_get_aspect(&num, &den);
    EXPECT_EQ(num, c.want_num);
    EXPECT_EQ(den, c.want_den);
}

INSTANTIATE_TEST_SUITE_P(Shapes, SetAspect, ::testing::ValuesIn(kAspectCases),
                         [](const auto& info) { return case_name(info.param.what, info.index); });

// V = (400, 100, z) under the identity rotation: IR1 = 400, IR2 = 100, SZ3 = z; with
// h = z / 2 the divide gives exactly 0.5 (0x8000), with h = z exactly 1.0.
struct ProjectCase {
    const char* what;
    int32_t aspect_num, aspect_den;  // display shape
    // The ratio H is multiplied by, not the scale itself: 1000 / 2000 stands for fov_scale 2 and
    // turns H 320 into 160.
    int32_t fov_num, fov_den;
    uint32_t h;
    int32_t z;
    int32_t want_sx, want_sy;
};

// Wanted positions are the screen centre (160, 120) plus the projected offset. In the last row H
// 320 becomes 160, so X is 400 x 0.5 x 3 / 4 = 150 and Y is 100 x 0.5 = 50: the display shape
// touches X alone, the field of view both axes.
const ProjectCase kProjectCases[] = {
    {"plain projection", 4, 3, 1, 1, 200, 400, 160 + 200, 120 + 50},
    {"16 by 9 squeezes X only", 16, 9, 1, 1, 200, 400, 160 + 150, 120 + 50},
    {"H equal to the depth", 4, 3, 1, 1, 320, 320, 160 + 400, 120 + 100},
    {"fov_scale 2 halves H 320", 4, 3, 1000, 2000, 320, 320, 160 + 200, 120 + 50},
    {"fov_scale 2 and 16 by 9", 16, 9, 1000, 2000, 320, 320, 160 + 150, 120 + 50},
};

class Project : public ProjectionTest, public ::testing::WithParamInterface<ProjectCase> {};

TEST_P(Project, ThroughRtps) {
    const ProjectCase& c = GetParam();
    gte_set_aspect(c.aspect_num, c.aspect_den);
    gte_set_fov_scale(c.fov_num, c.fov_den);
    cpu_state cpu = projection_cpu(c.h);
    rtps(cpu, 400, 100, c.z);
    EXPECT_EQ(sx2(cpu), c.want_sx);
    EXPECT_EQ(sy2(cpu), c.want_sy);
}

INSTANTIATE_TEST_SUITE_P(Cases, Project, ::testing::ValuesIn(kProjectCases),
                         [](const auto& info) { return case_name(info.param.what, info.index); });

struct FovCase {
    const char* what;
    int32_t num, den;
    uint32_t h;
    uint16_t want;
};

// H x num / den in whole numbers, held within 1..0xFFFF unless H is 0. 0x9000 doubled is 0x12000
// and stops at 0xFFFF; 0xFFFF halved is 32767.5 and is cut to 0x7FFF, while a signed reading of H
// would start from -1.
const FovCase kFovCases[] = {
    {"fov_scale 2 with H 320", 1000, 2000, 320, 160},
    {"fov_scale 8 with H 1 is clamped up to 1", 1000, 8000, 1, 1},
    {"fov_scale 0.5 with H 320", 1000, 500, 320, 640},
    {"a result above 0xFFFF is clamped", 1000, 500, 0x9000, 0xFFFF},
    {"H 0 stays 0", 1000, 2000, 0, 0},
    {"1 to 1 keeps H", 1, 1, 320, 320},
    {"a zero argument gives 1 to 1", 0, 2000, 320, 320},
    {"a negative argument gives 1 to 1", 1000, -1, 320, 320},
    {"H is read as 16 bits", 1000, 2000, 0xFFFF, 0x7FFF},
};

class EffectiveH : public ProjectionTest, public ::testing::WithParamInterface<FovCase> {};

TEST_P(EffectiveH, ScalesH) {
    const FovCase& c = GetParam();
    gte_set_fov_scale(c.num, c.den);
    const cpu_state cpu = projection_cpu(c.h);
    EXPECT_EQ(gte_effective_h(&cpu), c.want);
}

INSTANTIATE_TEST_SUITE_P(Ratios, EffectiveH, ::testing::ValuesIn(kFovCases),
                         [](const auto& info) { return case_name(info.param.what, info.index); });

int netplay_on() { return 1; }

// H is asked for twice inside one capture: both answers must be the unscaled 320, and the exact
// comparison fails if the message is missing or printed a second time.
TEST_F(ProjectionTest, NetplayKeepsHAndSaysSoOnce) {
    gte_services services{};
    services.netplay_active = netplay_on;
    gte_set_services(&services);
    gte_set_fov_scale(1000, 2000);
    const cpu_state cpu = projection_cpu(320);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(gte_effective_h(&cpu), 320);
    EXPECT_EQ(gte_effective_h(&cpu), 320);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "morvelant: fov_scale ignored while netplay is active\n");
}

struct RatioCase {
    double fov_scale;
    int32_t num, den;
};

// The ratio is 1000 over 1000 x fov_scale, so 1.25 gives 1000 / 1250. A scale of 1, zero or below
// gives 1 / 1, and 0.0001, whose denominator would be 0.1, gets 1 instead of 0.
TEST(FovRatio, HostFrameArguments) {
    const RatioCase cases[] = {{1.0, 1, 1},        {0.0, 1, 1},       {-2.0, 1, 1},      {2.0, 1000, 2000},
                               {1.25, 1000, 1250}, {8.0, 1000, 8000}, {0.0001, 1000, 1}, {0.5, 1000, 500}};
    for (const RatioCase& c : cases) {
        int32_t num = 0, den = 0;
        gte_fov_ratio_of(c.fov_scale, &num, &den);
        EXPECT_EQ(num, c.num) << c.fov_scale;
        EXPECT_EQ(den, c.den) << c.fov_scale;
    }
}

// With H far beyond 2 x SZ3 the divide saturates at 0x1FFFF, so the X product is
// exactly 0x1FFFF x IR1: for IR1 = 64 it is 0x7FFFC0 (SX 127), squeezed 0x5FFFD0 (SX 95).
constexpr uint32_t kSaturatingH = 0xFFFF;

struct GateCase {
    const char* what;
    bool gate_on;
    uint32_t nest;
    int32_t z;
    int32_t want_sx;
    uint32_t want_counted, want_unsqueezed;
};

// The gate spares a vertex only if it is on, a nested routine runs and the depth is at least 900.
// Counting depends on nesting alone, so the row with the gate off still counts its vertex.
const GateCase kGateCases[] = {
    {"not nested: squeezed whatever the depth", true, 0, 5000, 95, 0, 0},
    {"gate on, nested, at the threshold: not squeezed", true, 1, 900, 127, 1, 1},
    {"gate on, nested, below the threshold: squeezed", true, 1, 899, 95, 1, 0},
    {"gate off, nested, far: squeezed", false, 1, 5000, 95, 1, 0},
    {"gate on, nested twice, far: not squeezed", true, 2, 901, 127, 1, 1},
};

class DepthGate : public ProjectionTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(DepthGate, DecidesTheSqueeze) {
    const GateCase& c = GetParam();
    gte_set_aspect(16, 9);
    gte_set_aspect_depth_gate(c.gate_on);
    for (uint32_t i = 0; i < c.nest; ++i) gte_aspect_nest(1);
    // A zero screen offset makes SX the X product alone. Only one vertex is projected, so the
    // lowest and highest depth are both its z, or 0 when it is not counted.
    cpu_state cpu = projection_cpu(kSaturatingH, 0, 0);
    rtps(cpu, 64, 0, c.z);
    EXPECT_EQ(sx2(cpu), c.want_sx);
    int32_t lo = 0, hi = 0;
    uint32_t count = 0, unsqueezed = 0;
    gte_aspect_stats(&lo, &hi, &count, &unsqueezed);
    EXPECT_EQ(count, c.want_counted);
    EXPECT_EQ(unsqueezed, c.want_unsqueezed);
    EXPECT_EQ(lo, c.want_counted ? c.z : 0);
    EXPECT_EQ(hi, c.want_counted ? c.z : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DepthGate, ::testing::ValuesIn(kGateCases),
                         [](const auto& info) { return case_name(info.param.what, info.index); });

TEST_F(ProjectionTest, ANegativeXProductTruncatesTowardZero) {
    gte_set_aspect(16, 9);
    cpu_state cpu = projection_cpu(kSaturatingH);
    // The two roundings differ by 1/65536 pixel and both land in SX 158, so only the 16.16
    // position in the newest vertex's record can tell them apart.
    rtps(cpu, -1, 0, 900);
    // -0x1FFFF x 3 / 4 = -98303.25: -98303 towards zero (flooring would give -98304).
    EXPECT_EQ(screen_record(2).x, (160 << 16) - 98303);
}

TEST_F(ProjectionTest, The2dPredicateTurnsTheFactorOff) {
    gte_services services{};
    services.frame_is_2d = [] { return 1; };
    gte_set_services(&services);
    gte_set_aspect(16, 9);
    int32_t num = 0, den = 0;
    gte_get_aspect(&num, &den);
    EXPECT_EQ(num, 1);
    EXPECT_EQ(den, 1);
    cpu_state cpu = projection_cpu(200);
    // With the factor off, X is 160 + 400 x 0.5 = 360; the 16 by 9 set above would have given 310.
    rtps(cpu, 400, 100, 400);
    EXPECT_EQ(sx2(cpu), 360);
}

TEST_F(ProjectionTest, StatisticsGatherAndReset) {
    gte_set_aspect(16, 9);
    gte_set_aspect_depth_gate(1);
    gte_aspect_nest(1);
    cpu_state cpu = projection_cpu(kSaturatingH, 0, 0);
    // The lowest depth comes second, so it cannot simply be the first or last one seen. Depths
    // 1000 and 900 stay unsqueezed, 899 does not.
    for (int32_t z : {1000, 899, 900}) rtps(cpu, 64, 0, z);
    int32_t lo = 0, hi = 0;
    uint32_t count = 0, unsqueezed = 0;
    gte_aspect_stats(&lo, &hi, &count, &unsqueezed);
    EXPECT_EQ(lo, 899);
    EXPECT_EQ(hi, 1000);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(unsqueezed, 2u);
    // Reading also clears the statistics. The outputs still hold the first answers, so the zeros
    // must have been written by this second call.
    gte_aspect_stats(&lo, &hi, &count, &unsqueezed);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(unsqueezed, 0u);
}

// An argument of 1 enters a level and 0 leaves one. Leaving at depth 0 must keep it at 0: the
// depth is unsigned, and a wrapped value would look deeply nested.
TEST_F(ProjectionTest, NestCounterSaturatesAtZero) {
    gte_aspect_nest(0);
    EXPECT_EQ(gte_aspect_nest_depth(), 0u);
    gte_aspect_nest(1);
    gte_aspect_nest(1);
    gte_aspect_nest(0);
    EXPECT_EQ(gte_aspect_nest_depth(), 1u);
    gte_aspect_nest(0);
    gte_aspect_nest(0);
    EXPECT_EQ(gte_aspect_nest_depth(), 0u);
}

struct FarCase {
    const char* what;
    bool on;
    int32_t num, den;
    int32_t z;
    int32_t want_sx;  // from the X product 0x7FFFC0 (127.99 pixels)
    bool stretched;
};

// The stretch is num x 3 / (den x 4): 16 by 9 gives 48 / 36 = 4 / 3, taking just under 128 pixels
// to about 170.7. For 4 by 3 it is 12 / 12, so even depth 5000 changes nothing.
const FarCase kFarCases[] = {
    {"far stretch 16 by 9 at the threshold: 4 to 3", true, 16, 9, 900, 170, true},
    {"far stretch below the threshold: none", true, 16, 9, 899, 127, false},
    {"switched off: none", false, 16, 9, 5000, 127, false},
    {"a narrowing shape gives 1 to 1", true, 4, 3, 5000, 127, false},
    {"a zero height gives 1 to 1", true, 16, 0, 5000, 127, false},
};

class FarStretch : public ProjectionTest, public ::testing::WithParamInterface<FarCase> {};

TEST_P(FarStretch, WidensDistantVertices) {
    const FarCase& c = GetParam();
    gte_set_far_stretch(c.on, c.num, c.den);
    // Requested before the projection, since the view read back below is the one this RTPS
    // records.
    gte_capture_next_view();
    cpu_state cpu = projection_cpu(kSaturatingH, 0, 0);
    rtps(cpu, 64, 0, c.z);
    // 0x7FFFC0 x 48 / 36 = 0xAAAAA5: SX 170.
    EXPECT_EQ(sx2(cpu), c.want_sx);
    const precise_vertex& r = screen_record(2);
    // A stretched vertex loses its unscaled mark, yet the factor recorded for vertex and view
    // stays 1 to 1: the stretch is kept apart from the squeeze.
    EXPECT_EQ(r.unscaled, c.stretched ? 0 : 1);
    EXPECT_EQ(r.aspect_num, 1);
    EXPECT_EQ(r.aspect_den, 1);
    gte_view v{};
    ASSERT_EQ(gte_vertex_result(gte_current_view_key(), &v), 1);
    EXPECT_EQ(v.aspect_num, 1);
    EXPECT_EQ(v.aspect_den, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, FarStretch, ::testing::ValuesIn(kFarCases),
                         [](const auto& info) { return case_name(info.param.what, info.index); });

// While a listed function runs its vertices are not squeezed; no known function (0)
// matches nothing, not even a listed 0.
TEST_F(ProjectionTest, ExemptFunctionsAreNotSqueezed) {
    // The entries after the first two are 0. A count of 40 is cut to 32 and a negative count
    // empties the list, before the two entries under test are set.
    const uint32_t callers[40] = {0x80012345, 0x00000000};
    gte_set_aspect_exceptions(callers, 40);
    EXPECT_EQ(gte_aspect_exception_count(), 32u);
    gte_set_aspect_exceptions(callers, -1);
    EXPECT_EQ(gte_aspect_exception_count(), 0u);
    gte_set_aspect_exceptions(callers, 2);
    gte_set_aspect(16, 9);
    struct Case {
        uint32_t func;
        int16_t sx;
    };
    // Addresses match without their segment bits: 0x00012345 and 0xA0012345 both hit the listed
    // 0x80012345 and keep SX 360, while 0x80012344 is squeezed to 310.
    for (const Case c : {Case{0, 310}, Case{0x00012345, 360}, Case{0xA0012345, 360}, Case{0x80012344, 310}}) {
        current_func = c.func;
        cpu_state cpu = projection_cpu(200);
        rtps(cpu, 400, 100, 400);
        EXPECT_EQ(sx2(cpu), c.sx) << std::hex << c.func;
    }
    current_func = 0;
    gte_set_aspect_exceptions(nullptr, 0);
}

TEST_F(ProjectionTest, RtptAppliesTheFactorToEachVertexAndNotesTheProjection) {
    // Static so that the captureless lambdas, which convert to plain function pointers, can reach
    // them; cleared by hand because statics outlive one run of the test.
    static uint32_t noted;
    static int marks;
    noted = 0;
    marks = 0;
    gte_services services{};
    services.note_projected_vertices = [](uint32_t n) { noted += n; };
    services.coverage_mark = [](int32_t, int32_t) { ++marks; };
    gte_set_services(&services);
    gte_set_aspect(16, 9);
    gte_capture_next_view();
    cpu_state cpu = projection_cpu(200);
    set_vertex(cpu, 0, 400, 0, 400);
    set_vertex(cpu, 1, -400, 0, 400);
    set_vertex(cpu, 2, 0, 0, 400);
    gte_execute(&cpu, kRtpt);
    EXPECT_EQ(int16_t(gte_mfc2(&cpu, GTE_SXY0)), 160 + 150);
    EXPECT_EQ(int16_t(gte_mfc2(&cpu, GTE_SXY1)), 160 - 150);
    EXPECT_EQ(int16_t(gte_mfc2(&cpu, GTE_SXY2)), 160);
    EXPECT_EQ(noted, 3u);
    EXPECT_EQ(marks, 3);
    gte_view v{};
    ASSERT_EQ(gte_vertex_result(gte_current_view_key(), &v), 1);
    EXPECT_EQ(v.aspect_num, 3);
    EXPECT_EQ(v.aspect_den, 4);
    EXPECT_EQ(v.h, 200u);
}

}  // namespace
