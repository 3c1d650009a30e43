// Far rendering's fade cache and read sites on a synthetic layout: the fog follows the
// fade curve at the object sites, the tagged packets live two frames, a reused address
// answers nothing, and the re-link and the renderer get their answers.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "game/far/far_internal.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/meta/gpu_precise.h"
#include "view_fake.h"

namespace {

namespace fr = vantorque::far_rendering;
// The word at kCursor holds kPacket, 0x40 bytes into the area whose address SetUp stores at
// kRecord + 112, so the fog site tags an address inside the packet area.
constexpr uint32_t kFar = 0x800715ECu, kFog = 0x800715E0u, kCursor = 0x800714DCu, kRecord = 0x80010000u,
                   kArea = 0x80100000u, kStack = 0x80180000u, kPacket = 0x80100040u;

struct FarFade : ::testing::Test {
    // The smooth band 1000 + 1000 with shape 2: e 2000, f 1000 at step 0.
    void SetUp() override {
        view_fake::reset();
        view_fake::smooth = 1;
        fr::set_fog_shape(2);
        fake::write32(kRecord + 112, kArea);
        fake::write32(kCursor, kPacket);
        fake::write32(kFar, 2000);
        fake::write32(kFog, 1000);
        begin();
    }
    // Enters a frame with the record's address in register 4. 2512 is the fade end 2000 plus a
    // margin of 512. A frame still open from before would leave 2000 here instead, so next_frame
    // has to run the return site first.
    static void begin() {
        cpu_state c = fake::context();
        c.r[4] = kRecord;
        fr::renderer_hook(&c, 0x80040E68u);
        ASSERT_EQ(fake::read32(kFar), 2512u);
    }
    static void next_frame() {
        cpu_state c = fake::context();
        vantorque_far_rendering_hook(&c, 0x8004279Cu, 0x8FBF016Cu, 1);
        begin();
    }
    // A read site run after its load: the loaded value in rt, the caller's ra on the stack.
    static cpu_state read(uint32_t pc, uint32_t word, uint32_t rt, uint32_t value, uint32_t ra_at, uint32_t ra) {
        // The hook tells callers apart by the ra saved on the stack, whose offset from sp depends
        // on the site: 0x3C, 0xA4 or 0x44 in these tests.
        cpu_state c = fake::context();
        c.r[29] = kStack;
        fake::write32(kStack + ra_at, ra);
        c.r[rt] = value;
        return c;
    }
    // The fog site at 0x8003BA30 (depth in s2, cached).
    static uint32_t fog_site(int depth, uint32_t ra = 0x800411ACu) {
        cpu_state c = read(0x8003BA30u, 0x8F820494u, 2, fake::read32(kFog), 0x3C, ra);
        c.r[18] = uint32_t(depth);
        vantorque_far_rendering_hook(&c, 0x8003BA30u, 0x8F820494u, 1);
        return c.r[2];
    }
};

// For a distance d past the band's start the fade is 768 * (d / 1000)^2, so 500 gives 192; 1500 is
// held at 768, and -100 comes back as it is. The site returns depth minus fade: 1500 - 192 = 1308.
TEST_F(FarFade, TheFogFollowsTheFadeCurve) {
    struct Case {
        int depth, rt, fade;
    };
    for (const Case& c : {Case{1500, 1308, 192}, Case{2500, 1732, 768}, Case{900, 1000, -100}}) {
        EXPECT_EQ(int32_t(fog_site(c.depth)), c.rt) << c.depth;
        EXPECT_EQ(fr::fade_amount(c.depth - 1000), c.fade) << c.depth;
    }
    // The three calls shared one cursor address, so the entry belongs to the row at depth 900,
    // which has to stay last.
    EXPECT_EQ(fr::packet_fade(fr::cache_key(kPacket), 0x1234u), 0) << "the last site stored 4 * clamp(-100)";
    EXPECT_EQ(int32_t(fog_site(1500, 0x800411B0u)), 1000) << "another caller: unchanged";
}

TEST_F(FarFade, TheObjectCodeSeesTheFadeEnd) {
    struct Case {
        uint32_t pc, word, rt, ra_at, ra, value, seen;
    };
    // In the first row site, caller and value all match, and the 2512 that begin() left in memory
    // is seen as the fade end 2000. The later rows differ in at least one of the three, and their
    // register must come back as it went in.
    const Case cases[] = {
        {0x8003B8C8u, 0x8F8304A0u, 3, 0x3C, 0x800411ACu, 2512, 2000},
        {0x8003A914u, 0x8F8C04A0u, 12, 0xA4, 0x8003AF1Cu, 2512, 2512},  // the walk's reach, no vista
        {0x8003B8C8u, 0x8F8304A0u, 3, 0x3C, 0x800411B4u, 2512, 2512},  // the sector code's caller
        {0x8003B8C8u, 0x8F8304A0u, 3, 0x3C, 0x800411ACu, 1234, 1234},  // not the distance
    };
    for (const Case& k : cases) {
        cpu_state c = read(k.pc, k.word, k.rt, k.value, k.ra_at, k.ra);
        vantorque_far_rendering_hook(&c, k.pc, k.word, 1);
        EXPECT_EQ(c.r[k.rt], k.seen) << std::hex << k.pc << " " << k.ra;
    }
}

// One hook call has two effects here: the loaded register gets 2000, and the word in memory goes
// back from 2512 to 2000 without waiting for the frame's return site.
TEST_F(FarFade, AShadowPassGivesTheGamesOwnValuesBack) {
    fake::shadow = true;
    cpu_state c = read(0x8003B8C8u, 0x8F8304A0u, 3, 2512, 0x3C, 0x800411ACu);
    vantorque_far_rendering_hook(&c, 0x8003B8C8u, 0x8F8304A0u, 1);
    EXPECT_EQ(c.r[3], 2000u);
    EXPECT_EQ(fake::read32(kFar), 2000u) << "the frame ended";
}

// The packet_fade lookups all pass the same hash, 7, because a second hash would drop the entry
// before its age could.
TEST_F(FarFade, ATaggedPacketLivesForItsFrameAndTheNext) {
    fog_site(1500);
    const uint32_t key = fr::cache_key(kPacket);
    EXPECT_EQ(fr::packet_fade(key, 7), 4 * 192);
    next_frame();
    EXPECT_EQ(fr::packet_fade(key, 7), 4 * 192) << "frame n + 1";
    next_frame();
    EXPECT_EQ(fr::packet_fade(key, 7), -1) << "frame n + 2";
    EXPECT_EQ(vantorque_far_prim_id(key, 7), -1);
}

TEST_F(FarFade, AReusedAddressAnswersNothingAndIsDropped) {
    fog_site(1500);
    const uint32_t key = fr::cache_key(kPacket);
    // This 768 is the stored 4 * 192 for depth 1500, not the curve's upper limit, which happens to
    // be the same number.
    EXPECT_EQ(vantorque_far_prim_id(key, 0xAAAAu), 768) << "stamped with its first hash";
    EXPECT_EQ(vantorque_far_prim_id(key, 0xAAAAu), 768);
    EXPECT_EQ(vantorque_far_prim_id(key, 0xBBBBu), -1);
    EXPECT_EQ(vantorque_far_prim_id(key, 0xAAAAu), -1) << "gone";
}

// The GPU's primitive signature asks the cache through its precise hooks' slot.
TEST_F(FarFade, TheGpuAsksThroughItsSignatureSlot) {
    fog_site(1500);
    const auto map = gpu_precise_hooks()->map_signature;
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map(fr::cache_key(kPacket), 3), 768);
    EXPECT_EQ(map(fr::cache_key(kPacket) + 0x100, 3), -1);
}

TEST_F(FarFade, TheRelinkAsksForTheRoomObjectList) {
    constexpr uint32_t kList = 0x80100200u;
    int out = 99;
    EXPECT_FALSE(fr::relink_fade(kList, 2500, 3000, &out)) << "no list taken yet";
    cpu_state c = read(0x80043184u, 0x8F820494u, 2, 1000, 0x44, 0x80043FE0u);
    c.r[21] = kList;
    c.r[20] = 1500;
    vantorque_far_rendering_hook(&c, 0x80043184u, 0x8F820494u, 1);
    EXPECT_TRUE(fr::relink_fade(kList, 2500, 3000, &out));
    // The fade is held at 768 from depth 2000 on, so 2500 and 3000 differ by 0; the true result is
    // what says that the list is known.
    EXPECT_EQ(out, 0) << "both beyond the band end";
    EXPECT_TRUE(fr::relink_fade(kList, 1000, 2000, &out));
    EXPECT_EQ(out, 11);
    // The far end 2000 lies 1000 past the band's start, so its fade is the full 768 and the entry
    // holds four times that, 3072.
    EXPECT_EQ(fr::packet_fade(fr::cache_key(kList), 1), 4 * 768) << "the entry follows the far end";
    EXPECT_FALSE(fr::relink_fade(kList + 4, 1000, 2000, &out));
    EXPECT_FALSE(fr::relink_fade(kList, 1000, 2000, nullptr));
}

TEST_F(FarFade, AFilterMissTakesNoLock) {
    fog_site(1500);
    std::unique_lock<std::mutex> held(fr::lock());
    // A key whose filter bit is clear: with the lock held elsewhere the answer still comes.
    uint32_t clear = 0x4000;
    // The product's top 12 bits pick one of 4096 filter bits: 0x4000 gives 3558, which is bit 38
    // of word 55. The loop goes on until it finds a clear bit, since a set one would send the
    // lookup on to the lock.
    for (;; clear += 4) {
        const uint32_t bit = (clear * 0x9E3779B1u) >> 20;
        if (!((fr::filter()[bit >> 6].load() >> (bit & 63)) & 1)) break;
    }
    auto answer = std::async(std::launch::async, [clear] { return fr::packet_fade(clear, 0); });
    const bool came = answer.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // Unlocking before the checks lets a lookup that did block run to its end, so neither get()
    // nor the future's destructor can hang the test.
    held.unlock();
    EXPECT_TRUE(came);
    EXPECT_EQ(answer.get(), -1);
}

TEST_F(FarFade, TheRendererBandFollowsTheSmoothFade) {
    int start = 0, length = 0, shape = 0;
    fr::fade_band(&start, &length, &shape);
    EXPECT_EQ(start, 1000);
    EXPECT_EQ(length, 1000);
    EXPECT_EQ(shape, 2);
    EXPECT_EQ(fr::smooth_fade_on(), 1);
    view_fake::smooth = 0;
    EXPECT_EQ(fr::smooth_fade_on(), 0);
}

TEST_F(FarFade, TheRoomObjectsRegistrationWalksTexturedPolygons) {
    // A shaded textured quad (12 words), a line (skipped: not textured), a flat textured
    // triangle whose count does not match (skipped), then a zero count ends the walk.
    uint32_t at = kArea + 0x100;
    const uint32_t first = at;
    // The top byte counts the words after the header, so 12 means 13 words in memory and the next
    // packet starts 4 * 13 bytes on.
    fake::write32(at, 12u << 24);
    fake::write32(at + 4, 0x3C000000u);
    at += 4 * 13;
    const uint32_t line = at;
    fake::write32(at, 3u << 24);
    fake::write32(at + 4, 0x40000000u);
    at += 16;
    const uint32_t odd = at;
    fake::write32(at, 5u << 24);
    fake::write32(at + 4, 0x24000000u);
    at += 24;
    fake::write32(at, 0);
    const uint32_t end = at + 64;
    {
        // The caller holds the lock while the shared state is set and walked. The scope ends
        // before the lookups below, because one thread must not lock a std::mutex twice.
        std::lock_guard<std::mutex> hold(fr::lock());
        fr::state().vista_cursor = first;
        fr::state().frame.vista_reach = 100;
        fr::state().frame.vista_factor = 0.5;
        fr::register_object_packets(end);
    }
    uint32_t words[12];
    for (uint32_t i = 0; i < 12; ++i) words[i] = fake::read32(first + 4 + 4 * i);
    // The entry holds 4096 plus reach times factor, 100 * 0.5 = 50. It is asked for with the hash
    // of the quad's 12 words, the header left out.
    EXPECT_EQ(fr::packet_fade(fr::cache_key(first), gpu_fnv1a_words(words, 12)), 4096 + 50);
    EXPECT_EQ(fr::packet_fade(fr::cache_key(line), 0), -1);
    EXPECT_EQ(fr::packet_fade(fr::cache_key(odd), 0), -1);
    std::lock_guard<std::mutex> hold(fr::lock());
    EXPECT_TRUE(fr::packet_span_ok(kArea + 8, 16));
    EXPECT_FALSE(fr::packet_span_ok(kArea + 6, 16)) << "unaligned";
    EXPECT_FALSE(fr::packet_span_ok(kArea - 4, 16)) << "before the area";
    EXPECT_FALSE(fr::packet_span_ok(kArea + 0x10FF0, 32)) << "past its end";
}

}  // namespace
