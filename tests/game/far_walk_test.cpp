// The portal walk's steps on synthetic sector records, portals and lists in guest RAM: the
// reach test, the recorded screen bounds, the list's extension through portals and its
// reorder into walk order.
#include <gtest/gtest.h>

#include "far_scene.h"
#include "game/far/portal_walk.h"

namespace {

using far_scene::edge;
using far_scene::kEdges;
using far_scene::sector;
namespace fr = vantorque::far_rendering;
// Calls the portal walk's building blocks directly, without the hook. record_portal_bounds fills a
// WalkRecord depth by depth, so each test records depth 0 before a deeper portal that depends on
// it. extend_sector_list and reorder_sector_list work on an eight-byte-per-entry list in guest RAM
// and return its new end, while a SwapRecord counts what was appended. A sector's mark holds its
// list index, or 255 when it is not listed.
constexpr fr::YawVector kAhead{256, 0};  // looking down +z: x on screen is 160 + 160 x / z

// Identity for the x mapping the projection takes, so expected columns follow from the plain
// formula.
int32_t same(int32_t x) { return x; }
using far_scene::guest_memory;

// Writes width 200 and the id for each sector and returns the address past the last entry, the
// form in which the list functions take their end. The guest's own end pointer is not touched.
uint32_t list(std::initializer_list<uint32_t> ids) {
    uint32_t a = fr::kListStart;
    for (uint32_t id : ids) {
        fake::write32(a, 200);
        fake::write32(a + 4, id);
        a += 8;
    }
    return a;
}

// Tests with several cases call SetUp again in their loops, since a mark left by one case would
// make the sector look listed in the next.
struct Walk : ::testing::Test {
    void SetUp() override {
        fake::reset();
        for (uint32_t id = 0; id < 255; ++id) fake::write8(fr::kSectorMarks + id, 255);
    }
};

TEST_F(Walk, ReachCountsTheEndsAndTheFootBetweenThem) {
    struct Case {
        const char* what;
        fr::PortalEdge e;
        int32_t px, pz, r;
        bool within;
    };
    // d = 256 / length: l and k carry the edge's direction in 8.8.
    const Case cases[] = {
        {"near the first end", {100, 0, 100, 400}, 0, 0, 101, true},
        {"near the second end", {100, 0, 100, 400}, 100, 500, 101, true},
        {"foot between the ends", {100, 0, 100, 400}, 0, 200, 101, true},
        {"foot too far", {100, 0, 100, 400}, 0, 200, 90, false},
        {"foot beyond the ends", {100, 0, 100, 400}, 0, 900, 150, false},
        {"a level edge", {0, 300, 400, 300}, 200, 100, 201, true},
    };
    for (const Case& c : cases) {
        // |dx| + |dz| is the true length here because every edge is parallel to an axis. For 400
        // the reciprocal is 65536 / 400 = 163 in whole numbers.
        const int32_t len = std::abs(c.e.x0 - c.e.x1) + std::abs(c.e.z1 - c.e.z0);
        EXPECT_EQ(fr::within_reach(c.e, c.px, c.pz, c.r, 65536 / len), c.within) << c.what;
    }
}

TEST_F(Walk, APortalBeyondTheLastDepthIsVisibleWithoutChecks) {
    fr::WalkRecord w{};
    const fr::PortalEdge behind{100, -200, -100, -200};  // faces away, off screen
    // One accepted portal comes first, so a count still at 1 below proves that the deeper call
    // added nothing.
    ASSERT_TRUE(fr::record_portal_bounds(w, 0, 12, {-100, 200, 100, 200}, {}, kAhead, same));
    EXPECT_TRUE(fr::record_portal_bounds(w, 11, 13, behind, {}, kAhead, same));
    EXPECT_FALSE(w.set[13]) << "nothing recorded";
    EXPECT_EQ(w.count, 1);
}

TEST_F(Walk, APortalIsClippedToItsParentAndRecordedWithItsColumns) {
    fr::WalkRecord w{};
    ASSERT_TRUE(fr::record_portal_bounds(w, 0, 12, {-100, 200, 100, 200}, {}, kAhead, same));
    EXPECT_TRUE(w.recorded);
    EXPECT_EQ(w.left[12], 0) << "depth 0 spans the screen";
    EXPECT_EQ(w.right[12], 320);
    // At depth 1 the child's start lies left of the parent's: clipped to the parent's start.
    ASSERT_TRUE(fr::record_portal_bounds(w, 1, 13, {-300, 300, 50, 300}, {}, kAhead, same));
    EXPECT_EQ(w.edge[1], (fr::PortalEdge{-100, 200, 50, 300}));
    EXPECT_EQ(w.left[13], 80) << "160 - 160 * 100 / 200, no margin that deep";
    EXPECT_EQ(w.right[13], 188) << "162 + 160 * 50 / 300";
    EXPECT_EQ(w.state[1], 1);
    // A child wholly right of its parent is outside: its own children go unrecorded.
    EXPECT_FALSE(fr::record_portal_bounds(w, 1, 14, {200, 200, 300, 200}, {}, kAhead, same));
    EXPECT_EQ(w.state[1], 2);
    // The same edge passed at depth 0. It fails here because state[1] is 2, so a rejected depth
    // blocks the one below it.
    EXPECT_FALSE(fr::record_portal_bounds(w, 2, 15, {-100, 200, 100, 200}, {}, kAhead, same));
    EXPECT_FALSE(w.set[14]);
    EXPECT_FALSE(w.set[15]);
    const uint8_t order[] = {12, 13};
    EXPECT_EQ(std::vector<uint8_t>(w.order, w.order + w.count), std::vector<uint8_t>(std::begin(order), std::end(order)));
}

TEST_F(Walk, AClosedNeighbourEndsTheWalkAndItsExtrasNeedItOpen) {
    fr::WalkRecord w{};
    fr::Neighbour closed;
    closed.open = false;
    closed.extras[0] = 40;
    // The closed neighbour itself is still recorded. What it loses is its extras and, through
    // state 2, anything deeper.
    ASSERT_TRUE(fr::record_portal_bounds(w, 0, 12, {-100, 200, 100, 200}, closed, kAhead, same));
    EXPECT_TRUE(w.set[12]);
    EXPECT_FALSE(w.set[40]);
    EXPECT_EQ(w.state[0], 2);
    fr::Neighbour open;
    open.extras[0] = 41;
    open.extras[1] = 42;
    ASSERT_TRUE(fr::record_portal_bounds(w, 0, 12, {-100, 200, 100, 200}, open, kAhead, same));
    EXPECT_TRUE(w.set[41] && w.set[42]);
    EXPECT_TRUE(fr::record_portal_bounds(w, 0, 300, {-100, 200, 100, 200}, open, kAhead, same));
    EXPECT_TRUE(w.overflow) << "an id past 255";
}

TEST_F(Walk, TheBorderEndIsTheOneNearestTheUnwidenedEnd) {
    // p projects inside the screen, q to the left border: the answer projects to 0 and lies
    // between them, next to a point that does not.
    const fr::Point p{-150, 200}, q{-400, 200};
    const fr::Point r = fr::refine_portal_edge(p, q, kAhead, 160, 0, same);
    EXPECT_EQ(fr::project_portal_x(r, kAhead, 160, same), 0);
    EXPECT_EQ(fr::project_portal_x({r.x + 1, r.z}, kAhead, 160, same), 1);
    EXPECT_EQ(fr::refine_portal_edge(p, {-160, 200}, kAhead, 160, 0, same), p) << "q inside: p stays";
}

// A portal qualifies when its ends lie on both sides of the player along the view, here z = -50
// and 50, and it is at most 128 away. The 128 and 129 rows pin that limit as inclusive.
TEST_F(Walk, TheListGainsNeighboursAcrossTheViewWithinReach) {
    struct Case {
        const char* what;
        fr::PortalEdge e;
        bool appended;
    };
    const Case cases[] = {
        {"across the view, 100 away", {100, -50, 100, 50}, true},
        {"wholly ahead", {100, 10, 100, 50}, false},
        {"across, 129 away", {129, -50, 129, 50}, false},
        {"across, 128 away", {128, -50, 128, 50}, true},
    };
    for (const Case& c : cases) {
        SetUp();
        sector(10, kEdges);
        sector(11);
        edge(kEdges, c.e, 11, true);
        const uint32_t end = list({10});
        fr::SwapRecord swap;
        const uint32_t grown = fr::extend_sector_list(guest_memory(), swap, fr::kListStart, end, 8, 0, 0, kAhead, 10, {});
        EXPECT_EQ(grown, c.appended ? end + 8 : end) << c.what;
        if (!c.appended) continue;
        EXPECT_EQ(fake::read32(end), 320u) << c.what;
        EXPECT_EQ(fake::read8(end + 4), 11u);
        EXPECT_EQ(fake::read8(fr::kSectorMarks + 11), 1u) << "its list index";
        EXPECT_EQ(swap.count, 1);
    }
}

// The list holds at most 255 entries: 254 leave room for sector 11, 255 do not. Sector 11 is
// offered both through the portal and as an extra, so neither route may pass the limit.
TEST_F(Walk, AFullListGetsNothingAppended) {
    sector(10, kEdges);
    sector(11);
    edge(kEdges, {100, -50, 100, 50}, 11, true);
    const uint8_t extra[] = {11};
    for (size_t n : {254u, 255u}) {
        std::vector<uint32_t> ids(n, 10);
        uint32_t end = fr::kListStart;
        for (uint32_t id : ids) fake::write32(end + 4, id), end += 8;
        fr::SwapRecord swap;
        const uint32_t grown =
            fr::extend_sector_list(guest_memory(), swap, fr::kListStart, end, 8, 0, 0, kAhead, 10, {extra, 1});
        EXPECT_EQ(grown, n == 255 ? end : end + 8) << n << " entries";
        // The first round marked 11 as listed. Without this reset the second round could refuse it
        // for its mark and not for the full list.
        fake::write8(fr::kSectorMarks + 11, 255);
    }
}

TEST_F(Walk, TheNearerOfTwoOpposedEdgesNamesTheNeighbourInReach) {
    struct Case {
        const char* what;
        int32_t px;
        int expected;
    };
    // A closed sector between two parallel edges 200 apart, leading to 20 and 21.
    const Case cases[] = {
        {"nearer the first", 40, 20}, {"nearer the second", 160, 21}, {"halfway", 100, 255}, {"too far from both", -200, 255}};
    const uint32_t record = sector(10, kEdges);
    edge(kEdges, {0, -50, 0, 50}, 20, false);
    // The second edge runs from z = 50 to -50, against the first, which is what makes the pair
    // opposed. At px = 40 the distances are 40 and 160, so 20 wins; at 100 they tie and the answer
    // is 255.
    edge(kEdges + 16, {200, 50, 200, -50}, 21, true);
    for (const Case& c : cases) EXPECT_EQ(fr::portal_neighbour_in_reach(guest_memory(), record, c.px, 0), c.expected) << c.what;
    edge(kEdges + 16, {200, -50, 200, 50}, 21, true);
    EXPECT_EQ(fr::portal_neighbour_in_reach(guest_memory(), record, 40, 0), 255) << "both pointing one way";
}

TEST_F(Walk, TheReorderFollowsTheWalkAndDropsSectorsOutsideIt) {
    fr::WalkRecord w{};
    w.recorded = true;
    for (uint8_t id : {7, 3, 5}) w.set.set(id), w.order[w.count++] = id;
    // The walk's 7, 3, 5 come first. The 255 entry stays although the walk never recorded it, and
    // so does the second 3, both behind the ordered ones, so six entries become five.
    const uint32_t end = list({3, 9, 5, 255, 7, 3});
    const uint32_t ordered = fr::reorder_sector_list(guest_memory(), w, fr::kListStart, end);
    ASSERT_EQ(ordered, fr::kListStart + 8 * 5) << "9 is dropped";
    std::vector<uint32_t> ids;
    for (uint32_t a = fr::kListStart; a < ordered; a += 8) ids.push_back(fake::read8(a + 4));
    EXPECT_EQ(ids, (std::vector<uint32_t>{7, 3, 5, 255, 3}));
    w.overflow = true;
    EXPECT_EQ(fr::reorder_sector_list(guest_memory(), w, fr::kListStart, end), end) << "an overflowed walk orders nothing";
}

}  // namespace
