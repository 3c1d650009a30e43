// Sector reads: countdowns at both speeds, the data FIFO, the channel 3 word source,
// held and lost INT1, the ring, XA ends of file, and reads beyond the disc.
#include <cstring>
#include <fstream>

#include "cdrom_driver.h"
#include "core/bus/io.h"
#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "devices/cdrom/cdrom.h"
#include "devices/cdrom/cdrom_trace.h"
#include "devices/dma/dma.h"

namespace cdrom_test {
namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian assembly. Each byte is widened to uint32_t before its shift, so a last byte of
// 0x80 or more cannot shift into the sign of an int. The indexing is unchecked: the caller makes
// sure that at + 3 lies inside b.
uint32_t word_at(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The user words of sector lba, as a test reads them from offset `at` of the bytes.
void expect_user_data(const Bytes& b, uint32_t lba, size_t at = 0) {
    // Guards the unchecked reads of word_at. A failed ASSERT in a helper leaves only the helper,
    // so the calling test still runs on.
    ASSERT_GE(b.size(), at + 2048);
    for (uint32_t i = 0; i < 512; ++i) ASSERT_EQ(word_at(b, at + 4 * i), stamp(lba, i)) << "lba " << lba << " word " << i;
}

cdrom_snapshot snapshot() {
    cdrom_snapshot s;
    cdrom_debug_snapshot(&s);
    return s;
}

class Reads : public CdromTest {
protected:
    // Setmode, Setloc and ReadN, with their INT3s taken; returns the cycle of the ReadN.
    uint64_t start(uint8_t mode, uint32_t lba) {
        const uint64_t t0 = start_read(mode, lba);
        // 0x22 is the idle status 0x02 with the reading bit 0x20, which ReadN's own answer already
        // carries before a sector has arrived.
        EXPECT_EQ(read_answer.bytes, Bytes{0x22});
        return t0;
    }
};

// Both counts are CPU cycles: first runs from the ReadN to the first sector, following from one
// sector to the next. The first wait is twice a sector time, and double speed halves both.
struct SpeedCase {
    const char* name;
    uint8_t mode;
    uint32_t first, following;
};

class ReadSpeed : public Reads, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(ReadSpeed, SectorsArriveOnTheCountdown) {
    const SpeedCase& c = GetParam();
    // The counter is compared as a difference, so the test does not depend on what earlier reads
    // left in it.
    const uint64_t answers = cdrom_int1_count();
    const uint64_t t0 = start(c.mode, 16);
    // Due times add up from the ReadN, not from the previous interrupt, so time spent draining
    // must not shift later sectors. At double speed sector 0 is due at t0 + 451584 and sector 1 at
    // t0 + 677376, each answered CDROM_IRQ_DELAY later.
    uint64_t due = t0 + c.first;
    for (uint32_t k = 0; k < 4; ++k) {
        const Answer a = next();
        ASSERT_EQ(a.code, 1);
        EXPECT_EQ(a.bytes, Bytes{0x22});
        EXPECT_EQ(a.at, due + CDROM_IRQ_DELAY) << "sector " << k;
        EXPECT_EQ(read(0) & 0x40, 0) << "no data before the request";
        const Bytes data = drain(2048);
        expect_user_data(data, 16 + k);
        EXPECT_EQ(read(0) & 0x40, 0) << "drained";
        // Dropping the request lets the next pass load its sector afresh and find bit 0x40 clear
        // until then.
        request(0x00);
        due += c.following;
    }
    EXPECT_EQ(cdrom_int1_count() - answers, 4u);
}

// The last argument turns each case's name into the test name; gtest requires these to be unique
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Speeds, ReadSpeed,
                         ::testing::Values(SpeedCase{"normal", 0x00, 903168, 451584},
                                           SpeedCase{"double", 0x80, 451584, 225792}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Reads, ChannelThreeMovesTheSectorWordByWord) {
    start(0x80, 20);
    // No sector has arrived yet: before a load the count follows from the mode, 2048 bytes or 512
    // words.
    EXPECT_EQ(cdrom_dma_words_pending(), 512u);
    ASSERT_EQ(next().code, 1);
    // Without the request a fetch is refused and the word reads as 0. Nothing is consumed by it,
    // since the loop below still starts at word 0.
    EXPECT_EQ(cdrom_dma_fetch(), 0) << "request bit 7 clear";
    EXPECT_EQ(cdrom_dma_read_word(), 0u);
    request(0x80);
    EXPECT_EQ(read(0) & 0x40, 0x40);
    EXPECT_EQ(cdrom_dma_words_pending(), 512u);
    for (uint32_t i = 0; i < 512; ++i) {
        ASSERT_EQ(cdrom_dma_fetch(), 1) << i;
        ASSERT_EQ(cdrom_dma_read_word(), stamp(20, i)) << i;
    }
    EXPECT_EQ(cdrom_dma_fetch(), 0);
    EXPECT_EQ(cdrom_dma_read_word(), 0u);
    // Reading on does not move the Setloc target, though the drive is already past sector 20.
    EXPECT_EQ(cdrom_setloc_lba(), 20);
}

TEST_F(Reads, WholeSectorsFromTheHeaderOn) {
    start(0xA0, 30);
    // Mode bit 0x20 selects 2340 bytes, 585 words: 4 of header, 8 of subheader, 2048 of user data
    // and 280 behind them. User data therefore starts at offset 12.
    EXPECT_EQ(cdrom_dma_words_pending(), 585u);
    ASSERT_EQ(next().code, 1);
    const Bytes b = drain(2340);
    // The header time is BCD and counts the 150 frames before LBA 0: LBA 30 is frame 180, so
    // 00:02:30. Then come the mode byte 2 and the four subheader bytes, stored twice.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 12), (Bytes{0x00, 0x02, 0x30, 0x02, 0x01, 0x00, 0x08, 0x00, 0x01, 0x00, 0x08, 0x00}));
    expect_user_data(b, 30, 12);
    // With the FIFO drained, the count is the mode's sector size again, not 0.
    EXPECT_EQ(cdrom_dma_words_pending(), 585u);
}

TEST_F(Reads, WholeSectorsOfACookedImageAreMadeUp) {
    std::string iso;
    // 40 sectors of user data only, 2048 bytes each, so that LBA 35 lies within the image.
    for (uint32_t lba = 0; lba < 40; ++lba)
        for (uint32_t i = 0; i < 512; ++i) {
            const uint32_t w = stamp(lba, i);
            iso.append(reinterpret_cast<const char*>(&w), 4);
        }
    mount(dir.write("cooked.iso", iso));
    start(0xA0, 35);
    ASSERT_EQ(next().code, 1);
    request(0x80);
    // A cooked image has nothing behind the user data, so the loaded sector is 12 made-up bytes
    // and 2048 real ones: 2060 bytes, 515 words rather than 585.
    EXPECT_EQ(cdrom_dma_words_pending(), 515u);
    const Bytes b = drain(2060);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 12), (Bytes{0x00, 0x02, 0x35, 0x02, 0, 0, 0, 0, 0, 0, 0, 0}));
    expect_user_data(b, 35, 12);
    // GetlocL of a sector without a raw header: mode byte 2, no subheader.
    EXPECT_EQ(run(0x10).bytes, (Bytes{0x00, 0x02, 0x35, 0x02, 0x00, 0x00, 0x00, 0x00}));
}

TEST_F(Reads, RequestReloadsADrainedSector) {
    start(0x80, 5);
    ASSERT_EQ(next().code, 1);
    expect_user_data(drain(2048), 5);
    // Clearing the request and setting it again rewinds to word 0 of the same sector; no new
    // sector has to arrive in between.
    request(0x00);
    expect_user_data(drain(2048), 5);
}

TEST_F(Reads, PositionAnswersWhileReading) {
    start(0x80, 16);
    ASSERT_EQ(next().code, 1);
    // The last sector read is LBA 16 (disc time 00:02:16); the read position is the next one.
    EXPECT_EQ(run(0x10).bytes, (Bytes{0x00, 0x02, 0x16, 0x02, 0x01, 0x00, 0x08, 0x00}));
    // Track 1, index 1, then the time within the track, 00:00:17, and the time on the disc,
    // 00:02:17, all in BCD. The two differ by the two seconds before LBA 0.
    EXPECT_EQ(run(0x11).bytes, (Bytes{0x01, 0x01, 0x00, 0x00, 0x17, 0x00, 0x02, 0x17}));
}

TEST_F(Reads, SectorReadDuringAnInterruptIsHeld) {
    const cdrom_snapshot base = snapshot();  // the counters live for the whole run
    start(0x80, 40 + 10);
    // wait_irq leaves INT1 flagged, which is what makes the next sector wait.
    ASSERT_TRUE(wait_irq());
    EXPECT_EQ(flag(), 1);
    EXPECT_EQ(cdrom_next_event(0xFF), 0u) << "the flag until the acknowledge";
    // CDROM_IRQ_DELAY of the countdown to sector 51 has already passed while INT1 of sector 50 was
    // on its way.
    EXPECT_EQ(cdrom_next_step(), CDROM_SECTOR_CYCLES_2X - CDROM_IRQ_DELAY) << "the countdown, not the flag";
    pass(CDROM_SECTOR_CYCLES_2X);  // the next sector arrives while INT1 is flagged
    EXPECT_EQ(snapshot().held, 1);
    EXPECT_EQ(snapshot().int1_pended - base.int1_pended, 1u);
    const uint64_t acked = now();
    ack();
    // 499 cycles and then one more pin the exact cycle on which the held code is flagged.
    pass(499);
    EXPECT_EQ(flag(), 0);
    pass(1);
    EXPECT_EQ(flag(), 1) << "held INT1 answered 500 cycles after the acknowledge";
    ASSERT_TRUE(wait_irq());
    EXPECT_EQ(now() - acked, 500 + CDROM_IRQ_DELAY);
    const Bytes data = drain(2048);
    ack();
    // Sector 50 was never requested; the request made under the held INT1 loads the sector that
    // INT1 stands for.
    expect_user_data(data, 51);
    EXPECT_EQ(snapshot().int1_lost - base.int1_lost, 0u);
}

TEST_F(Reads, OlderHeldSectorIsLost) {
    const cdrom_snapshot base = snapshot();
    start(0x80, 60);
    ASSERT_TRUE(wait_irq());
    // Sectors 61 and 62 both arrive behind the flagged INT1 of 60. Only one can be held, so 62
    // replaces 61 and one INT1 is lost.
    pass(2 * CDROM_SECTOR_CYCLES_2X);
    EXPECT_EQ(snapshot().int1_lost - base.int1_lost, 1u);
    ack();
    const Answer a = next();
    EXPECT_EQ(a.code, 1);
    expect_user_data(drain(2048), 62);
}

TEST_F(Reads, UnloadedSlotsAreDropped) {
    const cdrom_snapshot base = snapshot();
    start(0x80, 70);
    // The ring has eight slots. Sectors 70 to 77 fill it without being requested; the ninth, 78,
    // overwrites a slot that was never loaded and counts as dropped.
    for (int k = 0; k < 8; ++k) ASSERT_EQ(next().code, 1);
    EXPECT_EQ(snapshot().ring_dropped - base.ring_dropped, 0u);
    ASSERT_EQ(next().code, 1);
    EXPECT_EQ(snapshot().ring_dropped - base.ring_dropped, 1u);
}

TEST_F(Reads, ReadAtTheSameTargetGoesOn) {
    const uint64_t t0 = start(0x80, 90);
    // The second ReadN comes in the middle of the first countdown and must leave it running.
    pass(100000);
    EXPECT_EQ(run(0x06).bytes, Bytes{0x22});
    const Answer a = next();
    EXPECT_EQ(a.code, 1);
    EXPECT_EQ(a.at, t0 + 451584 + CDROM_IRQ_DELAY) << "not restarted";
    seek_to(100);
    // Taken before the ReadN is written, because the new countdown of 451584 cycles starts at that
    // command.
    const uint64_t t1 = now();
    run(0x06);
    const Answer b = next();
    EXPECT_EQ(b.at, t1 + 451584 + CDROM_IRQ_DELAY) << "a new target restarts";
    expect_user_data(drain(2048), 100);
}

struct XaEndCase {
    const char* name;
    uint8_t mode;
    Bytes codes;      // answers from the sector before the end of file on
    bool keeps_reading;
};

class XaEnd : public Reads, public ::testing::WithParamInterface<XaEndCase> {};

TEST_P(XaEnd, EndOfFileAnswersInt4) {
    const XaEndCase& c = GetParam();
    // Setfilter to file 1, channel 0. It matters to the cases whose mode has the filter bit 0x08.
    run(0x0D, {0x01, 0x00});
    start(c.mode, kXaEndSector - 1);
    for (uint8_t code : c.codes) EXPECT_EQ(next().code, code);
    EXPECT_EQ(cdrom_data_reading(), c.keeps_reading ? 1 : 0);
}

// Mode bit 0x08 filters and 0x02 pauses automatically. The end of file answers 4 in place of 1 in
// each case, but only autopause stops the read there, so its list has no further 1.
INSTANTIATE_TEST_SUITE_P(Reads, XaEnd,
                         ::testing::Values(XaEndCase{"unfiltered", 0x80, {1, 4, 1}, true},
                                           XaEndCase{"filtered", 0x88, {1, 4, 1}, true},
                                           XaEndCase{"filtered_autopause", 0x8A, {1, 4}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Reads, SeekBeyondTheDiscReadsZeros) {
    // 60:00:00 in BCD is LBA 60 * 60 * 75 - 150 = 269850, far behind the test image. The seek
    // still completes with INT2 and the read still delivers full sectors.
    run(0x02, {0x60, 0x00, 0x00});
    run(0x15);
    ASSERT_EQ(next().code, 2);
    run(0x0E, {0x80});
    EXPECT_EQ(run(0x06).code, 3);
    ASSERT_EQ(next().code, 1);
    EXPECT_EQ(drain(2048), Bytes(2048, 0));
}

TEST_F(Reads, PauseEndsTheRead) {
    start(0x80, 10);
    ASSERT_EQ(next().code, 1);
    EXPECT_EQ(run(0x09).bytes, Bytes{0x02});
    EXPECT_EQ(next().code, 2);
    // Ten million cycles are more than 44 sector times at double speed, so a read that went on
    // would have shown itself.
    EXPECT_FALSE(wait_irq(10000000));
    EXPECT_EQ(cdrom_data_reading(), 0);
}

TEST_F(Reads, StatusShowsAStarvedRing) {
    start(0x80, 10);
    ASSERT_TRUE(wait_irq());
    expect_user_data(drain(2048), 10);
    pass(CDROM_SECTOR_CYCLES_2X);  // the next sector is held behind the unacknowledged INT1
    const uint64_t before = snapshot().ring_starved;
    read(2);  // FIFO empty, a newer sector waits in the ring
    EXPECT_EQ(snapshot().ring_starved, before + 1);
}


// Channel 3 programmed through the bus: to RAM, one block of `words`, started at once.
void start_channel_three(uint32_t address, uint32_t words) {
    // DPCR has four bits per channel with the enable on top, so channel 3 is enabled by bit 15.
    // The OR keeps the other channels' settings.
    io_write32(DMA_REG_DPCR, io_read32(DMA_REG_DPCR) | 0x8000u);
    io_write32(DMA_REG_BASE + 0x30, address);
    io_write32(DMA_REG_BASE + 0x34, words);
    // The control register goes last: its write starts the transfer with the address and block
    // size already in place.
    io_write32(DMA_REG_BASE + 0x38, DMA_CHCR_START | DMA_CHCR_TRIGGER);
}

void expect_ram_sector(uint32_t address, uint32_t lba) {
    for (uint32_t i = 0; i < 512; ++i) ASSERT_EQ(mem_read32(address + 4 * i), stamp(lba, i)) << "lba " << lba << " word " << i;
}

TEST_F(Reads, DmaMovesTheSectorIntoRam) {
    start(0x80, 24);
    ASSERT_EQ(next().code, 1);
    request(0x80);
    start_channel_three(0x40000, 0);  // block size 0: the words of the sector in the FIFO
    EXPECT_EQ(dma_cdrom_active(), 1);
    pass(600);
    EXPECT_EQ(dma_cdrom_active(), 0);
    expect_ram_sector(0x40000, 24);
    EXPECT_EQ(cdrom_dma_fetch(), 0);
}

TEST_F(Reads, SectorArrivingDuringDmaFeedsItWithoutInt1) {
    start(0x80, 110);
    ASSERT_TRUE(wait_irq());  // INT1 of LBA 110 stays flagged
    request(0x80);
    // 1024 words are two sectors, but the FIFO holds only one. The transfer stops after 512 words
    // and stays active until sector 111 arrives.
    start_channel_three(0x50000, 1024);
    pass(1000);
    EXPECT_EQ(dma_cdrom_active(), 1) << "half moved, waiting for the drive";
    const uint64_t answers = cdrom_int1_count();
    // Sector 111 is due CDROM_IRQ_DELAY + 1000 cycles before this span ends, which leaves time to
    // move it, while 112 is still to come. The last read event is therefore that of 111.
    pass(CDROM_SECTOR_CYCLES_2X);
    EXPECT_EQ(dma_cdrom_active(), 0);
    expect_ram_sector(0x50000, 110);
    expect_ram_sector(0x50000 + 2048, 111);
    EXPECT_EQ(cdrom_int1_count(), answers) << "the sector went to DMA quietly";
    EXPECT_EQ(snapshot().held, 0);
    cdrom_read_event r;
    ASSERT_EQ(cdrom_read_event_get(cdrom_read_event_count() - 1, &r), 1);
    EXPECT_EQ(r.lba, 111);
    EXPECT_EQ(r.flags, CDROM_RE_DELIVERED | CDROM_RE_DMA);
}

}  // namespace
}  // namespace cdrom_test
