// The six sprite packet sites: which record a packet takes, what reaches the GPU's packet
// notes, the slot-use site's fog step, the mark sites' scale, the kind-2 extent check, the
// depth-use site's re-derived place, and nothing written during a shadow pass.
#include <gtest/gtest.h>

#include <climits>

#include "game/sprites/sprites_internal.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/meta/gpu_packet_notes.h"
#include "ot_fixture.h"

namespace {

namespace sp = vantorque::sprites;
// The packet, object and fog addresses lie 0x10000 apart, so a test's writes to one cannot touch
// another. The site at kSlotUse takes its record from the slot that s6 numbers; the tests of the
// other sites go through the single pending capture instead.
constexpr uint32_t kPacket = 0x80130000u, kObject = 0x80140000u, kFog = 0x80150000u, kSlotUse = 0x800433A0u;

// Positions and sizes are 16.16 fixed point: x is 160.5, y is 120, and the size is 16 by 32. Both
// valid flags are set, so a test that expects no note or no extent must get that from something
// other than an invalid record.
sp::SpriteProjection placed(int32_t z) {
    sp::SpriteProjection p{};
    p.z = z;
    p.x = 0x00A08000;
    p.y_fraction = 0x4000;
    p.y = 0x00780000;
    p.width = 0x00100000;
    p.height = 0x00200000;
    p.position_valid = p.extent_valid = 1;
    return p;
}

// Reorder state, packet notes and the ordering table outlive a single test, so they are cleared
// around each one. The looping tests also call SetUp themselves, since a note left by one case
// would satisfy or spoil the next.
struct SpritePacket : ::testing::Test {
    void SetUp() override {
        fake::reset();
        sp::reset_reorder();
        gpu_meta_reset();
        ot::clear_table();
        // Ten words with distinct contents give the hook a filled packet to read; the depth-use
        // test overwrites the corner words it needs.
        for (uint32_t i = 0; i < 10; ++i) fake::write32(kPacket + 4 * i, 0x01010101u * i);
    }
    void TearDown() override {
        sp::reset_reorder();
        gpu_meta_reset();
        // SetUp does not clear the lamps query, so a test that installs one relies on this to keep
        // it from the next test.
        gpu_set_object_lamps_query(nullptr);
    }
    // A capture is the projection together with the address of the site that made it. Both must be
    // set, because the packet site checks the address before it uses the projection.
    static void capture(uint32_t site, const sp::SpriteProjection& p) {
        sp::reorder_state().capture = p;
        sp::reorder_state().capture_pc = site;
    }
    // The context is passed by value and returned, so a register the hook changes shows only in
    // the result and never in the caller's own copy.
    static cpu_state at_site(uint32_t pc, cpu_state c = fake::context()) {
        vantorque_sprite_packet_hook(&c, pc, kPacket, 1);
        return c;
    }
};

// Each packet site accepts one capture site: 0x8003BB88 takes from 0x8003B98C, 0x8003BFB0 from
// 0x8003BDA0, and both 0x8003C848 and 0x8003CAD4 from 0x8003C4B0. With any other pairing no note
// is made, yet the capture is still consumed, so it cannot reach a later packet.
TEST_F(SpritePacket, APacketTakesOnlyItsOwnSitesCapture) {
    struct Case {
        uint32_t capture_site, packet_site;
        bool noted, marked;
    } cases[] = {
        {0x8003B98Cu, 0x8003BB88u, true, false},  {0x8003BDA0u, 0x8003BFB0u, true, false},
        {0x8003C4B0u, 0x8003C848u, true, true},   {0x8003C4B0u, 0x8003CAD4u, true, true},
        {0x8003B98Cu, 0x8003BFB0u, false, false}, {0x8003BDA0u, 0x8003C848u, false, false},
        {0x8003D078u, 0x8003BB88u, false, false},
    };
    for (const Case& k : cases) {
        SetUp();
        capture(k.capture_site, placed(300));
        at_site(k.packet_site);
        // Starts at 1 so that the 0 expected below must have been written by current_capture.
        uint32_t pc = 1;
        sp::current_capture(&pc);
        EXPECT_EQ(pc, 0u) << std::hex << k.packet_site << ": consumed";
        const GpuPacketNote* n = gpu_packet_note_find(kPacket);
        ASSERT_EQ(n != nullptr, k.noted) << std::hex << k.capture_site << " at " << k.packet_site;
        if (!n) continue;
        // The note holds eight times the depth: 300 * 8 = 2400.
        EXPECT_EQ(n->value, 2400);
        EXPECT_EQ(n->mark, k.marked);
        EXPECT_EQ(n->x, 0x00A08000);
        EXPECT_EQ(n->y_fraction, 0x4000);
        EXPECT_EQ(n->width, 0x00100000);
        EXPECT_EQ(n->slot_site, 0);
    }
    SetUp();
    // A null context at a real packet site must be tolerated. It comes before the capture, so it
    // has nothing to consume.
    vantorque_sprite_packet_hook(nullptr, 0x8003BB88u, kPacket, 1);
    capture(0x8003B98Cu, placed(300));
    // One instruction past a packet site: the hook must leave the pending capture alone, unlike a
    // mismatched packet site, which consumes it.
    at_site(0x8003BB8Cu);
    uint32_t pc = 0;
    sp::current_capture(&pc);
    EXPECT_EQ(pc, 0x8003B98Cu) << "not a packet site";
}

TEST_F(SpritePacket, DepthsOutsideTheNoteRangeNoteNothing) {
    // Zero and negative depths are refused, and so is 0x10000000, whose eightfold value 0x80000000
    // is one past INT32_MAX.
    for (int32_t z : {0, -5, 0x10000000}) {
        SetUp();
        capture(0x8003B98Cu, placed(z));
        at_site(0x8003BB88u);
        EXPECT_EQ(gpu_packet_note_find(kPacket), nullptr) << z;
    }
}

// When a sprite moves from its stored depth to a nearer ordered one, the fog halfword gains 64 for
// each step between them. Both depths count from the fog start: 300 to 200 from 0 is one step,
// while 300 to 100 from 90 compares 210 with 10 and is three. The halfword stays as it was when
// both depths clamp at the band's end, when s4 differs from the ordered depth, or when nothing
// moved.
TEST_F(SpritePacket, TheSlotUseSiteMendsTheFogStep) {
    struct Case {
        const char* name;
        int32_t stored, ordered, s4, fog_start;
        uint32_t fog;
    } cases[] = {
        {"one step nearer", 300, 200, 200, 0, 0x1000 + 64},
        {"past the band's end both clamp", 1000, 900, 900, 0, 0x1000},
        {"from the fog start", 300, 100, 100, 90, 0x1000 + 3 * 64},
        {"s4 is not the ordered depth", 300, 200, 201, 0, 0x1000},
        {"unmoved", 300, 300, 300, 0, 0x1000},
        {"a fog start far below", 300, 200, 200, INT32_MIN, 0x1000},
    };
    for (const Case& k : cases) {
        SetUp();
        sp::SpriteProjection& slot = sp::sprite_slot(5);
        slot = placed(300);
        slot.stored_depth = k.stored;
        slot.ordered_depth = k.ordered;
        fake::write32(ot::kGp + 0x494, uint32_t(k.fog_start));
        fake::write16(kFog + 8, 0x1000);
        cpu_state c = fake::context();
        // The site's inputs: s6 is the slot number, s4 the depth in use, and s1 the record whose
        // halfword at offset 8 is the fog value.
        c.r[22] = 5;
        c.r[20] = uint32_t(k.s4);
        c.r[17] = kFog;
        at_site(kSlotUse, c);
        EXPECT_EQ(fake::read16(kFog + 8), k.fog) << k.name;
        // The slot is emptied in every case, including those that leave the fog alone, so an old
        // record cannot serve a later packet.
        EXPECT_EQ(sp::sprite_slot(5).z, 0) << k.name << ": the slot is taken";
    }
}

TEST_F(SpritePacket, TheSlotUseSiteNotesTheExtras) {
    gpu_set_object_lamps_query([] { return 1; });
    sp::SpriteProjection& slot = sp::sprite_slot(7);
    slot = placed(300);
    slot.uv_inset[2] = 0.25f;
    slot.key = 0x123;
    slot.glow_radius = 9500;
    slot.kind_code = 2;
    slot.material[0] = 0.5f;
    slot.material[1] = -1.0f;
    slot.band = 96;
    slot.band_valid = 1;
    cpu_state c = fake::context();
    c.r[22] = 7;
    at_site(kSlotUse, c);
    const GpuPacketNote* n = gpu_packet_note_find(kPacket);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->uv_inset[2], 0.25f);
    EXPECT_EQ(n->uv_key, 0x123u);
    EXPECT_EQ(n->glow[0], 0.1f);
    EXPECT_EQ(n->glow[2], 9500.0f);
    EXPECT_EQ(n->kind, 2);
    EXPECT_EQ(n->material[1], -1.0f);
    EXPECT_EQ(n->slot_site, 1);
    EXPECT_EQ(n->band, 96.0f);
    // Width 16 at depth 300 over the projection distance 160 is 30 units; times 8, as for the
    // depth, is 240, and half of that is 120.
    EXPECT_FLOAT_EQ(n->half_width, 16 * 300 / 160.0f * 8 * 0.5f);

    SetUp();
    // Slot numbers run from 0 to 255, so 256 is the first one the hook must refuse rather than
    // index with.
    c.r[22] = 256;
    at_site(kSlotUse, c);
    EXPECT_EQ(gpu_packet_note_find(kPacket), nullptr) << "no slot past 255";
}

// The captured extent is kept only at 0x8003C848, and only while s6 still equals first_pixels and
// s2 equals second_pixels. A changed count, or the other packet site, drops the extent but still
// leaves a note.
TEST_F(SpritePacket, AKindTwoExtentHoldsOnlyWhereItsCountsAre) {
    struct Case {
        uint32_t site, s6, s2;
        bool extent;
    } cases[] = {
        {0x8003C848u, 12, 20, true},
        {0x8003C848u, 12, 21, false},
        {0x8003C848u, 13, 20, false},
        {0x8003CAD4u, 12, 20, false},
    };
    for (const Case& k : cases) {
        SetUp();
        sp::SpriteProjection p = placed(300);
        p.first_pixels = 12;
        p.second_pixels = 20;
        p.pixels_valid = 1;
        capture(0x8003C4B0u, p);
        cpu_state c = fake::context();
        c.r[22] = k.s6;
        c.r[18] = k.s2;
        at_site(k.site, c);
        ASSERT_NE(gpu_packet_note_find(kPacket), nullptr);
        EXPECT_EQ(gpu_packet_note_find(kPacket)->extent_set, k.extent) << std::hex << k.site << std::dec << k.s6;
    }
}

// The object's frame byte at offset 26 picks a frame pointer from the table at 0x80076DE8, and the
// bytes behind that pointer decide the scale. The flag at offset 29 selects between a row's two
// scales, 10 and 4 here, and hides an early frame altogether. Whatever cannot be looked up scales
// by 1.
TEST_F(SpritePacket, TheMarkSitesScaleByTheObjectsFrame) {
    struct Case {
        const char* name;
        uint32_t object;
        uint8_t frame, flag;
        float scale;
    } cases[] = {
        {"an early frame with the flag hides the sprite", kObject, 3, 1, 0.0f},
        {"no frame", kObject, 255, 1, 1.0f},
        {"a frame not in the table", kObject, 20, 0, 1.0f},
        {"an object outside RAM", 0x1F800000u, 3, 1, 1.0f},
        {"an object at the end of RAM", 0x801FFFF0u, 3, 1, 1.0f},
        {"a frame of the table's first row", kObject, 21, 0, 10.0f},
        {"the same frame flagged", kObject, 21, 1, 4.0f},
    };
    // Frame 21's bytes hash to the first row, whatever its bytes 40 to 43 hold.
    constexpr uint32_t kRowFrame = 0x80161000u;
    for (const Case& k : cases) {
        SetUp();
        // Bytes 40 to 43 differ from the rest to show that they do not affect the match; the loop
        // stops at 52, where the next word is written.
        for (uint32_t b = 8; b < 52; ++b) fake::write8(kRowFrame + b, b >= 40 && b < 44 ? 0x77 : 4);
        fake::write32(kRowFrame + 52, 0xCE5CC39Au);
        fake::write32(0x80076DE8u + 4 * 21, kRowFrame);
        fake::write8(k.object + 26, k.frame);
        fake::write8(k.object + 29, k.flag);
        fake::write32(0x80076DE8u + 4 * 20, 0x80160000u);
        capture(0x8003C4B0u, placed(300));
        cpu_state c = fake::context();
        c.r[19] = k.object;
        at_site(0x8003C848u, c);
        ASSERT_NE(gpu_packet_note_find(kPacket), nullptr) << k.name;
        EXPECT_EQ(gpu_packet_note_find(kPacket)->scale, k.scale) << k.name;
    }
}

// The site works out the sprite's place from its object and trusts it only if the packet's quad
// agrees. The offset of 64 at z 320 is 32 lines, so the centre is 120 - 32 = 88 and the top, half
// of 16 higher, is 80. A width of 9 or a top of 81 keeps the note but sets no extent.
TEST_F(SpritePacket, TheDepthUseSitePlacesTheSpriteFromItsObject) {
    // Object 16 wide and 32 tall at z 320: 8 by 16 pixels; offset 64 above the eye line.
    constexpr uint32_t kObj = 0x80141000u, kState = 0x80142000u;
    struct Case {
        const char* name;
        int width;  // of the packet
        int top;
        bool rederived;
    } cases[] = {
        {"the object's own quad", 8, 120 - 32 - 8, true},
        {"another width", 9, 120 - 32 - 8, false},
        {"another top", 8, 81, false},
    };
    for (const Case& k : cases) {
        SetUp();
        fake::write32(kObj + 248, 16);
        fake::write32(kObj + 252, 32);
        fake::write32(kObj + 244, 10);
        fake::write16(kState + 40, 74);  // 74 - 0 - 10 = 64
        const int left = 100, top = k.top;
        fake::write32(kPacket + 8, ot::xy(left, top));
        // Corners are inclusive, so a width of 8 ends at left + 7 and a height of 16 at top + 15.
        fake::write32(kPacket + 16, ot::xy(left + k.width - 1, top));
        fake::write32(kPacket + 24, ot::xy(left, top + 15));
        sp::SpriteProjection p = placed(320);
        capture(0x8003D078u, p);
        cpu_state c = fake::context();
        c.r[22] = kObj;
        c.r[21] = kState;
        at_site(0x8003D488u, c);
        const GpuPacketNote* n = gpu_packet_note_find(kPacket);
        ASSERT_NE(n, nullptr) << k.name;
        // The captured fraction 0x4000 is dropped at this site whether or not the place is
        // re-derived.
        EXPECT_EQ(n->y_fraction, 0) << k.name;
        EXPECT_EQ(n->extent_set, k.rederived) << k.name;
        if (!k.rederived) continue;
        EXPECT_EQ(n->rederived, 1);
        // 0xA00000 is the projection distance 160 in 16.16, so this is 120 - 64 * 160 / 320 = 88
        // in the same format.
        EXPECT_EQ(n->y, 0x780000 - 64 * 0xA00000 / 320);
        EXPECT_EQ(n->width, 16 * 0xA00000 / 320);
        EXPECT_EQ(n->height, 32 * 0xA00000 / 320);
    }
}

// These are the inputs of the one-step fog case, which would add 64 outside a shadow pass. Here
// only the taking of the slot may happen: a record left behind would be picked up by a later
// packet.
TEST_F(SpritePacket, AShadowPassOnlyTakesTheRecords) {
    fake::shadow = true;
    sp::SpriteProjection& slot = sp::sprite_slot(5);
    slot = placed(300);
    slot.stored_depth = 300;
    slot.ordered_depth = 200;
    fake::write16(kFog + 8, 0x1000);
    cpu_state c = fake::context();
    c.r[22] = 5;
    c.r[20] = 200;
    c.r[17] = kFog;
    at_site(kSlotUse, c);
    EXPECT_EQ(fake::read16(kFog + 8), 0x1000u);
    EXPECT_EQ(gpu_packet_note_find(kPacket), nullptr);
    EXPECT_EQ(sp::sprite_slot(5).z, 0);

    sp::SpriteProjection p = placed(300);
    p.stored_depth = 100;
    p.remapped_depth = 116;
    capture(0x8003D078u, p);
    // s7 carries the stored depth of 100, and the remapped 116 must not replace it during a shadow
    // pass. The returned context is what has to be checked, because the hook works on a copy.
    c.r[23] = 100;
    c = at_site(0x8003D488u, c);
    EXPECT_EQ(c.r[23], 100u);
}

}  // namespace
