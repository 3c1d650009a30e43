// Load detection: bursts of sector reads in the activity ring, the recently-active
// answer around a read and an XA stream, and the copy of the newest records.
#include "cdrom_driver.h"
#include "core/time/vblank.h"
#include "devices/cdrom/cdaudio.h"
#include "devices/cdrom/cdrom.h"
#include "devices/cdrom/cdrom_accel.h"

namespace cdrom_test {
namespace {

class Activity : public CdromTest {
protected:
    void SetUp() override {
        CdromTest::SetUp();
        // Reads take a few thousand cycles, well inside the frame they start in.
        cdrom_set_delay_cap(4096);
        cdrom_force_speed_divisor(0);
        // Far enough from any record an earlier case left.
        run_to_frame(frame() + 2 * CDROM_ACTIVITY_GAP_FRAMES);
    }
    static uint32_t frame() { return uint32_t(vblank_count()); }
    // Guest time passes to the start of frame f.
    void run_to_frame(uint32_t f) {
        while (frame() < f) {
            const uint32_t left = timers_cycles_to_vblank();
            pass(left ? left : 1);
        }
    }
    // One sector read at the start of frame f; the drive is idle again after it.
    void read_sector_at(uint32_t f, uint32_t lba = 16) {
        run_to_frame(f);
        start_read(0x80, lba);
        EXPECT_EQ(cdrom_recent_activity(), 1) << "reading";
        ASSERT_EQ(next().code, 1);
        halt();
        ASSERT_EQ(frame(), f) << "the read stayed in its frame";
    }
    static cdrom_activity_record newest() {
        cdrom_activity_record r{};
        EXPECT_EQ(cdrom_activity_copy(&r, 1), 1);
        return r;
    }
};

struct GapCase {
    uint32_t frames;
    uint32_t records;  // begun by the two reads
};

class ActivityGap : public Activity, public ::testing::WithParamInterface<GapCase> {};

TEST_P(ActivityGap, CloseReadsExtendOneRecord) {
    const GapCase& c = GetParam();
    const uint32_t before = cdrom_activity_count();
    const uint32_t f0 = frame();
    read_sector_at(f0);
    read_sector_at(f0 + c.frames, 17);
    EXPECT_EQ(cdrom_activity_count() - before, c.records);
    const cdrom_activity_record r = newest();
    EXPECT_EQ(r.start_frame, c.records == 1 ? f0 : f0 + c.frames);
    EXPECT_EQ(r.end_frame, f0 + c.frames);
    EXPECT_EQ(r.sectors, c.records == 1 ? 2u : 1u);
    EXPECT_LE(r.start_ms, r.end_ms);
    EXPECT_EQ(r.rate, 4096) << "the instant budget";
    EXPECT_EQ(r.divisor, 0);
}

INSTANTIATE_TEST_SUITE_P(Activity, ActivityGap,
                         ::testing::Values(GapCase{0, 1}, GapCase{20, 1}, GapCase{30, 1}, GapCase{31, 2}),
                         [](const auto& info) { return "gap" + std::to_string(info.param.frames); });

TEST_F(Activity, RecentForThirtyFramesAfterTheLastSector) {
    const uint32_t f0 = frame();
    read_sector_at(f0);
    EXPECT_EQ(cdrom_recent_activity(), 1);
    run_to_frame(f0 + 30);
    EXPECT_EQ(cdrom_recent_activity(), 1);
    run_to_frame(f0 + 31);
    EXPECT_EQ(cdrom_recent_activity(), 0);
    start_read(0x80, 20);
    EXPECT_EQ(cdrom_recent_activity(), 1) << "reading, before its first sector";
}

TEST_F(Activity, AnXaStreamIsNoLoad) {
    start_read(0xC0, kXaEndSector);  // the sector of the XA audio file plays
    pass(CDROM_SECTOR_CYCLES_1X);
    EXPECT_EQ(cdaudio_state_record()->xa_streaming, 1);
    EXPECT_EQ(cdrom_recent_activity(), 0);
}

TEST_F(Activity, RouteReadsRecordTheRouteRate) {
    const int32_t entries[] = {30};
    ASSERT_EQ(cdrom_add_route(25, entries, 1, 128), 1);
    seek_to(25);
    read_sector_at(frame(), 30);
    const cdrom_activity_record r = newest();
    EXPECT_EQ(r.rate, 128);
    EXPECT_EQ(r.divisor, 0);
    cdrom_force_speed_divisor(4);
    seek_to(60);  // leaves the route
    read_sector_at(frame(), 60);
    EXPECT_EQ(newest().rate, 4096);
    EXPECT_EQ(newest().divisor, 4);
}

TEST_F(Activity, CopyGivesTheNewestFirst) {
    const uint32_t before = cdrom_activity_count();
    const uint32_t f0 = frame();
    const uint32_t gap = CDROM_ACTIVITY_GAP_FRAMES + 1;
    for (uint32_t i = 0; i < 130; ++i) read_sector_at(f0 + i * gap, 50 + i % 90);  // past the XA end of file
    EXPECT_EQ(cdrom_activity_count() - before, 130u);

    cdrom_activity_record five[6] = {};
    EXPECT_EQ(cdrom_activity_copy(five, 5), 5);
    for (uint32_t k = 0; k < 5; ++k) {
        EXPECT_EQ(five[k].start_frame, f0 + (129 - k) * gap) << k;
        EXPECT_EQ(five[k].sectors, 1u);
    }
    EXPECT_EQ(five[5].sectors, 0u) << "only five written";

    std::vector<cdrom_activity_record> all(200);
    EXPECT_EQ(cdrom_activity_copy(all.data(), 200), CDROM_ACTIVITY_RECORDS);
    EXPECT_EQ(all[CDROM_ACTIVITY_RECORDS - 1].start_frame, f0 + 2 * gap) << "the oldest kept";
    EXPECT_EQ(cdrom_activity_copy(all.data(), 0), 0);
    EXPECT_EQ(cdrom_activity_copy(nullptr, 5), 0);
}

}  // namespace
}  // namespace cdrom_test
