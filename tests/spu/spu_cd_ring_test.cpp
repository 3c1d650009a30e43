// The CD input ring: pushes that overflow it, the order frames leave it, and its
// save-state payload.
#include <vector>

#include "spu_bench.h"

namespace {

using namespace spu_test;

// Adds nothing to Spu, so each test starts from that fixture's SetUp. The tests push frames that
// carry their own number, let the mix take some or none, and read the ring back through its
// save-state payload, which shows which frame is oldest and which is newest. Tests that loop over
// cases clear the ring for each one, and the clear also puts the push and drop counters back to
// zero.
class SpuCdRing : public Spu {};

// Frames whose left sample is their number (mod 32768) and right its upper part.
std::vector<int16_t> numbered(uint32_t first, uint32_t count) {
    std::vector<int16_t> f(2 * static_cast<size_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        // Both parts stay non-negative in 16 bits: frame 47,200 becomes left 14,432 and right 1.
        f[2 * i] = static_cast<int16_t>((first + i) & 0x7FFF);
        f[2 * i + 1] = static_cast<int16_t>((first + i) >> 15);
    }
    return f;
}

// Puts a frame's number together again from its four payload bytes, left sample first and low byte
// first: left 14,432 and right 1 give 14,432 + 32,768 = 47,200.
uint32_t number_of(const uint8_t* frame) {
    const uint32_t l = frame[0] | frame[1] << 8, r = frame[2] | frame[3] << 8;
    return l | r << 15;
}

spu_mix_info stats() {
    spu_mix_info m{};
    spu_mix_stats(&m);
    return m;
}

// The payload is a 4-byte frame count, low byte first, then 4 bytes a frame from oldest to newest.
// The buffer is sized from what is queued now, so the ring must not change between the two calls.
std::vector<uint8_t> payload() {
    std::vector<uint8_t> p(spu_cd_ring_state_size());
    spu_cd_ring_state_write(p.data());
    return p;
}

TEST_F(SpuCdRing, OverflowDropsTheOldest) {
    struct Case {
        const char* what;
        uint32_t before, push;
        uint32_t want_queued, want_first;
        uint64_t want_dropped;
    };
    const Case cases[] = {
        {"a push of 400,000 keeps the last 352,800", 0, 400000, 352800, 47200, 47200},
        {"10 into 352,795 drop the 5 oldest", 352795, 10, 352800, 5, 5},
        {"a push that fits drops nothing", 1000, 2000, 3000, 0, 0},
    };
    for (const Case& c : cases) {
        spu_cd_ring_clear();
        const std::vector<int16_t> all = numbered(0, c.before + c.push);
        if (c.before) spu_push_cd_audio(all.data(), static_cast<int32_t>(c.before));
        spu_push_cd_audio(all.data() + 2 * static_cast<size_t>(c.before), static_cast<int32_t>(c.push));
        const spu_mix_info m = stats();
        EXPECT_EQ(m.cd_queued, c.want_queued) << c.what;
        EXPECT_EQ(m.cd_dropped, c.want_dropped) << c.what;
        // Frames that one push has beyond the ring's size count as dropped but not as pushed:
        // 400,000 into an empty ring give 352,800 pushed. Frames displaced by a later push stay
        // counted, so 352,795 + 10 gives 352,805.
        EXPECT_EQ(m.cd_pushed, static_cast<uint64_t>(c.before) + c.push - (c.push > SPU_CD_RING_FRAMES ? c.push - SPU_CD_RING_FRAMES : 0)) << c.what;
        const std::vector<uint8_t> p = payload();
        EXPECT_EQ(number_of(p.data() + 4), c.want_first) << c.what;
        EXPECT_EQ(number_of(p.data() + p.size() - 4), c.before + c.push - 1) << c.what;
    }
}

TEST_F(SpuCdRing, PayloadAfterWrapStartsAtTheOldestFrame) {
    const std::vector<int16_t> a = numbered(0, 300000);
    spu_push_cd_audio(a.data(), 300000);
    // The enable bit alone makes the mix take one CD frame per output frame; CD audio itself stays
    // off here.
    reg(SPU_REG_CONTROL, SPU_CNT_ENABLE);
    frames(250000);                     // the mix takes 250,000
    const std::vector<int16_t> b = numbered(300000, 100000);
    spu_push_cd_audio(b.data(), 100000);   // wraps past the end of the ring
    const std::vector<uint8_t> p = payload();
    ASSERT_EQ(p.size(), 4u + 4u * 150000);
    EXPECT_EQ(p[0] | p[1] << 8 | p[2] << 16, 150000);
    EXPECT_EQ(number_of(p.data() + 4), 250000u);
    EXPECT_EQ(number_of(p.data() + 4 + 4 * 149999), 399999u);

    // Emptied first, so the equal payload below can only come from the load.
    spu_cd_ring_clear();
    ASSERT_EQ(spu_cd_ring_state_load(p.data(), static_cast<uint32_t>(p.size())), 1);
    EXPECT_EQ(payload(), p) << "a loaded payload writes back the same";
}

TEST_F(SpuCdRing, PayloadLoadRules) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int want;
    };
    // The size must be exactly 4 + 4n and n at most 352,800; the bytes 0x21, 0x62, 0x05 make
    // 352,801, one too many.
    const Case cases[] = {
        {"n = 0 in 4 bytes empties the ring", {0, 0, 0, 0}, 1},
        {"n = 0 in 8 bytes is refused", {0, 0, 0, 0, 1, 2, 3, 4}, 0},
        {"one frame", {1, 0, 0, 0, 7, 0, 8, 0}, 1},
        {"shorter than 4 bytes", {0, 0}, 0},
        {"n above the ring's size", {0x21, 0x62, 0x05, 0, 0, 0, 0, 0}, 0},
        {"size not 4 + 4n", {2, 0, 0, 0, 7, 0, 8, 0}, 0},
    };
    const std::vector<int16_t> base = numbered(0, 10);
    for (const Case& c : cases) {
        spu_cd_ring_clear();
        spu_push_cd_audio(base.data(), 10);
        EXPECT_EQ(spu_cd_ring_state_load(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.want) << c.what;
        if (c.want) EXPECT_EQ(payload(), c.bytes) << c.what;
        else EXPECT_EQ(stats().cd_queued, 10u) << c.what << ": a refused payload changes nothing";
        EXPECT_EQ(stats().cd_pushed, 10u) << c.what << ": counters are left alone";
    }
    EXPECT_EQ(spu_cd_ring_state_load(nullptr, 4), 0);
}

TEST_F(SpuCdRing, PushCatchesTheSpuUpFirstAndIsTraced) {
    reg(SPU_REG_CONTROL, SPU_CNT_ENABLE | SPU_CNT_CD_ENABLE);
    // Time moves without a sync, so three frames are still due when the push arrives. Were the
    // push queued before they are mixed, they would take three of its five frames and leave 2.
    sched_add_cycles(768 * 3);
    const std::vector<int16_t> f = numbered(1, 5);
    spu_push_cd_audio(f.data(), 5);
    spu_sync();
    EXPECT_EQ(stats().cd_queued, 5u) << "the three due frames were mixed before the push";
    audio_trace_entry e{};
    ASSERT_EQ(audio_trace_read(&e, 1), 1u);
    EXPECT_EQ(e.kind, AUDIO_TRACE_CD_PUSH);
    EXPECT_EQ(e.value, static_cast<uint32_t>(sched_now()));
    EXPECT_EQ(e.limit, 5u);
    EXPECT_EQ(audio_tap_read(AUDIO_TAP_CD).frames, 5u);
    // A null pointer or a count of 0 is ignored, so the push counter stays at 5.
    spu_push_cd_audio(nullptr, 5);
    spu_push_cd_audio(f.data(), 0);
    EXPECT_EQ(stats().cd_pushed, 5u);
}

}  // namespace
