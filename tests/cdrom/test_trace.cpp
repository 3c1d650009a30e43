// The trace rings, the timing statistics and the diagnostic accessors.
#include <cstring>
#include <string>

#include "cdrom_driver.h"
#include "devices/cdrom/cdrom.h"
#include "devices/cdrom/cdrom_trace.h"

namespace cdrom_test {
namespace {

std::string timing() { return written(cdrom_timing_json); }

TEST_F(CdromTest, EventRingWrapsAndKeepsSequenceNumbers) {
    const cdrom_event* ring;
    // A single record, the disc-present note, is already in the ring when the body starts, so the
    // reads below take sequence numbers from 1 up.
    ASSERT_EQ(cdrom_event_ring(&ring), 1u);
    EXPECT_EQ(ring[0].kind, 'N');
    EXPECT_EQ(ring[0].val, 1u) << "disc present";
    for (uint32_t i = 0; i < CDROM_EVENT_RING; ++i) read(0);
    // The returned value counts records since the last clear and runs past the ring's size. Record
    // CDROM_EVENT_RING wraps to slot 0 and overwrites the 'N' record, which leaves sequence 1 in
    // slot 1 as the oldest.
    EXPECT_EQ(cdrom_event_ring(&ring), CDROM_EVENT_RING + 1u);
    EXPECT_EQ(ring[1].seq, 1u) << "the oldest live record";
    EXPECT_EQ(ring[0].seq, uint64_t(CDROM_EVENT_RING));
    EXPECT_EQ(ring[0].kind, 'R');
    EXPECT_EQ(ring[0].addr, CDROM_REG_BASE);
    EXPECT_EQ(ring[0].val, 0x18u);
    EXPECT_EQ(ring[0].w, 1);
    cdrom_event_ring_clear();
    // A null pointer asks for the count alone.
    EXPECT_EQ(cdrom_event_ring(nullptr), 0u);
    // After a clear the sequence starts again: the live record is the new one.
    read(0);
    ASSERT_EQ(cdrom_event_ring(&ring), 1u);
    EXPECT_EQ(ring[0].seq, 0u);
    EXPECT_EQ(ring[0].kind, 'R');
}

TEST_F(CdromTest, EventRingRecordsTheAnswerCycle) {
    // Without this clear the disc-present record would stand in front of the expected letters.
    cdrom_event_ring_clear();
    command(0x01);
    ASSERT_TRUE(wait_irq());
    const cdrom_event* ring;
    const uint64_t n = cdrom_event_ring(&ring);
    std::string kinds;
    // Plain indexing from 0 gives the records in order only while the count stays below the ring's
    // size, as it does with these five.
    for (uint64_t i = 0; i < n; ++i) kinds += char(ring[i].kind);
    // index write, command write, command, answer, raise
    EXPECT_EQ(kinds, "WWCIF");
    EXPECT_EQ(ring[3].val, 3u);
    EXPECT_EQ(ring[4].irq_flag, 3);
    EXPECT_STREQ(cdrom_event_kind_name('F'), "fire_irq");
    EXPECT_STREQ(cdrom_event_kind_name('Q'), "unknown");
}

TEST_F(CdromTest, ReadEventsOlderThanTheRingAreGone) {
    run(0x0E, {0x80});
    run(0x06);
    // INT1 is never acknowledged: every sector is read and held, one record each.
    const uint64_t first = cdrom_read_event_count();
    // Eight sector times more than the ring holds leave room for the delay before the first
    // sector, so the ring is sure to be lapped.
    pass(uint64_t(CDROM_READ_EVENT_RING + 8) * CDROM_SECTOR_CYCLES_2X);
    const uint64_t count = cdrom_read_event_count();
    ASSERT_GT(count - first, uint64_t(CDROM_READ_EVENT_RING));
    cdrom_read_event r;
    EXPECT_EQ(cdrom_read_event_get(count - 1, &r), 1);
    EXPECT_EQ(r.flags & CDROM_RE_HELD, CDROM_RE_HELD);
    // Valid numbers run from count - CDROM_READ_EVENT_RING to count - 1. For a ring of N and a
    // count of N + 8, number 8 can still be read, while 7 is overwritten and N + 8 is not yet
    // written.
    EXPECT_EQ(cdrom_read_event_get(count - CDROM_READ_EVENT_RING, &r), 1);
    EXPECT_EQ(cdrom_read_event_get(count - CDROM_READ_EVENT_RING - 1, &r), 0);
    EXPECT_EQ(cdrom_read_event_get(count, &r), 0);
    EXPECT_EQ(cdrom_read_event_get(count - 1, nullptr), 0);
}

TEST_F(CdromTest, TimingWindowWithoutSectors) {
    cdrom_timing_window_reset();
    pass(1000);
    const std::string t = timing();
    // With no records the averages have nothing to divide by and must print as 0, while the window
    // still measures the 1000 cycles passed since its reset.
    EXPECT_NE(t.find("\"records\":0,\"dropped\":0,\"data_sectors\":0,"), std::string::npos) << t;
    EXPECT_NE(t.find("\"late_cycles_avg\":0,"), std::string::npos) << t;
    EXPECT_NE(t.find("\"arm_delay_avg\":0,"), std::string::npos) << t;
    EXPECT_NE(t.find("\"exposure_delay_avg\":0,"), std::string::npos) << t;
    EXPECT_NE(t.find("\"data_span_cycles\":0,\"window_cycles\":1000,"), std::string::npos) << t;
    char small[4] = {'x', 'x', 'x', 'x'};
    // A size of 0 leaves no room even for a terminator, so the buffer must stay untouched. The
    // null call further down has no expectation: it passes by returning.
    cdrom_timing_json(small, 0);
    EXPECT_EQ(small[0], 'x');
    cdrom_timing_json(nullptr, 100);
}

TEST_F(CdromTest, TimingWindowOverARead) {
    // The reset comes before the read command, so the window also counts the stream's start.
    cdrom_timing_window_reset();
    run(0x0E, {0x80});
    seek_to(16);
    run(0x06);
    // Taking exactly three sectors before the pause fixes the sector counts at 3. They have two
    // gaps between them, so the data span of 451584 cycles is 2 x 225792.
    for (int k = 0; k < 3; ++k) ASSERT_EQ(next().code, 1);
    EXPECT_EQ(run(0x09).code, 3);
    const std::string t = timing();
    const char* expected[] = {
        "\"stream_starts\":1,", "\"records\":3,", "\"data_sectors\":3,", "\"schedule_exact\":3,",
        "\"schedule_late\":0,", "\"late_bins\":[3,0,0,0,0],", "\"irq_armed\":3,", "\"arm_delay_max\":0,",
        "\"intc_exposed\":3,", "\"exposure_delay_avg\":5000,", "\"exposure_over_1x_sector\":0,", "\"pended\":0,",
        "\"data_span_cycles\":451584,", "\"read_start_count\":1,\"read_start_cycles\":451584,", "\"pause_count\":1,",
        "\"seek_count\":0,"};
    // The comma closing each fragment keeps a value from matching a longer one: "records":3, does
    // not match 30.
    for (const char* e : expected) EXPECT_NE(t.find(e), std::string::npos) << e << " in " << t;
}

TEST_F(CdromTest, SectorRingAndDump) {
    cdrom_sector_ring_clear();
    run(0x0E, {0x80});
    seek_to(33);
    run(0x06);
    ASSERT_EQ(next().code, 1);
    const cdrom_sector_record* ring;
    ASSERT_EQ(cdrom_sector_ring(&ring), 1u);
    EXPECT_EQ(ring[0].lba, 33);
    EXPECT_EQ(ring[0].size, 2048);
    EXPECT_EQ(ring[0].have_raw, 1);
    EXPECT_EQ(ring[0].header_mode, 2);
    EXPECT_EQ(ring[0].file, 1);
    EXPECT_EQ(ring[0].submode, 0x08);
    EXPECT_EQ(ring[0].delivered, 1);
    // The ring keeps just the first 128 bytes of a sector, so the check on its data uses word 1,
    // at byte 4. Words near the sector's end have to come from cdrom_sector_dump.
    EXPECT_EQ(ring[0].kept, 128);
    uint32_t w;
    std::memcpy(&w, ring[0].data + 4, 4);
    EXPECT_EQ(w, stamp(33, 1));

    uint8_t out[16];
    cdrom_sector_info info;
    // From offset 2040 only 2048 - 2040 = 8 of the 16 bytes asked for exist. Byte 4 of the output
    // is then sector byte 2044, which is word 511.
    EXPECT_EQ(cdrom_sector_dump(2040, 16, out, &info), 8u) << "bounded by the sector";
    std::memcpy(&w, out + 4, 4);
    EXPECT_EQ(w, stamp(33, 511));
    EXPECT_EQ(info.last.lba, 33);
    EXPECT_EQ(info.last.size, 2048);
    EXPECT_EQ(info.last.mode, 0x80);
    // An offset equal to the sector's size is already past its data, and a null output takes no
    // bytes; both give 0.
    EXPECT_EQ(cdrom_sector_dump(2048, 16, out, &info), 0u);
    EXPECT_EQ(cdrom_sector_dump(0, 16, nullptr, &info), 0u);
    EXPECT_EQ(cdrom_disc_leadout(), kDataSectors + kAudioSectors);
    EXPECT_EQ(cdrom_disc_track_count(), 2);
}

}  // namespace
}  // namespace cdrom_test
