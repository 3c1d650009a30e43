// The view capture ring: which camera a projection ran under, looked up by key.
#include <cstring>

#include "gte_fixture.h"

namespace {

using namespace gte_test;

// The callback has no context argument, so it leaves its call count and last aspect flag in
// globals. It fills the user bytes with 0xA0 to 0xAB, so that both ends can be checked.
int g_callback_calls;
int g_callback_aspect;
void camera_callback(uint8_t user[12], int aspect_applied) {
    ++g_callback_calls;
    g_callback_aspect = aspect_applied;
    for (int i = 0; i < 12; ++i) user[i] = uint8_t(0xA0 + i);
}

cpu_state camera_cpu() {
    cpu_state cpu = fresh_cpu();
    // The low half of each pair is the earlier matrix element, so the rotation reads 1 to 9 in row
    // order. The screen offsets are 16.16 fixed point.
    apply(cpu, {C(GTE_RT11RT12, pair(1, 2)), C(GTE_RT13RT21, pair(3, 4)), C(GTE_RT22RT23, pair(5, 6)),
                C(GTE_RT31RT32, pair(7, 8)), C(GTE_RT33, 9), C(GTE_TRX, 100), C(GTE_TRY, s32(-200)),
                C(GTE_TRZ, 300), C(GTE_OFX, 160 << 16), C(GTE_OFY, 120 << 16), C(GTE_H, 0x8000)});
    return cpu;
}

// The ring, the current key and the callback live outside cpu_state, so a fresh CPU does not reset
// them and the fixture has to.
class GteViewRing : public ::testing::Test {
protected:
    void SetUp() override {
        // The argument is the last key handed out, so the first view of each test gets key 1.
        gte_view_ring_reset(0);
        gte_set_view_capture_callback(nullptr);
        g_callback_calls = 0;
    }
    // Without this the callback would stay installed for whatever test runs next in the process.
    void TearDown() override { gte_set_view_capture_callback(nullptr); }
};

TEST_F(GteViewRing, FirstProjectionAfterANewViewFillsTheSlot) {
    cpu_state cpu = camera_cpu();
    gte_set_view_capture_callback(camera_callback);
    gte_capture_next_view();
    const uint32_t key = gte_current_view_key();
    ASSERT_EQ(key, 1u);
    gte_execute(&cpu, 0x30);  // RTPT: three vertices, one capture

    gte_view v{};
    ASSERT_EQ(gte_vertex_result(key, &v), 1);
    const int16_t rt[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(0, std::memcmp(v.rt, rt, sizeof rt));
    EXPECT_EQ(v.tr[0], 100);
    EXPECT_EQ(v.tr[1], -200);
    EXPECT_EQ(v.tr[2], 300);
    EXPECT_EQ(v.ofx, 160 << 16);
    EXPECT_EQ(v.ofy, 120 << 16);
    EXPECT_EQ(v.aspect_num, 1);
    EXPECT_EQ(v.aspect_den, 1);
    // The view holds H as an unsigned value, unlike a register read, which would give 0xFFFF8000.
    EXPECT_EQ(v.h, 0x8000u);
    EXPECT_EQ(v.key, key);
    EXPECT_EQ(v.user[0], 0xA0);
    EXPECT_EQ(v.user[11], 0xAB);
    EXPECT_EQ(g_callback_calls, 1);
    EXPECT_EQ(g_callback_aspect, 0);

    // Later projections under the same view leave the captured camera alone.
    gte_ctc2(&cpu, GTE_TRX, 999);
    // The translation has changed but no new view was asked for, so the slot for this key must
    // still hold 100.
    gte_execute(&cpu, 0x01);
    ASSERT_EQ(gte_vertex_result(key, &v), 1);
    EXPECT_EQ(v.tr[0], 100);
    EXPECT_EQ(g_callback_calls, 1);
}

TEST_F(GteViewRing, UserBytesAreZeroWithoutACallback) {
    cpu_state cpu = camera_cpu();
    gte_set_view_capture_callback(camera_callback);
    gte_capture_next_view();
    gte_execute(&cpu, 0x01);
    // A full turn of the ring reaches the slot that still holds the 0xA0 bytes of the first
    // capture, so the next capture has to clear them and not just skip the callback.
    for (int i = 0; i < GTE_VIEW_RING; ++i) gte_capture_next_view();  // back to the same slot
    gte_set_view_capture_callback(nullptr);
    gte_execute(&cpu, 0x01);
    gte_view v{};
    ASSERT_EQ(gte_vertex_result(gte_current_view_key(), &v), 1);
    for (uint8_t b : v.user) EXPECT_EQ(b, 0);
}

TEST_F(GteViewRing, LookupsThatFindNothing) {
    cpu_state cpu = camera_cpu();
    gte_view v{};
    // Key 0 stands for no view, so it finds nothing.
    EXPECT_EQ(gte_vertex_result(0, &v), 0);
    gte_capture_next_view();
    const uint32_t key = gte_current_view_key();
    EXPECT_EQ(gte_vertex_result(key, &v), 0) << "nothing projected under the view yet";
    gte_execute(&cpu, 0x01);
    EXPECT_EQ(gte_vertex_result(key, nullptr), 0);
    // With eight slots, keys 1 and 9 share one, so the lookup must compare the stored key and not
    // just the slot number.
    EXPECT_EQ(gte_vertex_result(key + GTE_VIEW_RING, &v), 0) << "same slot, other key";

    // Eight captures later the slot belongs to a newer view.
    for (int i = 0; i < GTE_VIEW_RING; ++i) {
        // Projecting under each view matters, because asking for a view does not fill its slot.
        // The keys run from 2 to 9, and the last one replaces key 1.
        gte_capture_next_view();
        gte_execute(&cpu, 0x01);
    }
    EXPECT_EQ(gte_vertex_result(key, &v), 0);
    EXPECT_EQ(gte_vertex_result(key + GTE_VIEW_RING, &v), 1);
}

TEST_F(GteViewRing, KeyWrapSkipsZero) {
    // The next key after 0xFFFFFFFF would be 0, which lookups reject, so the counter goes on to 1.
    gte_view_ring_reset(0xFFFFFFFF);
    gte_capture_next_view();
    EXPECT_EQ(gte_current_view_key(), 1u);
    cpu_state cpu = camera_cpu();
    gte_execute(&cpu, 0x01);
    gte_view v{};
    EXPECT_EQ(gte_vertex_result(1, &v), 1);
}

}  // namespace
