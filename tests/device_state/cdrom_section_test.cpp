// Section 11: a read saved with sectors in the ring and a GetID answer saved 1,000 cycles
// before it is due go on after a reset and a load as without the save; the base-only form
// and the lid; refusals that leave the controller and the player as they were.
#include <cstring>
#include <vector>

#include "cdrom_driver.h"
#include "core/bus/irq.h"
#include "devices/cdrom/cdaudio.h"
#include "devices/cdrom/cdrom.h"
#include "devices/cdrom/cdrom_internal.h"
#include "devices/state_io.h"

namespace cdrom_test {
namespace {

using Bytes = std::vector<uint8_t>;

// Offsets into a saved section, where the refusal test plants bad values. The base block comes
// first, then the CDF2 block: five 32-bit words (tag, ring_read, ring_write, held_slot, held
// delivery), hence the 20, then the ring's slots.
constexpr size_t kCdf2 = CDROM_STATE_BASE_SIZE;
constexpr size_t kSlot0 = kCdf2 + 20;
// A slot is its sector bytes, then two 32-bit words: loaded, then len.
constexpr size_t kSlotBytes = CDROM_SECTOR_BYTES + 8;
constexpr size_t kReadMsf = 4807;  // the read position: minute, second, frame
// Past the three 32-bit words of the position and two single bytes: 4807 + 14 = 4821.
constexpr size_t kReadDelay = kReadMsf + 14;
constexpr size_t kCddaCountdown = kReadDelay + 4 + 3 + 12;  // after the filter bytes and play, track, LBA

// Writes v low byte first, the section's byte order: 2341 (0x925) goes in as 25 09 00 00.
void put32(Bytes& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = uint8_t(v >> (8 * i));
}

Bytes saved() {
    Bytes s(cdrom_state_size());
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, so they compile only in
    // functions returning void.
    EXPECT_EQ(cdrom_save_state(s.data()), 1);
    return s;
}

// One interrupt as the guest takes it: its code, when it came (from the save), the
// response, and for INT1 the sector's words through channel 3's source.
struct Taken {
    uint8_t code;
    // Relative to the save or the load, so that two runs starting at different clock values can be
    // compared.
    uint64_t at;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> words;
    // Memberwise, so comparing two runs covers codes, times, responses and sector data together.
    bool operator==(const Taken&) const = default;
};

class CdromSection : public CdromTest {
protected:
    // Takes the next n interrupts in order and advances the guest's time as it goes. The caller
    // passes the time the run starts from, which must not be later than the first interrupt, as
    // the difference is unsigned.
    std::vector<Taken> take(int n, uint64_t from) {
        std::vector<Taken> out;
        for (int k = 0; k < n; ++k) {
            const Answer a = next();
            Taken t{a.code, a.at - from, a.bytes, {}};
            if (a.code == 1) {
                // The sector is read out to its end before the next interrupt is taken, so both
                // runs empty the ring at the same pace.
                request(0x80);
                while (cdrom_dma_fetch()) t.words.push_back(cdrom_dma_read_word());
            }
            out.push_back(t);
        }
        return out;
    }
    // Saves, takes n interrupts, then resets, loads and takes them again: the same.
    std::vector<Taken> resumes_after_load(int n) {
        // The save has to come before the reference run, which takes interrupts and moves the
        // controller on.
        const Saved section = save_all();
        const std::vector<Taken> reference = take(n, now());
        reload(section);
        // now() is read again here: the reference run has moved the clock, and times count from
        // the load.
        const std::vector<Taken> resumed = take(n, now());
        EXPECT_EQ(resumed, reference);
        return resumed;
    }
    // The section with the interrupt controller's registers, which travel in a section
    // of their own.
    struct Saved {
        Bytes section;
        uint32_t stat, mask;
    };
    static Saved save_all() { return {saved(), irq_stat(), irq_mask()}; }
    // A reset, then the sections.
    void reload(const Saved& s) {
        // The mount comes first so that nothing of the earlier run survives except through the
        // section. The interrupt registers go last, so their saved values replace whatever the
        // mount and the load left there.
        mount(disc);
        ASSERT_EQ(cdrom_load_state(s.section.data(), uint32_t(s.section.size())), 1);
        irq_restore_registers(s.stat, s.mask);
    }
    // For edited or shortened sections. The current interrupt registers are read before the mount
    // and put back after the load.
    void reload(const Bytes& section) { reload(Saved{section, irq_stat(), irq_mask()}); }
};

TEST_F(CdromSection, ReadSavedWithSectorsInTheRingGoesOn) {
    start_read(0x80, 20);
    ASSERT_EQ(next().code, 1);
    ASSERT_TRUE(wait_irq());   // INT1 of the second sector stays flagged...
    pass(2 * CDROM_SECTOR_CYCLES_2X + 1234);  // ...while two more come into the ring
    int in_ring = 0;
    // Counts slots that hold bytes not yet read out. Without at least two of them the save would
    // not exercise the ring.
    for (const cdrom_ring_slot& slot : cdrom.ring) in_ring += slot.len > 0 && slot.loaded < slot.len;
    ASSERT_GE(in_ring, 2);
    const std::vector<Taken> taken = resumes_after_load(5);
    for (size_t k = 0; k < taken.size(); ++k) {
        EXPECT_EQ(taken[k].code, 1) << k;
        ASSERT_EQ(taken[k].words.size(), 512u) << k;
    }
    EXPECT_EQ(taken[0].at, 0u) << "the flagged INT1 is there at once";
    // Sector 20 was announced by the first INT1, so the flagged one belongs to sector 21.
    EXPECT_EQ(taken[0].words[0], stamp(21, 0));
}

TEST_F(CdromSection, GetIdDuringAReadSavedAThousandCyclesAheadAnswersAThousandCyclesAfterTheLoad) {
    start_read(0x80, 20);
    ASSERT_EQ(next().code, 1);  // sector 20 waits in the ring
    ASSERT_EQ(run(0x1A).code, 3);
    // Keeps the subtraction below from wrapping, and makes sure the answer is still pending at the
    // save.
    ASSERT_GT(cdrom_pending_left(), 1000u);
    pass(cdrom_pending_left() - 1000);
    // The GetID answer, then three sectors: the read goes on after it with 21, 22 and 23.
    const std::vector<Taken> taken = resumes_after_load(4);
    EXPECT_EQ(cdrom_pending_left(), 0u);
    ASSERT_EQ(taken[0].code, 2);
    EXPECT_EQ(taken[0].at, 1000u + CDROM_IRQ_DELAY) << "due 1,000 cycles on, raised after the interrupt delay";
    EXPECT_EQ(taken[0].bytes.size(), 8u);
    for (size_t k = 1; k < taken.size(); ++k) {
        EXPECT_EQ(taken[k].code, 1) << k;
        ASSERT_EQ(taken[k].words.size(), 512u) << k;
        EXPECT_EQ(taken[k].words[0], stamp(20 + uint32_t(k), 0)) << k;
    }
}

TEST_F(CdromSection, SaveLoadSaveGivesTheSameBytes) {
    start_read(0x80, 30);
    ASSERT_EQ(next().code, 1);
    pass(5000);
    // The base's 4935 bytes, 20 of CDF2 header and 8 slots of 2348 make 23739; the CDF3 tag and
    // setloc_pending add 5.
    ASSERT_EQ(cdrom_state_size(), 23744u);
    state_cursor counting = state_cursor::counting();
    // A counting cursor only adds up field sizes; form 0 is the base block alone.
    ASSERT_EQ(cdrom_serialize_state(&counting, 0), 1);
    EXPECT_EQ(counting.count, 4935u);
    EXPECT_EQ(cdrom_save_state(nullptr), 1);
    const Bytes first = saved();
    ASSERT_EQ(cdrom_load_state(first.data(), uint32_t(first.size())), 1);
    // No guest time passes between the load and this save, so any difference comes from a field
    // that the load or the save treats differently.
    EXPECT_EQ(saved(), first);
    Bytes small(100);
    state_cursor tight = state_cursor::writing(small.data(), small.size());
    EXPECT_EQ(cdrom_serialize_state(&tight, 2), 0) << "a field past the end stops the writer";
}

TEST_F(CdromSection, BaseBlockAloneFillsOnlySlotZeroWithTheFifoSector) {
    start_read(0x80, 60);
    ASSERT_EQ(next().code, 1);
    // Leaves the FIFO's sector partly read, so that slot 0 has a read position to take over.
    drain(100);
    ASSERT_TRUE(wait_irq());
    pass(CDROM_SECTOR_CYCLES_2X);
    // Makes the empty slots checked below meaningful: the full section does hold sectors there,
    // and the base block has no room for them.
    int others = 0;
    for (int k = 1; k < CDROM_RING_SLOTS; ++k) others += cdrom.ring[k].len > 0;
    ASSERT_GT(others, 0) << "the full section has more of the ring";
    const Bytes section = saved();
    reload(Bytes(section.begin(), section.begin() + CDROM_STATE_BASE_SIZE));
    // The base block carries no ring, so the load rebuilds slot 0 from the FIFO: its size becomes
    // len and its read position becomes loaded.
    EXPECT_EQ(cdrom.ring[0].len, cdrom.fifo.sector_size);
    EXPECT_EQ(cdrom.ring[0].loaded, cdrom.fifo.sector_read_pos);
    EXPECT_EQ(std::memcmp(cdrom.ring[0].data, cdrom.fifo.data, CDROM_SECTOR_BYTES), 0);
    for (int k = 1; k < CDROM_RING_SLOTS; ++k) EXPECT_EQ(cdrom.ring[k].len, 0) << k;
    EXPECT_EQ(cdrom.ring_read, 0);
    EXPECT_EQ(cdrom.ring_write, 0);
    EXPECT_EQ(cdrom.held_due, 0u);
}

TEST_F(CdromSection, LidOpenStateReopensTheLidWithADisc) {
    Bytes s = saved();
    // Byte 1 holds the status bits. Shell open together with error means the lid is open; shell
    // open alone, tried below, means it has closed again but the change is still noted.
    s[1] = CDROM_STAT_SHELL_OPEN | CDROM_STAT_ERROR;
    reload(s);
    EXPECT_EQ(cdrom.lid_open, 1);
    EXPECT_EQ(cdrom.lid_changed, 1);
    // The closing time is set afresh, counted from the load.
    EXPECT_EQ(cdrom.lid_close_due - now(), CDROM_LID_CLOSE_CYCLES);
    EXPECT_EQ(cdrom_disc_present(), 0);
    s[1] = CDROM_STAT_SHELL_OPEN;
    reload(s);
    EXPECT_EQ(cdrom.lid_open, 0);
    EXPECT_EQ(cdrom.lid_changed, 1);
    mount("");
    s[1] = CDROM_STAT_SHELL_OPEN | CDROM_STAT_ERROR;
    // Loaded directly, because reload would mount the fixture's disc first.
    ASSERT_EQ(cdrom_load_state(s.data(), uint32_t(s.size())), 1);
    EXPECT_EQ(cdrom.lid_open, 0) << "no disc, no lid to reopen";
}

TEST_F(CdromSection, RefusedSectionsLeaveTheControllerAsItWas) {
    // A read under way with an interrupt flagged and sectors in the ring, so a refused load that
    // reset or overwrote part of the controller would show.
    start_read(0x80, 50);
    ASSERT_EQ(next().code, 1);
    ASSERT_TRUE(wait_irq());
    pass(CDROM_SECTOR_CYCLES_2X);
    const Bytes good = saved();
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        bool byte;
    };
    // Each case is applied alone to a fresh copy of a good section, so a refusal comes from that
    // one field. The offsets reach into the base, CDF2 and CDF3 blocks.
    const Case cases[] = {
        {"param_count 17", 37, 17, false},
        {"response_read 17", 57, 17, false},
        {"response_count -1", 61, 0xFFFFFFFFu, false},
        {"queued_count 17", 4925, 17, false},
        {"last sector size 2341", 4761, 2341, false},
        {"a bad CDF2 tag", kCdf2, 0x32464444u, false},
        {"ring_read 8", kCdf2 + 4, 8, false},
        {"ring_write 8", kCdf2 + 8, 8, false},
        {"held_slot -1", kCdf2 + 12, 0xFFFFFFFFu, false},
        {"held delivery 502", kCdf2 + 16, 502, false},
        {"loaded above len", kSlot0 + CDROM_SECTOR_BYTES, 2341, false},
        {"loaded -1", kSlot0 + kSlotBytes + CDROM_SECTOR_BYTES, 0xFFFFFFFFu, false},
        {"len 2341", kSlot0 + CDROM_SECTOR_BYTES + 4, 2341, false},
        {"a bad CDF3 byte", CDROM_STATE_CDF2_SIZE + 3, 0x34, true},
        {"setloc_pending 2", CDROM_STATE_CDF2_SIZE + 4, 2, true},
        // Read positions whose LBA overflows its arithmetic.
        {"read minute 5632269", kReadMsf, 5632269, false},
        {"read minute -1", kReadMsf, 0xFFFFFFFFu, false},
        {"read second 256", kReadMsf + 4, 256, false},
        {"read frame 0x7FFFFFFF", kReadMsf + 8, 0x7FFFFFFFu, false},
        // A read's countdown that counting down would overflow.
        {"read delay INT32_MIN", kReadDelay, 0x80000000u, false},
        {"read delay 2^28 + 1", kReadDelay, (1u << 28) + 1, false},
        {"CD audio countdown INT32_MIN", kCddaCountdown, 0x80000000u, false},
    };
    // Both the check and the load must refuse. The records are compared whole, so a load that
    // stored early fields before meeting the bad one fails here.
    auto expect_refused = [](const Bytes& s, const char* what) {
        const cdrom_state before = cdrom;
        const cdaudio_state audio = *cdaudio_state_record();
        EXPECT_EQ(cdrom_validate_state(s.data(), uint32_t(s.size())), 0) << what;
        EXPECT_EQ(cdrom_load_state(s.data(), uint32_t(s.size())), 0) << what;
        EXPECT_EQ(std::memcmp(&before, &cdrom, sizeof cdrom), 0) << what;
        EXPECT_EQ(std::memcmp(&audio, cdaudio_state_record(), sizeof audio), 0) << what;
    };
    for (const Case& c : cases) {
        Bytes s = good;
        if (c.byte) s[c.at] = uint8_t(c.value);
        else put32(s, c.at, c.value);
        expect_refused(s, c.what);
    }
    // One byte either side of the base length, two cuts inside the CDF3 block, and one byte past
    // the full length.
    for (size_t size : {size_t(4934), size_t(4936), size_t(23740), size_t(23743), size_t(23745)}) {
        Bytes s = good;
        s.resize(size);
        expect_refused(s, "size");
    }
    EXPECT_EQ(cdrom_validate_state(nullptr, CDROM_STATE_SIZE), 0);
    // The unedited section passes at all three accepted lengths, so the refusals above are due to
    // the edits and sizes, not to the section they started from.
    for (uint32_t size : {CDROM_STATE_BASE_SIZE, CDROM_STATE_CDF2_SIZE, CDROM_STATE_SIZE})
        EXPECT_EQ(cdrom_validate_state(good.data(), size), 1) << size;
}

}  // namespace
}  // namespace cdrom_test
