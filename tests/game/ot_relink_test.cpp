// The ordering-table walks on a table in guest RAM with polygons the precise-geometry
// shadow places: the look-behind a wall causes, the forward move with the quads carried
// along, its limits, and the depth-use site's re-link against the packet's real bounds.
#include <gtest/gtest.h>

#include "game/sprites/sprites_internal.h"
#include "ot_fixture.h"

namespace {

namespace sp = vantorque::sprites;
// kStoreWord encodes sh s7, -0x6160(at), which is why store() loads r1 with kTable + 0x6160: the
// offset brings the address back to the first halfword of the table.
constexpr uint32_t kTable = 0x80090000u, kStore = 0x8003D1B4u, kStoreWord = 0xA4379EA0u, kKind3 = 0x8003D078u,
                   kDepthUse = 0x8003D488u;

// 32 pixels square at the screen centre, 100 deep (800 in the walls' depths).
sp::SpriteProjection centred_sprite() {
    // Position and extent are 16.16 fixed point. Half of 32 on each side of (160, 120) gives the
    // rectangle (144, 104) to (176, 136), and the quads in the tests are placed against those
    // edges.
    sp::SpriteProjection p{};
    p.z = 100;
    p.x = 160 << 16;
    p.y = 120 << 16;
    p.width = p.height = 32 << 16;
    p.position_valid = p.extent_valid = 1;
    return p;
}

// A wall across the sprite's upper half, facing the camera at depth w.
uint32_t wall(uint32_t n, double w) {
    return ot::precise_quad(n, {ot::view(-300, -200, w), ot::view(300, -200, w), ot::view(-300, 5, w), ot::view(300, 5, w)});
}

// A floor 50 below the camera's eye line: the sprite's lower half sinks into it.
uint32_t floor_under(uint32_t n) {
    // The height stays at 50 while the depth runs from 1500 to 300, so the floor passes through
    // the sprite's 800 and lies neither wholly in front of it nor wholly behind.
    return ot::precise_quad(n, {ot::view(-500, 50, 1500), ot::view(500, 50, 1500), ot::view(-500, 50, 300),
                         ot::view(500, 50, 300)});
}

// Tests that loop over cases call SetUp() by hand for each one, so it has to bring back guest RAM,
// the captures and moved links, the shadow and the table. Anything left out would leak from one
// case into the next.
struct OtRelink : ::testing::Test {
    void SetUp() override {
        fake::reset();
        sp::reset_reorder();
        pgxp_mem_enable(0);  // switching clears the shadow
        pgxp_mem_enable(1);
        ot::clear_table();
    }
    void TearDown() override {
        pgxp_mem_enable(0);
        sp::reset_reorder();
    }
    // The game's depth store for object 0 after the fourth site captured the sprite.
    static int32_t store(int32_t depth, const sp::SpriteProjection& p = centred_sprite()) {
        // The capture has to be in place before the hook runs, under the pc of a site whose
        // capture the object's slot accepts.
        sp::reorder_state().capture = p;
        sp::reorder_state().capture_pc = kKind3;
        // The depth goes into memory first because the hook corrects a store that has already
        // happened; the result is read back from the same halfword.
        fake::write16(kTable, uint32_t(depth));
        cpu_state c = fake::context();
        c.r[3] = 0;
        c.r[1] = kTable + 0x6160u;
        vantorque_ot_reorder_hook(&c, kStore, kStoreWord, 1);
        return int16_t(fake::read16(kTable));
    }
    static std::vector<uint8_t> snapshot() { return fake::ram(); }
};

// An entry spans eight depths, so 100 is entry 12 with remainder 4. Behind a wall in entry 14 the
// remainder is kept: 14 * 8 + 4 = 116. Where no wall takes the sprite, the depth is compressed
// instead, 8 + (100 - 8) / 2 = 54, which is entry 6.
TEST_F(OtRelink, AWallJustBehindTakesTheSprite) {
    struct Case {
        const char* name;
        int32_t stored;
        uint32_t wall_entry;
        double wall_depth;
        int32_t written;
    } cases[] = {
        {"a wall nearer than the sprite, two entries behind", 100, 14, 600, 14 * 8 + 4},
        {"the wall four entries behind", 100, 16, 600, 16 * 8 + 4},
        {"five entries behind is too far", 100, 17, 600, 54},
        {"a wall behind the sprite does not hide it", 100, 14, 1200, 54},
        {"the last entry that looks behind", 508 * 8 + 3, 509, 600, 509 * 8 + 3},
        {"entry 509 does not look behind", 509 * 8 + 3, 510, 600, 509 * 8 + 3 - 64},
    };
    // The last two cases pin the end of the look-behind. 508 * 8 + 3 still goes behind the wall in
    // entry 509, while 509 * 8 + 3 ignores the wall in 510 and comes forward by 64, as stored
    // depths from 136 up do.
    for (const Case& k : cases) {
        SetUp();
        wall(k.wall_entry, k.wall_depth);
        EXPECT_EQ(store(k.stored), k.written) << k.name;
    }
}

TEST_F(OtRelink, TheMoveCarriesTheOverlappingQuads) {
    // The move from entry 12 to entry 6 passes all three quads. The one that shares no more than
    // the corner (176, 136) counts as overlapping, so the rectangle's edges are inclusive.
    const uint32_t far_quad = ot::flat_quad(10, 150, 110, 170, 130);
    const uint32_t aside = ot::flat_quad(9, 0, 0, 20, 20);
    const uint32_t near_quad = ot::flat_quad(8, 176, 136, 200, 140);  // touches the corner
    EXPECT_EQ(store(100), 54);
    // Higher entries are drawn first, so the quad from entry 10 must still precede the one from
    // entry 8 once both hang in entry 6.
    EXPECT_EQ(ot::chain(6), (std::vector<uint32_t>{far_quad, near_quad})) << "in their drawing order";
    EXPECT_TRUE(ot::chain(10).empty());
    EXPECT_TRUE(ot::chain(8).empty());
    EXPECT_EQ(ot::chain(9), std::vector<uint32_t>{aside});
    ASSERT_EQ(sp::moved_links().size(), 2u);
    // A moved link records the address of the word that pointed at the packet, here the table
    // entry itself, and the index of the entry it came from.
    EXPECT_EQ(sp::moved_links()[0].link_address, ot::entry(10));
    EXPECT_EQ(sp::moved_links()[1].index, 8);
    // The top byte of a packet's first word is its length and the low 24 bits are its link, so a
    // re-link may replace the low bits only.
    EXPECT_EQ(fake::read32(far_quad) >> 24, 9u) << "packets keep their counts";
}

TEST_F(OtRelink, AWallInFrontStopsTheSpriteAtItsEntry) {
    // The wall in entry 9 is 600 deep against the sprite's 800, so the sprite may not pass it and
    // ends at 9 * 8 + 4 = 76. This quad in entry 10 is still on the way there and moves along.
    const uint32_t carried = ot::flat_quad(10, 150, 110, 170, 130);
    const uint32_t w = ot::precise_quad(9, {ot::view(-300, 10, 600), ot::view(300, 10, 600), ot::view(-300, 200, 600),
                                            ot::view(300, 200, 600)});  // over the lower half only
    const uint32_t behind_wall = ot::flat_quad(9, 150, 110, 170, 130);  // drawn before the wall
    EXPECT_EQ(store(100), 9 * 8 + 4);
    EXPECT_EQ(ot::chain(9), (std::vector<uint32_t>{carried, behind_wall, w})) << "the entry's own quad stays";
    // The quad that already sat in entry 9 was not moved, so it is not recorded.
    ASSERT_EQ(sp::moved_links().size(), 1u);
    EXPECT_EQ(sp::moved_links()[0].packet, carried);
}

// A move that cannot be completed is dropped as a whole: the depth stays 100, no link in RAM
// differs and no moved link is kept. The 64 and 65 quads are spread over entries 7 to 10, all on
// the way to entry 6.
TEST_F(OtRelink, WhatStopsTheMoveLeavesTheList) {
    struct Case {
        const char* name;
        void (*build)();
        int32_t written;
    } cases[] = {
        {"a floor under the sprite", [] { floor_under(9); }, 100},
        {"64 overlapping quads move", [] { for (int i = 0; i < 64; ++i) ot::flat_quad(7 + i % 4, 150, 110, 170, 130); }, 54},
        {"a 65th gives up", [] { for (int i = 0; i < 65; ++i) ot::flat_quad(7 + i % 4, 150, 110, 170, 130); }, 100},
        {"a packet that links to itself", [] { fake::write32(ot::flat_quad(9, 0, 0, 1, 1), 0x09000000u | 0x120000u); }, 100},
        {"a list cut short", [] { fake::write32(ot::entry(9), 0x00FFFFFFu); }, 100},
    };
    for (const Case& k : cases) {
        SetUp();
        // The self-linking case writes 0x120000 as the link, which works only while the fixture
        // puts the first packet of a fresh table at 0x80120000.
        k.build();
        // store() writes this same halfword, so it is set before the snapshot; the comparison then
        // shows only what the hook changed.
        fake::write16(kTable, 100);
        const auto before = snapshot();
        const int32_t written = store(100);
        EXPECT_EQ(written, k.written) << k.name;
        if (written == 100) {
            EXPECT_TRUE(snapshot() == before) << k.name << ": the list as it was";
            EXPECT_TRUE(sp::moved_links().empty()) << k.name;
        }
    }
}

TEST_F(OtRelink, ASpriteWithoutAPlaceOnlyCompresses) {
    sp::SpriteProjection p = centred_sprite();
    // Without an extent there is no rectangle to hold against the polygons, so neither the wall
    // behind nor the quad ahead is considered. 54 would be another entry than 100, so 100 stays; 9
    // may become 8 because both are in entry 1.
    p.extent_valid = 0;
    wall(14, 600);
    ot::flat_quad(10, 150, 110, 170, 130);
    fake::write16(kTable, 100);
    const auto before = snapshot();
    EXPECT_EQ(store(100, p), 100) << "no walk crosses entries";
    EXPECT_EQ(store(9, p), 8);
    // The second store left 8 here, so the halfword is put back before RAM is compared.
    fake::write16(kTable, 100);
    EXPECT_TRUE(snapshot() == before);
}

struct DepthUse : OtRelink {
    // The depth-use site with the packet the game built; s7 as the game left it.
    static uint32_t use(uint32_t packet, uint32_t s7) {
        // r16 holds the packet's address and r23 is s7. The hook may replace s7, so the returned
        // value is the depth the game goes on with.
        cpu_state c = fake::context();
        c.r[16] = packet;
        c.r[23] = s7;
        vantorque_sprite_packet_hook(&c, kDepthUse, packet, 1);
        return c.r[23];
    }
    // The sprite's packet as the game builds it, not yet in the table.
    static uint32_t sprite_packet(int left, int top, int right, int bottom) {
        // A header counting nine words, the textured quad command 0x2C, then four pairs of corner
        // and texture word: top left, top right, bottom left, bottom right. The link in the header
        // is 0, so the packet is in no list yet.
        const uint32_t p = 0x80130000u;
        const uint32_t words[] = {9u << 24, 0x2C808080u, ot::xy(left, top), 0, ot::xy(right, top), 0,
                                  ot::xy(left, bottom), 0, ot::xy(right, bottom), 0};
        for (uint32_t i = 0; i < 10; ++i) fake::write32(p + 4 * i, words[i]);
        return p;
    }
};

TEST_F(DepthUse, TheMovedQuadsStillFollowTheSprite) {
    const uint32_t moved = ot::flat_quad(10, 150, 110, 170, 130);
    // This quad ends at x 130, short of the projection's left edge at 144 but past the packet's at
    // 120. The store therefore leaves it in entry 9, and the depth-use site brings it along.
    const uint32_t wide = ot::flat_quad(9, 110, 110, 130, 120);  // only the packet's real bounds reach it
    ASSERT_EQ(store(100), 54);
    const uint32_t sprite = sprite_packet(120, 104, 176, 136);
    EXPECT_EQ(use(sprite, 100), 54u) << "the game gets the new depth";
    EXPECT_EQ(ot::chain(6), (std::vector<uint32_t>{moved, wide}));
    // The game puts its packet at the head of the entry: the quads draw over it.
    fake::write32(sprite, (9u << 24) | ot::link_of(ot::entry(6)));
    // The packet has taken over the old head as its link by now. Pointing the entry at it first
    // would lose the quads behind it.
    fake::write32(ot::entry(6), sprite & 0xFFFFFFu);
    EXPECT_EQ(ot::chain(6), (std::vector<uint32_t>{sprite, moved, wide}));
}

// Only a depth in a nearer entry needs quads carried: 116 is entry 14, behind the stored 100, and
// 99 is still entry 12. When the re-link to 54 fails, s7 keeps 100, and an s7 that differs from
// the captured stored depth is left alone.
TEST_F(DepthUse, TheNewDepthNeedsItsRelinkOrNone) {
    struct Case {
        const char* name;
        void (*build)();
        int32_t stored, remapped;
        uint32_t s7, want;
    } cases[] = {
        {"pushed behind a wall: no re-link", [] {}, 100, 116, 100, 116},
        {"in the same entry", [] {}, 100, 99, 100, 99},
        {"a wall on the way fails the re-link", [] { wall(9, 600); ot::flat_quad(8, 110, 110, 130, 120); }, 100, 54, 100, 100},
        {"s7 is not the stored depth", [] {}, 100, 54, 101, 101},
        {"nothing to carry", [] {}, 100, 54, 100, 54},
    };
    for (const Case& k : cases) {
        SetUp();
        k.build();
        // The depths are filled in by hand as the store would leave them, so this site is tested
        // without an earlier move.
        sp::SpriteProjection p = centred_sprite();
        p.stored_depth = k.stored;
        p.remapped_depth = k.remapped;
        sp::reorder_state().capture = p;
        sp::reorder_state().capture_pc = kKind3;
        EXPECT_EQ(use(sprite_packet(120, 104, 176, 136), k.s7), k.want) << k.name;
        // Starting from 1 shows that the 0 was really written. The capture is used up even when
        // the new depth is refused, so it cannot be applied to a later packet.
        uint32_t pc = 1;
        sp::current_capture(&pc);
        EXPECT_EQ(pc, 0u) << k.name << ": consumed";
    }
}

// The answer 0 means the polygon does not matter to the sprite, 1 and 2 that it covers the lower
// or upper half from in front, and 3 that it cuts through the sprite's depth.
TEST_F(OtRelink, WhatAPolygonDoesToTheSprite) {
    struct Case {
        const char* name;
        uint32_t (*build)();
        int answer;
    } cases[] = {
        {"a wall over the upper half", [] { return wall(20, 600); }, 2},
        {"a wall over the lower half", [] {
             return ot::precise_quad(20, {ot::view(-300, 10, 600), ot::view(300, 10, 600), ot::view(-300, 200, 600),
                                          ot::view(300, 200, 600)});
         }, 1},
        {"a floor under the sprite", [] { return floor_under(20); }, 3},
        {"a wall behind the sprite", [] { return wall(20, 1200); }, 0},
        {"a wall beside the sprite", [] {
             return ot::precise_quad(20, {ot::view(200, -100, 600), ot::view(300, -100, 600), ot::view(200, 5, 600),
                                          ot::view(300, 5, 600)});
         }, 0},
        {"a count that is not the command's", [] {
             const uint32_t a = wall(20, 600);
             // One word more than the command calls for: a header that disagrees with its command
             // is not read as a polygon.
             fake::write32(a, fake::read32(a) + (1u << 24));
             return a;
         }, 0},
        {"not a polygon", [] {
             const uint32_t a = wall(20, 600);
             // Command 0x68 draws a rectangle, so the words after it are not a polygon's vertices.
             fake::write32(a + 4, 0x68404040u);
             return a;
         }, 0},
        {"a vertex without its precise place", [] {
             const uint32_t a = wall(20, 600);
             // Adding 1 shifts the vertex by one pixel in x, so the word no longer matches the one
             // its precise place was recorded for.
             fake::write32(a + 16, fake::read32(a + 16) + 1);
             return a;
         }, 0},
    };
    for (const Case& k : cases) {
        SetUp();
        const uint32_t packet = k.build();
        cpu_state c = fake::context();
        const sp::SpriteProjection p = centred_sprite();
        EXPECT_EQ(sp::ot_polygon_blocks_sprite(sp::ot_walker(&c), packet, fake::read32(packet), sp::sprite_rect(p),
                                               sp::sprite_plane_from_projection(p)),
                  k.answer)
            << k.name;
    }
}

// The third value of a vertex is 1 / depth, which is linear across the screen and can be
// interpolated at a cut. At x = 10, halfway along the edge from 0 to 20, it is (1/100 + 1/300) / 2
// = 1/150, hence 150. A result of 0 means that no part is inside, and x = 21 still counts because
// pixel 20 ends there.
TEST(OtClip, TheNearestDepthInsideTheRectangle) {
    struct Case {
        const char* name;
        sp::ScreenVertex tri[3];
        double want;
    } cases[] = {
        {"wholly inside", {{10, 10, 1 / 100.0}, {20, 10, 1 / 200.0}, {10, 20, 1 / 400.0}}, 100},
        {"cut at the left edge", {{0, 10, 1 / 100.0}, {20, 10, 1 / 300.0}, {20, 20, 1 / 300.0}}, 150},
        {"outside", {{30, 30, 1.0}, {40, 30, 1.0}, {30, 40, 1.0}}, 0},
        {"the edge past right is inside", {{21, 10, 1 / 50.0}, {25, 10, 1.0}, {25, 20, 1.0}}, 50},
    };
    for (const Case& k : cases) EXPECT_NEAR(sp::clip_nearest_depth(k.tri, 10, 10, 20, 20), k.want, 1e-9) << k.name;
}

}  // namespace
