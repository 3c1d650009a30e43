// Audio taps, the trace ring, the voice event ring and the snapshots; tap 2 read on one
// thread while another writes it.
#include <atomic>
#include <thread>
#include <vector>

#include "core/time/vblank.h"
#include "spu_bench.h"

namespace {

using namespace spu_test;

// Adds nothing to Spu. The tests feed the taps and both rings directly, or through register
// writes, and then read them back. Both rings work alike: a running count gives each entry its
// sequence number, and a read for n entries returns the newest n, oldest first, or fewer if fewer
// are held. Exact counts and sequences from 0 are expected, so each test relies on starting with
// empty counters.
class SpuDiag : public Spu {};

TEST_F(SpuDiag, TapCounts) {
    struct Case {
        const char* what;
        std::vector<int16_t> frames;
        uint64_t non_silent, loud;
        // Wider than a sample, because the magnitude of -32768 is 32768 and does not fit in 16
        // bits.
        int32_t peak;
    };
    // A frame counts once, by the larger magnitude of its two samples: (-257, 3) is one loud frame
    // with peak 257. Loud starts above 256, non-silent above 0.
    const Case cases[] = {
        {"(-32768, 0) is loud with peak 32768", {-32768, 0}, 1, 1, 32768},
        {"256 is not loud", {0, 256}, 1, 0, 256},
        {"257 is", {-257, 3}, 1, 1, 257},
        {"silence", {0, 0, 0, 0}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        audio_taps_reset();
        audio_tap_update(AUDIO_TAP_CD, c.frames.data(), static_cast<int32_t>(c.frames.size() / 2));
        const audio_tap_counts t = audio_tap_read(AUDIO_TAP_CD);
        EXPECT_EQ(t.frames, c.frames.size() / 2) << c.what;
        EXPECT_EQ(t.non_silent, c.non_silent) << c.what;
        EXPECT_EQ(t.loud, c.loud) << c.what;
        EXPECT_EQ(t.peak, c.peak) << c.what;
    }
    const int16_t f[2] = {1, 1};
    // Tap number 4 is out of range: the update is ignored, and the reads answer 0 frames and the
    // default rate of 44100.
    audio_tap_update(4, f, 1);
    EXPECT_EQ(audio_tap_frames(4), 0u);
    EXPECT_EQ(audio_tap_rate(4), 44100);
    audio_tap_set_rate(AUDIO_TAP_HOST, 48000);
    // A rate of 0 is refused and the 48000 set before it stays.
    audio_tap_set_rate(AUDIO_TAP_HOST, 0);
    EXPECT_EQ(audio_tap_rate(AUDIO_TAP_HOST), 48000);
}

TEST_F(SpuDiag, TraceRingKeepsTheNewest) {
    // The value recorded is the loop index, so it equals the entry's sequence number and shows
    // which 100 entries were overwritten.
    for (uint32_t i = 0; i < AUDIO_TRACE_ENTRIES + 100; ++i) audio_trace_record(AUDIO_TRACE_HOST_DISCARD, i, 0);
    EXPECT_EQ(audio_trace_count(), AUDIO_TRACE_ENTRIES + 100ull);
    std::vector<audio_trace_entry> e(10);
    ASSERT_EQ(audio_trace_read(e.data(), 10), 10u);
    for (uint32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(e[i].value, AUDIO_TRACE_ENTRIES + 90 + i);
        EXPECT_EQ(e[i].sequence, AUDIO_TRACE_ENTRIES + 90ull + i);
    }
    // Asks for five more than the ring can hold; the read gives the ring's size, starting at entry
    // 100.
    std::vector<audio_trace_entry> all(AUDIO_TRACE_ENTRIES + 5);
    EXPECT_EQ(audio_trace_read(all.data(), AUDIO_TRACE_ENTRIES + 5), AUDIO_TRACE_ENTRIES);
    EXPECT_EQ(all[0].value, 100u) << "the oldest kept";
    EXPECT_EQ(audio_trace_read(nullptr, 5), 0u);
}

TEST_F(SpuDiag, KindCountersAndTheSnapshot) {
    audio_stats s{};
    audio_stats_snapshot(&s);
    // With no entry of the kind the snapshot reports 0, so 0 here means "none" and not a measured
    // low.
    EXPECT_EQ(s.kind2_lowest, 0u) << "no kind 2 yet";
    audio_trace_set_marker(77);
    // Highest and lowest follow the third argument, 900 and 300; the 512 in the second plays no
    // part in them.
    audio_trace_record(AUDIO_TRACE_HOST_TAKE, 512, 900);
    audio_trace_record(AUDIO_TRACE_HOST_TAKE, 512, 300);
    audio_trace_record(AUDIO_TRACE_HOST_SKIP, 1, 0);
    audio_trace_record(AUDIO_TRACE_HOST_FADE_IN, 1, 0);
    audio_stats_snapshot(&s);
    EXPECT_EQ(s.kind2_count, 2u);
    EXPECT_EQ(s.kind2_highest, 900u);
    EXPECT_EQ(s.kind2_lowest, 300u);
    EXPECT_EQ(s.kind3_count, 1u);
    EXPECT_EQ(s.kind6_count, 1u);
    EXPECT_EQ(s.trace_total, 4u);
    audio_trace_entry e{};
    audio_trace_read(&e, 1);
    EXPECT_EQ(e.marker, 77u);
    // The reset returns how many trace entries there were, the four recorded above, and clears the
    // trace and the kind counters along with the taps.
    EXPECT_EQ(audio_taps_reset(), 4u);
    audio_stats_snapshot(&s);
    EXPECT_EQ(s.kind2_lowest, 0u);
    EXPECT_EQ(s.trace_total, 0u);
}

TEST_F(SpuDiag, RegisterWritesAreTraced) {
    // A register write is traced with the address as its value and the written halfword as its
    // limit.
    reg(SPU_REG_PMON_LO, 0x1234);
    audio_trace_entry e{};
    ASSERT_EQ(audio_trace_read(&e, 1), 1u);
    EXPECT_EQ(e.kind, AUDIO_TRACE_SPU_WRITE);
    EXPECT_EQ(e.value, SPU_REG_PMON_LO);
    EXPECT_EQ(e.limit, 0x1234u);
}

TEST_F(SpuDiag, HostTapReadOnAnotherThreadIsNeverTorn) {
    // Every update adds frames that are all loud: a consistent read always has
    // frames == non_silent == loud and the peak of the frames seen.
    std::atomic<bool> done{false};
    std::thread writer([&done] {
        std::vector<int16_t> block(2 * 64, 1000);
        for (int i = 0; i < 20000; ++i) audio_tap_update(AUDIO_TAP_HOST, block.data(), 64);
        done = true;
    });
    // The loop only gathers flags and the checks wait until the writer is joined. A std::thread
    // destroyed while still joinable ends the program.
    uint64_t reads = 0, last = 0;
    bool consistent = true, monotonic = true;
    // The second condition guarantees at least one read even if the writer finishes before the
    // loop starts.
    while (!done.load() || reads == 0) {
        const audio_tap_counts c = audio_tap_read(AUDIO_TAP_HOST);
        // A zero count is allowed, since a read can come before the first update; the peak is then
        // not yet 1000. A read that mixed two updates would show, for example, 128 frames but only
        // 64 loud.
        consistent &= c.frames == c.non_silent && c.frames == c.loud && (c.frames == 0 || c.peak == 1000);
        monotonic &= c.frames >= last;
        last = c.frames;
        ++reads;
    }
    writer.join();
    EXPECT_TRUE(consistent);
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(audio_tap_read(AUDIO_TAP_HOST).frames, 20000u * 64);
}

TEST_F(SpuDiag, VoiceEventRing) {
    for (int i = 0; i < 5; ++i) spu_event_record(SPU_EVENT_REPEAT, 2, static_cast<uint32_t>(i));
    std::vector<spu_event> e(3);
    ASSERT_EQ(spu_event_ring_read(e.data(), 3), 3u);
    EXPECT_EQ(e[0].value, 2u);
    EXPECT_EQ(e[2].value, 4u);
    EXPECT_EQ(e[2].sequence, 4u);
    EXPECT_EQ(spu_event_count(), 5u);
    // The clear also restarts the numbering, so the next event has sequence 0 again.
    spu_event_ring_clear();
    EXPECT_EQ(spu_event_count(), 0u);
    EXPECT_EQ(spu_event_ring_read(e.data(), 3), 0u);
    // The entries of before the clear are never read again.
    spu_event_record(SPU_EVENT_REPEAT, 3, 9);
    ASSERT_EQ(spu_event_ring_read(e.data(), 3), 1u);
    EXPECT_EQ(e[0].value, 9u);
    EXPECT_EQ(e[0].voice, 3);
    EXPECT_EQ(e[0].sequence, 0u);
}

TEST_F(SpuDiag, VoiceEventsCarryTheGuestFrame) {
    // One vertical blank period per step, so the count stands at 3 when the key on below records
    // its event.
    for (int i = 0; i < 3; ++i) sched_add_cycles(VBLANK_CYCLES_NTSC);
    ASSERT_EQ(vblank_count(), 3u);
    reg(SPU_REG_KON_LO, 1);
    spu_event e{};
    ASSERT_EQ(spu_event_ring_read(&e, 1), 1u);
    EXPECT_EQ(e.frame, 3u);
}

TEST_F(SpuDiag, Snapshots) {
    reg(SPU_REG_CONTROL, SPU_CNT_ENABLE | SPU_CNT_REVERB_WRITES);
    // The high register covers voices 16-23, so 0x00FF becomes bits 16-23 of the 32-bit masks. The
    // voices show as active at once, before any frame is mixed.
    reg(SPU_REG_KON_HI, 0x00FF);
    reg(SPU_REG_EON_LO, 0x0003);
    reg(SPU_REG_EON_LO + 2, 0x0001);
    // Bit 15 of a volume register selects a sweep. Voice 4's right side gives bit 4 of the right
    // mask, and the main right volume gives bit 1 of the main bits.
    reg(voice_reg(4, SPU_VOICE_VOL_R), 0x8000);
    reg(SPU_REG_MAIN_VOL_R, 0x8000);
    // The register counts in 8-byte units and the snapshot in bytes: 0x10 x 8 = 0x80.
    reg(SPU_REG_IRQ_ADDR, 0x10);
    spu_debug_info d{};
    spu_debug_snapshot(&d);
    EXPECT_EQ(d.kon, 0x00FF0000u);
    EXPECT_EQ(d.eon, 0x00010003u);
    EXPECT_EQ(d.reverb_enable, 1);
    EXPECT_EQ(d.irq_address, 0x80u);
    EXPECT_EQ(d.sweep_right_mask, 0x10u);
    EXPECT_EQ(d.sweep_left_mask, 0u);
    EXPECT_EQ(d.main_sweep_bits, 2u);
    EXPECT_EQ(d.active_mask, 0x00FF0000u);
    spu_voice_view v{};
    spu_voice_info(16, &v);
    EXPECT_EQ(v.active, 1u);
    spu.voices48 = 1;
    // The view still holds voice 16 with active 1, so the zeros checked below have to be written
    // by this call.
    spu_voice_info(24, &v);
    EXPECT_EQ(v.active, 0u) << "voice 24 gives zeros even in the 48-voice layout";
    EXPECT_EQ(v.address, 0u);
}

}  // namespace
