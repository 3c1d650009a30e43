// The NCLIP winding memo with precise positions handed in through the CPU-mode shadow's
// seam: mismatches and their PC slots, triangles clamped at the screen edge, degenerate
// fronts, the generation and the tables' overflow.
#include <cmath>
#include <vector>

#include "projection_fixture.h"

namespace {

using namespace projection_test;

struct Vertex {
    int16_t sx, sy;
    double px, py;  // precise, in pixels
    uint16_t sz;
};

// What the service callbacks answer from: words holds the packed SXY words given to the GTE, x and
// y the precise positions in 16.16.
struct Seam {
    bool filled = true;
    bool widescreen = true;
    bool shadow_run = false;
    uint32_t words[3] = {};
    int32_t x[3] = {}, y[3] = {};
};
// Global because the services are plain function pointers and cannot carry an object; SetUp
// restores the defaults before each test.
Seam seam;

// Returns 0 and leaves the outputs alone when the seam is not filled, the index is past the three
// vertices, or a required value differs from the word stored for that index.
int sxy_position(uint32_t index, uint32_t value, int require_value, int32_t* x, int32_t* y) {
    if (!seam.filled || index > 2 || (require_value && value != seam.words[index])) return 0;
    *x = seam.x[index];
    *y = seam.y[index];
    return 1;
}

// Rounds to the nearest 1/65536 pixel: 10.5 becomes 688128.
int32_t fixed(double pixels) { return int32_t(std::lround(pixels * 65536.0)); }

class Winding : public ProjectionTest {
protected:
    void SetUp() override {
        // The base SetUp comes first because its reset clears the services, which would undo the
        // installation below.
        ProjectionTest::SetUp();
        seam = Seam{};
        gte_services services{};
        services.widescreen_active = [] { return int(seam.widescreen); };
        services.overlay_in_shadow = [] { return int(seam.shadow_run); };
        services.sxy_position = sxy_position;
        gte_set_services(&services);
    }

    // Loads the three vertices (precise positions into the seam) and runs NCLIP with
    // `pc` as the last store PC; returns MAC0.
    int32_t nclip(const Vertex (&v)[3], uint32_t pc = 0x80012340, uint32_t h = 200) {
        gte_ctc2(&cpu, GTE_H, h);
        for (uint32_t i = 0; i < 3; ++i) {
            // The seam's word and the register must hold the same value, or a lookup that requires
            // the value finds no precise position.
            seam.words[i] = pair(v[i].sx, v[i].sy);
            seam.x[i] = fixed(v[i].px);
            seam.y[i] = fixed(v[i].py);
            gte_mtc2(&cpu, GTE_SXY0 + i, seam.words[i]);
            gte_mtc2(&cpu, GTE_SZ1 + i, v[i].sz);
        }
        // Set before NCLIP runs, which files its result under this PC. Reading MAC0 afterwards
        // leaves the degenerate memo intact, unlike a register write.
        last_store_pc = pc;
        gte_execute(&cpu, kNclip);
        return int32_t(gte_mfc2(&cpu, GTE_MAC0));
    }

    std::vector<gte_winding_pc_slot> table(int which) {
        std::vector<gte_winding_pc_slot> slots(GTE_WINDING_PC_SLOTS);
        slots.resize(gte_winding_pc_table(which, slots.data(), slots.size()));
        return slots;
    }

    gte_winding_counters counters() {
        gte_winding_counters c{};
        gte_winding_stats(&c);
        return c;
    }

    cpu_state cpu = fresh_cpu();
};

// Integer winding +100, precise winding the other way round.
constexpr Vertex kCrossed[3] = {{0, 0, 0, 0, 200}, {10, 0, 0, 10, 200}, {0, 10, 10, 0, 200}};

TEST_F(Winding, PreciseSignAgainstMac0IsAMismatchInItsPcSlot) {
    // The integer winding is 10 x 10 - 0 x 0 = 100. The precise positions swap V1 and V2, giving 0
    // x 0 - 10 x 10 = -100, so the signs disagree.
    ASSERT_EQ(nclip(kCrossed), 100);
    const gte_winding_counters c = counters();
    EXPECT_EQ(c.evaluated, 1u);
    EXPECT_EQ(c.mismatches, 1u);
    EXPECT_EQ(c.without, 0u);
    const auto at_nclip = table(GTE_WINDING_AT_NCLIP);
    ASSERT_EQ(at_nclip.size(), 1u);
    EXPECT_EQ(at_nclip[0].pc, 0x80012340u);
    EXPECT_EQ(at_nclip[0].total, 1u);
    EXPECT_EQ(at_nclip[0].count_a, 1u);
    EXPECT_EQ(at_nclip[0].count_b, 0u);

    // The game's test of NCLIP's result takes the precise sign while the memo holds.
    EXPECT_EQ(gte_nclip_sign(100, 0x80020000), -1);
    // The memo answers only for the MAC0 it was made with; 99 falls back to its own integer sign.
    EXPECT_EQ(gte_nclip_sign(99, 0x80020000), 1);
    gte_set_winding_override(0);
    EXPECT_EQ(gte_nclip_sign(100, 0x80020000), 1);
    const auto at_query = table(GTE_WINDING_AT_QUERY);
    ASSERT_EQ(at_query.size(), 1u);
    EXPECT_EQ(at_query[0].total, 3u);
    EXPECT_EQ(at_query[0].count_a, 1u);  // the precise answer
    EXPECT_EQ(at_query[0].count_b, 2u);  // another MAC0, the override off
}

TEST_F(Winding, NoPrecisePositionsNoMemo) {
    // An NCLIP that finds no precise positions is counted under without, and later queries return
    // the plain sign of the MAC0 they are given, 0 included.
    seam.filled = false;
    nclip(kCrossed);
    EXPECT_EQ(counters().without, 1u);
    EXPECT_EQ(gte_nclip_sign(100, 0x80020000), 1);
    EXPECT_EQ(gte_nclip_sign(0, 0x80020000), 0);

    // Without widescreen nothing is counted at all.
    seam.filled = true;
    seam.widescreen = false;
    nclip(kCrossed);
    EXPECT_EQ(counters().evaluated, 0u);
    EXPECT_EQ(counters().without, 1u);
    EXPECT_TRUE(table(GTE_WINDING_AT_NCLIP).empty());
}

struct ClampCase {
    const char* what;
    Vertex v[3];
    bool clamped;
    int8_t sign;
};

// V0 clamped to SX 1023 from a precise X of 1500: integer MAC0 -50, precise winding +.
constexpr Vertex kRightEdge[3] = {{1023, 0, 1500, 0, 200}, {1000, 100, 1000, 100, 200}, {1012, 50, 1012, 50, 200}};

// With h 200 the depth limit is 100, so SZ 99 rules the memo out. On the left edge the integer
// winding is 24 x 50 - 11 x 100 = 100, but the precise X of -1500 makes it 500 x 50 - 487 x 100 =
// -23700. A precise X of 1023.5 still lies in pixel 1023, so nothing was cut off.
const ClampCase kClampCases[] = {
    {"clamped at the right edge", {kRightEdge[0], kRightEdge[1], kRightEdge[2]}, true, 1},
    {"clamped at the left edge",
     {{-1024, 0, -1500, 0, 200}, {-1000, 100, -1000, 100, 200}, {-1013, 50, -1013, 50, 200}},
     true,
     -1},
    {"precise X within the edge pixel is not clamped",
     {{1023, 0, 1023.5, 0, 200}, kRightEdge[1], kRightEdge[2]},
     false,
     1},
    {"a far vertex (SZ below h / 2)", {{1023, 0, 1500, 0, 99}, kRightEdge[1], kRightEdge[2]}, false, 1},
    {"a zero depth", {kRightEdge[0], {1000, 100, 1000, 100, 0}, kRightEdge[2]}, false, 1},
    {"a precise Y off its integer", {{1023, 0, 1500, 1, 200}, kRightEdge[1], kRightEdge[2]}, false, 1},
    {"another vertex not exact", {kRightEdge[0], {1000, 100, 999, 100, 200}, kRightEdge[2]}, false, 1},
};

class ClampedWinding : public Winding, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(ClampedWinding, AnswersThePreciseSign) {
    const ClampCase& c = GetParam();
    const int32_t mac0 = nclip(c.v);
    int8_t sign = 0;
    ASSERT_EQ(gte_clamped_winding(mac0, &sign), c.clamped ? 1 : 0);
    if (c.clamped) {
        EXPECT_EQ(sign, c.sign);
        EXPECT_NE(mac0 > 0 ? 1 : -1, c.sign) << "the integer winding points the other way";
    }
    EXPECT_EQ(gte_clamped_winding(mac0 + 1, &sign), 0);
    // Holds for the refused rows too: each triangle has a vertex at SX 1023 or -1024, and that
    // alone is counted here, not whether a memo was made.
    EXPECT_EQ(table(GTE_WINDING_AT_NCLIP).at(0).count_b, 1u) << "a vertex on the screen edge";
}

INSTANTIATE_TEST_SUITE_P(Triangles, ClampedWinding, ::testing::ValuesIn(kClampCases),
                         [](const auto& info) { return case_name(info.param.what, info.index); });

TEST_F(Winding, ClampedMemoMovesToPreviousAndDiesWithTheGeneration) {
    const int32_t mac0 = nclip(kRightEdge);
    ASSERT_EQ(mac0, -50);
    int8_t sign = 0;
    EXPECT_EQ(gte_previous_clamped_winding(mac0, &sign), 0);
    // The next NCLIP pushes the clamped result from current to previous, where its MAC0 of -50
    // still finds it.
    nclip(kCrossed);
    EXPECT_EQ(gte_clamped_winding(mac0, &sign), 0);
    EXPECT_EQ(gte_previous_clamped_winding(mac0, &sign), 1);
    EXPECT_EQ(sign, 1);

    nclip(kRightEdge);
    const uint32_t generation = gte_vertex_generation();
    gte_vertex_generation_advance();
    EXPECT_EQ(gte_vertex_generation(), generation + 1);
    EXPECT_EQ(gte_clamped_winding(mac0, &sign), 0);
    EXPECT_EQ(gte_previous_clamped_winding(mac0, &sign), 0);
}

// Three points on one line (MAC0 0) whose precise middle point lies beside it.
constexpr Vertex kDegenerate[3] = {{0, 0, 0, 0, 200}, {10, 10, 10.5, 10, 200}, {20, 20, 20, 20, 200}};

struct FrontCase {
    const char* what;
    // These flags are applied after NCLIP and describe the moment of the query; NCLIP itself runs
    // with the seam's defaults.
    bool widescreen, override_on, shadow_run;
    int32_t mac0;
    bool want;
};

const FrontCase kFrontCases[] = {
    {"MAC0 0 with widescreen and the override on", true, true, false, 0, true},
    {"widescreen gone at the query", false, true, false, 0, false},
    {"the override off", true, false, false, 0, false},
    {"another MAC0", true, true, false, 1, false},
    {"an overlay shadow run", true, true, true, 0, false},
};

class DegenerateFront : public Winding, public ::testing::WithParamInterface<FrontCase> {};

TEST_P(DegenerateFront, OnlyWhenEverythingHolds) {
    const FrontCase& c = GetParam();
    // The precise winding is 10.5 x 20 - 20 x 10 = +10, facing front, although the integer one is
    // 0.
    ASSERT_EQ(nclip(kDegenerate), 0);
    seam.widescreen = c.widescreen;
    seam.shadow_run = c.shadow_run;
    gte_set_winding_override(c.override_on);
    EXPECT_EQ(gte_degenerate_front(c.mac0, 0x80030000), c.want ? 1 : 0);
    const auto at_query = table(GTE_WINDING_AT_QUERY);
    ASSERT_EQ(at_query.size(), 1u);
    EXPECT_EQ(at_query[0].count_a, c.want ? 1u : 0u);
    EXPECT_EQ(at_query[0].count_b, c.want ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Queries, DegenerateFront, ::testing::ValuesIn(kFrontCases),
                         [](const auto& info) { return case_name(info.param.what, info.index); });

TEST_F(Winding, DegenerateNeedsASoundTriangleAndLastsUntilTheNextGteAccess) {
    struct Case {
        const char* what;
        Vertex v[3];
    };
    // Every row keeps MAC0 at 0 and breaks a condition. Moving V1 to (10, 10.5) gives 10 x 20 - 20
    // x 10.5 = -10, a back face; SZ 100 is refused because h must be below 2 x SZ, and 200 is not
    // below 200.
    const Case not_degenerate[] = {
        {"precise winding facing back", {kDegenerate[0], {10, 10, 10, 10.5, 200}, kDegenerate[2]}},
        {"a vertex outside -1023..1022", {kDegenerate[0], kDegenerate[1], {1023, 1023, 1023, 1023, 200}}},
        {"a far vertex", {kDegenerate[0], kDegenerate[1], {20, 20, 20, 20, 99}}},
        {"h not below 2 SZ", {kDegenerate[0], kDegenerate[1], {20, 20, 20, 20, 100}}},
    };
    for (const Case& c : not_degenerate) {
        ASSERT_EQ(nclip(c.v), 0) << c.what;
        EXPECT_EQ(gte_degenerate_front(0, 0x80030000), 0) << c.what;
    }

    // NCLIP runs again before each access because the previous one has already dropped the memo.
    // IR1 and TRX play no part in the winding, yet writing them ends it.
    nclip(kDegenerate);
    gte_mtc2(&cpu, GTE_IR1, 5);
    EXPECT_EQ(gte_degenerate_front(0, 0x80030000), 0) << "a register write";
    nclip(kDegenerate);
    gte_ctc2(&cpu, GTE_TRX, 5);
    EXPECT_EQ(gte_degenerate_front(0, 0x80030000), 0) << "a control register write";
    nclip(kDegenerate);
    gte_execute(&cpu, 0x28);  // SQR
    EXPECT_EQ(gte_degenerate_front(0, 0x80030000), 0) << "another command";
    // The counterpart with nothing in between: it shows that the refusals above come from the
    // accesses.
    nclip(kDegenerate);
    EXPECT_EQ(gte_degenerate_front(0, 0x80030000), 1);
}

TEST_F(Winding, PcTableOverflowsOnceAt257Pcs) {
    // These are 257 different PCs for 256 slots: the last finds no room and adds one to the
    // overflow count, while the table stays at 256.
    for (uint32_t i = 0; i < 257; ++i) nclip(kCrossed, 0x80010000 + 4 * i);
    EXPECT_EQ(counters().overflow[GTE_WINDING_AT_NCLIP], 1u);
    EXPECT_EQ(table(GTE_WINDING_AT_NCLIP).size(), 256u);
    nclip(kCrossed, 0x80010000);
    EXPECT_EQ(counters().overflow[GTE_WINDING_AT_NCLIP], 1u) << "a listed PC still finds its slot";

    gte_winding_tables_reset();
    EXPECT_EQ(counters().overflow[GTE_WINDING_AT_NCLIP], 0u);
    EXPECT_TRUE(table(GTE_WINDING_AT_NCLIP).empty());
}

TEST_F(Winding, PcZeroIsKeptAsOne) {
    // A store PC of 0 is filed under 1, so this NCLIP still gets a slot of its own.
    nclip(kCrossed, 0);
    const auto at_nclip = table(GTE_WINDING_AT_NCLIP);
    ASSERT_EQ(at_nclip.size(), 1u);
    EXPECT_EQ(at_nclip[0].pc, 1u);
}

}  // namespace
