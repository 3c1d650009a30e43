// Section 13: a card read and a pad poll saved mid-transaction go on after a reset and a
// load exactly as without the save (answers, ACKs and interrupt 7 cycles, through the bus
// and the catch-up); the older lengths and the repairs; refusals that leave the port as it
// was; the card captures and the card trace.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "core/bus/io.h"
#include "core/bus/irq.h"
#include "core/time/sched.h"
#include "devices/sio/memcard.h"
#include "devices/sio/pad.h"
#include "devices/sio/sio.h"
#include "devices/sio/sio_diag.h"
#include "devices/sio/sio_state.h"
#include "guest_clock.h"
#include "sio_bus.h"
#include "temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kData = 0x1F801040, kCtrl = 0x1F80104A;
constexpr uint16_t kSelected = 0x1003;  // TXEN, select, ACK interrupt enable
constexpr uint16_t kAck = 0x0010;
constexpr uint32_t kSector = 9;

// What the guest sees of one byte: the answer and the cycle (from the TX write) at which
// interrupt 7 came, -1 for none.
struct Seen {
    uint8_t rx;
    int64_t irq;
    bool operator==(const Seen&) const = default;
};

// Adding cycles alone would leave the devices behind; the flush steps them up to the new time, so
// the interrupt status read next is current.
void charge(uint32_t n) {
    sched_add_cycles(n);
    sched_flush_before_io();
}

// One byte as guest code moves it: TX through the bus, time in the steps the port asks
// for, RX read, the interrupt acknowledged.
Seen guest_byte(uint8_t tx) {
    io_write8(kData, tx);
    const uint64_t t0 = sched_now();
    Seen s{0, -1};
    // 3000 cycles outlast a byte and its ACK, which for the card comes 1088 + 170 = 1258 cycles
    // after the write. Each step ends at the port's next event, so the interrupt is seen at its
    // own cycle; a single charge of 3000 would give 3000 whatever the real delay.
    for (uint32_t left = 3000; left;) {
        uint32_t n = sio_next_event(0xFFFFFFFFu);
        if (n > left) n = left;
        charge(n);
        left -= n;
        if (s.irq < 0 && (irq_stat() & (1u << IRQ_SIO))) s.irq = int64_t(sched_now() - t0);
    }
    s.rx = uint8_t(io_read8(kData));
    // Clears the ACK in the port and then bit 7 of the interrupt status (a 0 bit acknowledges), so
    // that the next byte cannot report this one's interrupt.
    if (s.irq >= 0) {
        io_write16(kCtrl, kSelected | kAck);
        irq_acknowledge(~(1u << IRQ_SIO));
    }
    return s;
}

std::vector<Seen> guest_bytes(const Bytes& tx) {
    std::vector<Seen> seen;
    for (uint8_t b : tx) seen.push_back(guest_byte(b));
    return seen;
}

Bytes saved() {
    Bytes s(sio_state_size());
    sio_save_state(s.data());
    return s;
}

void put16(Bytes& s, size_t at, uint32_t v) {
    s[at] = uint8_t(v);
    s[at + 1] = uint8_t(v >> 8);
}
// Low half first: 0x12345678 is stored as 78 56 34 12. Writing single bytes needs no alignment,
// which matters at offsets such as 17 and 537.
void put32(Bytes& s, size_t at, uint32_t v) {
    put16(s, at, v);
    put16(s, at + 2, v >> 16);
}

// Ten bytes come before the data: address, read command, two ID bytes, the sector with its high
// byte first, and four for the card's acknowledge and the echoed sector. Each data byte then costs
// one zero: data_bytes = 50 stops after 60 bytes, and 128 + 2 also fetches the checksum and the
// end byte.
Bytes read_command(uint32_t sector, size_t data_bytes) {
    Bytes b = {0x81, 0x52, 0, 0, uint8_t(sector >> 8), uint8_t(sector), 0, 0, 0, 0};
    b.resize(b.size() + data_bytes, 0);
    return b;
}

// Each test starts from a reset machine with a card directory of its own. The directory outlives
// power_on, so a card written back before a reset is still there after it, while the port's state
// has to come from the section.
class SioSection : public ::testing::Test {
protected:
    void SetUp() override { power_on(); }
    // A reset machine: guest time at 0, the port, both pads, the cards from their files.
    void power_on() {
        vt_test::reset_guest_clock();
        sio_test::power_on();
        memcard_load(dir.path().c_str(), nullptr);
    }
    void select() { io_write16(kCtrl, kSelected); }
    // Runs `before`, saves, runs `after` as the reference, then resets, loads and runs
    // `after` again: both runs must see the same.
    std::vector<Seen> resumes_after_load(const Bytes& before, const Bytes& after,
                                         const std::function<void()>& at_save = [] {}) {
        select();
        guest_bytes(before);
        at_save();
        const Bytes section = saved();
        // The section is already taken, so the progress of this reference run cannot leak into the
        // resumed one.
        const std::vector<Seen> reference = guest_bytes(after);
        power_on();
        EXPECT_EQ(sio_load_state_checked(section.data(), uint32_t(section.size())), 1u);
        const std::vector<Seen> resumed = guest_bytes(after);
        EXPECT_EQ(resumed, reference);
        return resumed;
    }
    vt_test::TempDir dir;
};

TEST_F(SioSection, CardReadSavedAtItsFiftiethDataByteGoesOn) {
    Bytes data(128);
    // The step 3 is odd, so the 128 values all differ modulo 256 and a read resumed one byte off
    // cannot match.
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(0x30 + 3 * i);
    ASSERT_EQ(memcard_write_sector(0, kSector, data.data()), 0);
    // The sector has to reach the file: power_on loads the cards again from their files, here and
    // once more inside resumes_after_load.
    memcard_write_back(0);
    power_on();
    // 10 command bytes and 50 data bytes pass before the save. Of the 80 after it, the first 78
    // finish the data (50 + 78 = 128), index 78 is the checksum and index 79 the end byte.
    const std::vector<Seen> seen = resumes_after_load(read_command(kSector, 50), Bytes(80, 0), [] {
        EXPECT_EQ(sio.card.state, 10u);
        EXPECT_EQ(sio.card.index, 50u);
    });
    ASSERT_EQ(seen.size(), 80u);
    for (size_t i = 0; i < 78; ++i) {
        EXPECT_EQ(seen[i].rx, data[50 + i]) << "data byte " << 50 + i;
        EXPECT_EQ(seen[i].irq, 1088 + 170) << "data byte " << 50 + i;
    }
    EXPECT_EQ(seen[79].rx, 0x47) << "'G' ends the read";
    EXPECT_EQ(seen[79].irq, -1) << "the end byte comes without ACK";
}

TEST_F(SioSection, PadPollSavedMidReplyGoesOn) {
    sio_set_pad_kind(0, SIO_PAD_ANALOG);
    // An analog reply is nine bytes long. Three pass before the save, so the six after it are two
    // button bytes and four stick axes, from right X at index 2 to left Y at index 5.
    const std::vector<Seen> seen = resumes_after_load({0x01, 0x42, 0x00}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].rx, 0xFF) << "buttons low byte";
    EXPECT_EQ(seen[2].rx, 0x80) << "right stick X";
    EXPECT_EQ(seen[5].irq, -1) << "the last reply byte comes without ACK";
}

TEST_F(SioSection, SaveLoadSaveGivesTheSameBytes) {
    select();
    guest_bytes(read_command(kSector, 20));
    const Bytes first = saved();
    ASSERT_EQ(first.size(), 565u);
    ASSERT_EQ(sio_load_state_checked(first.data(), 565), 1u);
    EXPECT_EQ(saved(), first);
    uint32_t parts[5];
    sio_state_layout(parts);
    EXPECT_EQ(std::vector<uint32_t>(parts, parts + 5), (std::vector<uint32_t>{10, 38, 475, 533, 565}));
}

TEST_F(SioSection, OlderLengthsAreCompleted) {
    sio_set_pad_kind(1, SIO_PAD_JOGCON);
    Bytes s = saved();
    for (size_t at = 541; at < 565; ++at) s[at] = 0x5A;  // whatever a later layout held
    struct Case {
        uint32_t size;
        uint8_t motor_map0, dial_last, analog_kind0, analog_kind1;
    };
    // Each length adds to the one before: up to 557 the motor maps, up to 561 the dials, up to 565
    // mode_locked and analog_kind. Fields past the given size must not show 0x5A but a default,
    // which for analog_kind is 2 with the JogCon on port 1.
    const Case cases[] = {
        {541, 0x00, 0, 1, 2},
        {557, 0x5A, 0, 1, 2},
        {561, 0x5A, 0x5A, 1, 2},
        {565, 0x5A, 0x5A, 1, 1},  // 0x5A is not 2: analog
    };
    for (const Case& c : cases) {
        power_on();
        // The section bytes do not decide this field: at 561 and 565 the 7 survives a load full of
        // 0x5A, while shorter sections clear it.
        sio.pads[0].jogcon_strength = 7;
        ASSERT_EQ(sio_load_state_checked(s.data(), c.size), 1u) << c.size;
        EXPECT_EQ(sio.pads[0].motor_map[0], c.motor_map0) << c.size;
        EXPECT_EQ(uint8_t(sio.pads[0].dial_last), c.dial_last) << c.size;
        EXPECT_EQ(sio.pads[0].jogcon_strength, c.size >= 561 ? 7 : 0) << c.size;
        EXPECT_EQ(sio.pads[0].mode_locked, c.size == 565 ? 1 : 0) << c.size;
        EXPECT_EQ(sio.pads[0].analog_kind, c.analog_kind0) << c.size;
        EXPECT_EQ(sio.pads[1].analog_kind, c.analog_kind1) << c.size;
    }
}

TEST_F(SioSection, A541ByteSectionDrivesTheMotorsFromBytesThreeAndFour) {
    const Bytes s = saved();
    power_on();
    ASSERT_EQ(sio_load_state_checked(s.data(), 541), 1u);
    // The default map ties the small motor to the first byte after 01 42 00 and the large one to
    // the second, so 0xAA and 0xBB below must arrive in that order.
    EXPECT_EQ(Bytes(sio.pads[0].motor_map, sio.pads[0].motor_map + 6), (Bytes{0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}));
    select();
    guest_bytes({0x01, 0x42, 0x00, 0xAA, 0xBB});
    uint8_t small = 0, large = 0;
    sio_pad_motors(0, &small, &large);
    EXPECT_EQ(small, 0xAA);
    EXPECT_EQ(large, 0xBB);
}

TEST_F(SioSection, RepairsOfTheLoader) {
    select();
    // A poll is under way when the section is saved, so the zeros expected below show a
    // transaction that was dropped, not one that never began.
    guest_bytes({0x01, 0x42});
    Bytes s = saved();
    s[29] = 9;      // pad_reply_size
    s[561] = 5;     // mode_locked of port 0
    s[563] = 0;     // analog_kind of port 0
    put32(s, 17, 7);  // port: no pad port
    ASSERT_EQ(sio_load_state_checked(s.data(), 565), 1u);
    EXPECT_EQ(sio.pad_state, 0u);
    EXPECT_EQ(sio.pad_reply_size, 0);
    EXPECT_EQ(sio.pad_pos, 0);
    EXPECT_EQ(sio.pad_cmd, 0);
    EXPECT_EQ(sio.pads[0].mode_locked, 1);
    EXPECT_EQ(sio.pads[0].analog_kind, 1);
    EXPECT_GT(sio.pad_port, 1u);
    put32(s, 537, 12345);  // ack_byte_seq
    ASSERT_EQ(sio_load_state_checked(s.data(), 565), 1u);
    EXPECT_EQ(sio_byte_count(), 12345u) << "the byte trace numbering goes on from the section";
}

TEST_F(SioSection, RefusedSectionsLeaveThePortAsItWas) {
    select();
    guest_bytes(read_command(kSector, 30));
    const Bytes good = saved();
    // `width` is the size in bytes of the field overwritten at `at`; with 0, `at` is unused and
    // `value` becomes the section's length.
    struct Case {
        const char* what;
        size_t at;
        int width;  // 0: the size instead
        uint32_t value;
    };
    // The working card context starts at 38 and has its index 141 bytes in. The slot contexts at
    // 185 and 328 carry no slot number, so their index is 137 bytes in: 328 + 137 = 465 for slot
    // 1. Each case has one wrong value, so no check can hide behind another.
    const Case cases[] = {
        {"560 bytes", 0, 0, 560},
        {"566 bytes", 0, 0, 566},
        {"kind 4 of port 0", 10, 1, 4},
        {"kind 4 of port 1", 11, 1, 4},
        {"pad state 3", 13, 4, 3},
        {"pending kind 4", 34, 2, 4},
        {"pending kind -2", 36, 2, 0xFFFE},
        {"card state 23", 38, 4, 23},
        {"card slot 2", 42, 4, 2},
        {"card index 129", 179, 4, 129},
        {"slot 0 state 23", 185, 4, 23},
        {"slot 1 index 129", 328 + 137, 4, 129},
        {"active device 3", 471, 4, 3},
        {"bus owner 4", 513, 4, 4},
        {"ACK device 3", 533, 1, 3},
    };
    for (const Case& c : cases) {
        Bytes s = good;
        uint32_t size = 565;
        if (c.width == 0) {
            size = c.value;
            s.resize(size);
        } else if (c.width == 1) {
            s[c.at] = uint8_t(c.value);
        } else if (c.width == 2) {
            put16(s, c.at, c.value);
        } else {
            put32(s, c.at, c.value);
        }
        // Copied before either call, so a check that wrote to the port would show up as well as a
        // load that stopped halfway.
        const sio_state before = sio;
        EXPECT_EQ(sio_state_size_check(s.data(), size), 0u) << c.what;
        EXPECT_EQ(sio_load_state_checked(s.data(), size), 0u) << c.what;
        EXPECT_EQ(std::memcmp(&before, &sio, sizeof sio), 0) << c.what;
    }
    EXPECT_EQ(sio_state_size_check(nullptr, 565), 0u);
    for (uint32_t size : {541u, 557u, 561u, 565u}) EXPECT_EQ(sio_state_size_check(good.data(), size), 1u) << size;
}

TEST_F(SioSection, CardReadGivesOneCaptureAndAReselectAnAbort) {
    select();
    uint64_t total = 0;
    sio_card_capture_ring(nullptr, &total, nullptr);
    guest_bytes(read_command(kSector, 128 + 2));
    uint32_t index = 0, open = 1;
    uint64_t after = 0;
    const sio_card_capture* ring = sio_card_capture_ring(&index, &after, &open);
    ASSERT_EQ(after, total + 1);
    EXPECT_EQ(open, 0u);
    // The total counts finished captures, so the newest one sits at (total - 1) modulo the ring
    // length. Its 140 bytes are 10 of command, 128 of data, the checksum and the end byte.
    const sio_card_capture& c = ring[(after - 1) % SIO_CAPTURE_RING];
    EXPECT_EQ(c.cmd, 0x52);
    EXPECT_EQ(c.sector, kSector);
    EXPECT_EQ(c.end_reason, SIO_CAPTURE_SUCCESS);
    EXPECT_EQ(c.terminal_state, 12);
    EXPECT_EQ(c.bytes, 140);
    EXPECT_EQ(c.tx[1], 0x52);
    EXPECT_EQ(c.rx[139], 0x47);

    // A transaction parked in slot 0 (as an older model saved it) that the guest selects
    // anew: the open capture ends as a reselect.
    guest_bytes(read_command(kSector, 10));
    ASSERT_NE(sio_card_capture_current(), nullptr);
    Bytes s = saved();
    put32(s, 185, 10);  // slot context 0 mid-read
    put32(s, 38, 0);    // the working context idle
    put32(s, 471, 0);   // no device active
    ASSERT_EQ(sio_load_state_checked(s.data(), 565), 1u);
    guest_byte(0x81);
    ring = sio_card_capture_ring(&index, &after, &open);
    ASSERT_EQ(after, total + 2);
    EXPECT_EQ(ring[(after - 1) % SIO_CAPTURE_RING].end_reason, SIO_CAPTURE_ABORT_RESELECT);
    EXPECT_EQ(ring[(after - 1) % SIO_CAPTURE_RING].terminal_state, 10);
    EXPECT_EQ(open, 1u) << "the new selection has its own capture";
}

TEST_F(SioSection, CardTraceArmsAtASelectAndRecordsMaskBitSeven) {
    uint64_t total = 0;
    // `ring` stays in use below while only the totals are fetched again: a total read before an
    // event is the running number of the first record that event writes.
    const sio_card_trace_record* ring = sio_card_trace_ring(nullptr, &total);
    select();
    guest_byte(0x81);
    EXPECT_EQ(sio_card_trace_armed(), 1u);
    EXPECT_EQ(sio_card_trace_capacity(), 256u);
    uint64_t now_total = 0;
    sio_card_trace_ring(nullptr, &now_total);
    ASSERT_GT(now_total, total);
    const sio_card_trace_record& tx = ring[total % SIO_CARD_TRACE_RING];
    EXPECT_EQ(tx.kind, SIO_TRACE_TX);
    EXPECT_EQ(tx.byte, 0x81);
    EXPECT_EQ(tx.ctrl, kSelected);

    sio_card_trace_ring(nullptr, &total);
    // Bit 7 is set at this point, so the first write clears it and is recorded, the second changes
    // nothing, and the third sets it again: two records. The mask keeps 11 bits, hence 0xFFFFFF7F
    // shows up as 0x77F.
    irq_write_mask(0xFFFFFF7Fu, 0xFFFFFFFFu, 32);
    irq_write_mask(0xFFFFFF7Fu, 0xFFFFFFFFu, 32);  // no change: no record
    irq_write_mask(0xFFFFFFFFu, 0xFFFFFFFFu, 32);
    sio_card_trace_ring(nullptr, &now_total);
    ASSERT_EQ(now_total, total + 2);
    EXPECT_EQ(ring[total % SIO_CARD_TRACE_RING].kind, SIO_TRACE_B7_CLEAR);
    EXPECT_EQ(ring[total % SIO_CARD_TRACE_RING].imask, 0x77F);
    EXPECT_EQ(ring[(total + 1) % SIO_CARD_TRACE_RING].kind, SIO_TRACE_B7_SET);
}

TEST_F(SioSection, ByteAndInterruptRingsFollowTheTraffic) {
    uint64_t bytes_before = 0, irqs_before = 0;
    sio_byte_history(nullptr, &bytes_before);
    sio_irq_history(nullptr, &irqs_before);
    select();
    guest_bytes({0x01, 0x42});
    uint32_t index = 0;
    uint64_t bytes_after = 0, irqs_after = 0;
    const sio_byte_record* b = sio_byte_history(&index, &bytes_after);
    const sio_irq_record* q = sio_irq_history(nullptr, &irqs_after);
    ASSERT_EQ(bytes_after, bytes_before + 2);
    ASSERT_EQ(irqs_after, irqs_before + 2);
    EXPECT_EQ(index, bytes_after % SIO_BYTE_RING);
    const sio_byte_record& poll = b[(bytes_after - 1) % SIO_BYTE_RING];
    EXPECT_EQ(poll.tx, 0x42);
    EXPECT_EQ(poll.rx, 0x41);
    EXPECT_EQ(poll.dev_post, SIO_DEVICE_PAD);
    // Bytes are numbered from 0, so the newest one is one below the count; the interrupt record is
    // made later and carries the count itself.
    EXPECT_EQ(poll.seq + 1, sio_byte_count());
    const sio_irq_record& irq = q[(irqs_after - 1) % SIO_IRQ_RING];
    EXPECT_EQ(irq.src, 2) << "pad";
    EXPECT_EQ(irq.byte_seq, sio_byte_count()) << "counted after the byte";
    EXPECT_EQ(irq.i_stat_after & (1u << IRQ_SIO), 1u << IRQ_SIO);
    EXPECT_EQ(irq.delay, 170);
}

}  // namespace
