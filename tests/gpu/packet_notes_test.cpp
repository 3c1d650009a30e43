// The packet notes: a note lives for its frame and its packet, each setter's condition, the
// kind-1 list of sprites whose size is not re-derived, and the reset.
#include <gtest/gtest.h>

#include "gpu/gpu_time.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/meta/gpu_packet_notes.h"

namespace {

// The clock the tests turn by hand. SetUp puts it back to 50, so a test that moves it does not
// disturb the next.
uint32_t frame = 50;
uint32_t frame_now() { return frame; }
uint32_t words[16];
// Guest memory for the notes: the address is folded onto 16 words, so 0x80010044 gives index 17 %
// 16 = 1 and no address reads out of bounds.
uint32_t read_word(uint32_t a) { return words[((a - 0x80010000u) / 4) % 16]; }

constexpr uint32_t kPacket = 0x80010000u;

struct PacketNotes : ::testing::Test {
    void SetUp() override {
        // Starts from the services in place and replaces the frame number alone, so the other
        // entries keep working.
        GpuTimeServices t = *gpu_time();
        t.frame_number = frame_now;
        gpu_set_time_services(&t);
        frame = 50;
        gpu_meta_reset();
        ctx = cpu_state{};
        // A context without read32 notes nothing, so the shared one has to carry it.
        ctx.read32 = read_word;
    }
    void TearDown() override {
        gpu_meta_reset();
        // EachSetterKeepsItsCondition installs a lamps query; withdrawing it here keeps the lamps
        // off for the tests that follow.
        gpu_set_object_lamps_query(nullptr);
        gpu_set_time_services(nullptr);
    }
    cpu_state ctx{};
};

TEST_F(PacketNotes, ANoteReadsBackWithItsFields) {
    gpu_packet_note_begin(&ctx, kPacket, 800);
    const float insets[4] = {0.1f, 0.2f, 0.3f, 0.4f}, materials[2] = {0.5f, 2.0f};
    gpu_packet_note_mark(kPacket);
    gpu_packet_note_scale(kPacket, 4.0f);
    gpu_packet_note_uv_inset(kPacket, insets, 0xABCu);
    gpu_packet_note_kind(kPacket, 2, materials);
    gpu_packet_note_position(kPacket, 0x00A01000, -0x2000);
    gpu_packet_note_extent(kPacket, 0x00780000, 0x00100000, 0x00200000, 1, 1);
    gpu_packet_note_ground(kPacket, 96.0f, 12.5f);
    const GpuPacketNote* n = gpu_packet_note_find(kPacket);
    ASSERT_NE(n, nullptr);
    // The key drops the top bits of the guest address: 0x80010000 becomes 0x10000.
    EXPECT_EQ(n->key, 0x10000u);
    EXPECT_EQ(n->frame, 50u);
    EXPECT_EQ(n->value, 800);
    EXPECT_EQ(n->counter, 1u);
    EXPECT_EQ(n->mark, 1);
    EXPECT_EQ(n->scale, 4.0f);
    EXPECT_EQ(n->uv_inset[3], 0.4f);
    EXPECT_EQ(n->uv_key, 0xABCu);
    EXPECT_EQ(n->kind, 2);
    EXPECT_EQ(n->material[1], 2.0f);
    EXPECT_EQ(n->x, 0x00A01000);
    EXPECT_EQ(n->y_fraction, -0x2000);
    EXPECT_EQ(n->position_set, 1);
    EXPECT_EQ(n->height, 0x00200000);
    EXPECT_EQ(n->rederived, 1);
    EXPECT_EQ(n->slot_site, 1);
    EXPECT_EQ(n->extent_set, 1);
    EXPECT_EQ(n->band, 96.0f);
    EXPECT_EQ(n->half_width, 12.5f);
    EXPECT_EQ(gpu_packet_note_find(kPacket + 0x10000), nullptr);

    // The same packet noted twice in one frame: the fields return to their defaults (scale to 1,
    // not 0), while the counter runs on from 1 to 2.
    gpu_packet_note_begin(&ctx, kPacket, 900);
    n = gpu_packet_note_find(kPacket);
    EXPECT_EQ(n->value, 900) << "a new note clears the old fields";
    EXPECT_EQ(n->mark, 0);
    EXPECT_EQ(n->scale, 1.0f);
    EXPECT_EQ(n->counter, 2u);
    ++frame;
    EXPECT_EQ(gpu_packet_note_find(kPacket), nullptr) << "a note is of its frame";
    // Set while the clock reads 51, when the packet has no note of that frame. Back at 50 the
    // older note must still read 0, which shows the call did not reach it.
    gpu_packet_note_mark(kPacket);
    frame = 50;
    EXPECT_EQ(gpu_packet_note_find(kPacket)->mark, 0) << "setters act on this frame's note";
    gpu_meta_reset();
    EXPECT_EQ(gpu_packet_note_find(kPacket), nullptr);
}

TEST_F(PacketNotes, EachSetterKeepsItsCondition) {
    gpu_packet_note_begin(&ctx, kPacket, 0);
    EXPECT_EQ(gpu_packet_note_find(kPacket), nullptr) << "a value of 0 notes nothing";
    cpu_state blind{};
    gpu_packet_note_begin(&blind, kPacket, 5);
    EXPECT_EQ(gpu_packet_note_find(kPacket), nullptr) << "no read32";

    gpu_packet_note_begin(&ctx, kPacket, 5);
    gpu_packet_note_extent(kPacket, 1, 2, 3, 0, 0);
    EXPECT_EQ(gpu_packet_note_find(kPacket)->extent_set, 0) << "an extent needs a position";
    gpu_packet_note_position(kPacket, 1, 2);
    // The position is set by now, so the size of 0 alone refuses this extent.
    gpu_packet_note_extent(kPacket, 1, 0, 3, 0, 0);
    EXPECT_EQ(gpu_packet_note_find(kPacket)->extent_set, 0) << "and a positive size";
    // A negative scale is refused and leaves the default of 1, whereas 0 is a valid scale and is
    // stored.
    gpu_packet_note_scale(kPacket, -1.0f);
    EXPECT_EQ(gpu_packet_note_find(kPacket)->scale, 1.0f);
    gpu_packet_note_scale(kPacket, 0.0f);
    EXPECT_EQ(gpu_packet_note_find(kPacket)->scale, 0.0f);
    // A half width of 0 refuses the whole call: the band stays 0 and does not become 5.
    gpu_packet_note_ground(kPacket, 5.0f, 0.0f);
    EXPECT_EQ(gpu_packet_note_find(kPacket)->band, 0.0f);
    gpu_packet_note_glow(kPacket, 0.1f, 0.5f, 100.0f);
    EXPECT_EQ(gpu_packet_note_find(kPacket)->glow[2], 0.0f) << "the lamps are off";
    gpu_set_object_lamps_query([] { return 1; });
    // The lamps are on from here, so the negative last argument is the one reason left to refuse.
    gpu_packet_note_glow(kPacket, 0.1f, 0.5f, -1.0f);
    EXPECT_EQ(gpu_packet_note_find(kPacket)->glow[2], 0.0f);
    gpu_packet_note_glow(kPacket, 0.1f, 0.5f, 100.0f);
    EXPECT_EQ(gpu_packet_note_find(kPacket)->glow[2], 100.0f);
}

// Four packets 0x40 apart differ in kind and in the re-derived flag. The second drops out because
// it is re-derived and the third because its kind is 2, which leaves the first and last, in the
// order they were noted.
TEST_F(PacketNotes, KindOneSpritesNotReDerivedAreListed) {
    const float m[2] = {0, 0};
    struct Case {
        uint32_t packet;
        int32_t kind;
        int rederived;
    } cases[] = {{kPacket, 1, 0}, {kPacket + 0x40, 1, 1}, {kPacket + 0x80, 2, 0}, {kPacket + 0xC0, 1, 0}};
    for (const Case& k : cases) {
        gpu_packet_note_begin(&ctx, k.packet, 5);
        gpu_packet_note_kind(k.packet, k.kind, m);
        gpu_packet_note_position(k.packet, 1, 2);
        gpu_packet_note_extent(k.packet, 1, 2, 3, k.rederived, 0);
        // The repeat must not add a second entry: the list below holds 2 keys, not 4.
        gpu_packet_note_extent(k.packet, 1, 2, 3, k.rederived, 0);  // once a frame
    }
    const uint32_t* keys = nullptr;
    ASSERT_EQ(gpu_packet_note_list(50, &keys), 2);
    EXPECT_EQ(keys[0], 0x10000u);
    EXPECT_EQ(keys[1], 0x100C0u);
    EXPECT_EQ(gpu_packet_note_list(51, &keys), 0);
    frame = 53;  // the same list, three frames on
    // The note of frame 50 no longer counts, so the packet is noted afresh, with its position
    // ahead of its extent as the extent requires.
    gpu_packet_note_begin(&ctx, kPacket, 5);
    gpu_packet_note_kind(kPacket, 1, m);
    gpu_packet_note_position(kPacket, 1, 2);
    gpu_packet_note_extent(kPacket, 1, 2, 3, 0, 0);
    EXPECT_EQ(gpu_packet_note_list(53, &keys), 1);
    EXPECT_EQ(gpu_packet_note_list(50, &keys), 0);
}

}  // namespace
