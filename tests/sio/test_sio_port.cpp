// The serial port's own behaviour: byte timing, the TX buffer, the ACK level and
// interrupt 7, CTRL's select, TXEN, acknowledge and reset bits, and the scheduler hooks.
#include <gtest/gtest.h>

#include <cstdlib>

#include "child_process.h"
#include "core/bus/io.h"
#include "core/bus/io_quiet.h"
#include "core/bus/irq.h"
#include "core/time/event_ring.h"
#include "devices/sio/pad.h"
#include "devices/sio/sio.h"
#include "devices/sio/sio_state.h"
#include "sio_bus.h"

namespace {

constexpr uint32_t kData = 0x1F801040, kStat = 0x1F801044, kMode = 0x1F801048, kCtrl = 0x1F80104A,
                   kBaud = 0x1F80104E;
// A CTRL write replaces the whole register, so tests OR extra bits such as ACK or RESET into this
// value. Writing CTRL without TXEN would drop the byte being shifted.
constexpr uint16_t kSelected = SIO_CTRL_TXEN | SIO_CTRL_SELECT | SIO_CTRL_ACK_IRQ;
// Serves two purposes: as a result of sio_next_event it means no event is due, and as an argument
// it is an interrupt mask with all lines enabled.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// Looks through irq_stat(), which does not run down the port's access countdown as a guest read of
// I_STAT does, so a check may stand between two counted reads.
bool line7() { return (irq_stat() & (1u << IRQ_SIO)) != 0; }

// Compares only the last record in the ring, so it must be called before anything else logs an
// event. An empty ring gives false.
bool newest_event(uint32_t kind, uint32_t device, uint32_t value) {
    const event_ring_record* e = event_ring_total() ? event_ring_entry(event_ring_total() - 1) : nullptr;
    return e && e->kind == kind && e->detail == device && e->aux == value;
}

// Each test starts from a powered-on port. Tests that loop over cases call SetUp() again, so that
// no pending byte or ACK carries over from one case to the next.
class SioPort : public ::testing::Test {
protected:
    void SetUp() override { sio_test::power_on(); }
};

TEST_F(SioPort, PowerOnRegisters) {
    EXPECT_EQ(sio_read(kStat), 0x0005u);
    EXPECT_EQ(sio_read(kData), 0xFFu);
    sio_write(kMode, 0x000D);
    sio_write(kBaud, 0x0088);
    sio_write(kStat, 0xFFFF);
    // This address is past BAUD and belongs to no register of the port: the write is ignored and
    // the read below gives 0.
    sio_write(0x1F801050, 0x1234);
    EXPECT_EQ(sio_read(kMode), 0x000Du);
    EXPECT_EQ(sio_read(kBaud), 0x0088u);
    EXPECT_EQ(sio_read(kStat), 0x0005u) << "STAT is read-only";
    EXPECT_EQ(sio_read(0x1F801050), 0u);
    EXPECT_EQ(sio_next_event(kNone), kNone);
}

// Guest accesses reach the port through the I/O routing at every width it passes on.
TEST_F(SioPort, ReachedThroughTheBus) {
    io_write16(kCtrl, kSelected);
    // MODE gets a low byte that differs from CTRL's, so the byte read of CTRL's address below
    // shows which of the two registers answered.
    io_write16(kMode, 0x004D);
    io_write8(kData, 0x01);
    sio_advance(1088);
    EXPECT_EQ(io_read8(kData + 1), 0xFFu) << "a byte read above RX reads RX";
    io_write8(kData, 0x42);
    sio_advance(1088);
    EXPECT_EQ(io_read32(kData), 0x41u);
    EXPECT_EQ(io_read8(kCtrl), 0x4Du) << "a byte read of CTRL's address reads MODE's low byte";
    EXPECT_EQ(io_read16(kCtrl), kSelected);
    EXPECT_EQ(io_read16(kStat) & 0x0002, 0u) << "RX was read";
    EXPECT_EQ(io_device_table(IO_DEV_SIO)->update, &sio_update);
    EXPECT_EQ(io_device_table(IO_DEV_SIO)->mask_changed, &sio_note_imask_change);
}

TEST_F(SioPort, SecondByteWaitsBehindTheFirstAndAThirdIsDropped) {
    const uint64_t dropped_before = sio_tx_dropped_count();
    sio_write(kCtrl, kSelected);
    sio_write(kData, 0x01);
    sio_write(kData, 0x42);
    // One byte is shifting and one fills the TX buffer, so bit 0 (room in the buffer), bit 1 (RX
    // ready) and bit 2 (TX finished) are all clear.
    EXPECT_EQ(sio_stat() & 0x0007, 0u);
    sio_write(kData, 0x99);
    EXPECT_EQ(sio_tx_dropped_count(), dropped_before + 1);

    sio_advance(1088);
    EXPECT_EQ(sio_rx(), 0xFF) << "the pad's answer to 0x01";
    EXPECT_EQ(sio_stat() & 0x0006, 0x0006u) << "RX ready and TX finished";
    sio_advance(170);
    EXPECT_TRUE(line7()) << "the first byte's ACK";
    // Both ends of the interrupt are cleared: the port's own request through CTRL, then the
    // latched line in I_STAT. The mask is written again after the register reset.
    sio_write(kCtrl, kSelected | SIO_CTRL_ACK);
    irq_reset_registers();
    irq_write_mask(kNone, kNone, 32);

    // The second byte began shifting when the first ended, while the first ACK was still running.
    // Of its 1088 cycles 170 are gone, so 917 more leave it one cycle short.
    sio_advance(1088 - 170 - 1);
    EXPECT_EQ(sio_rx(), 0xFF);
    sio_advance(1);
    EXPECT_EQ(sio_rx(), 0x41) << "the second byte completes 1088 cycles after the first";
    EXPECT_EQ(sio_stat() & 0x0007, 0x0007u);
    EXPECT_EQ(sio_next_event(kNone), 170u);
}

TEST_F(SioPort, AckLevelShowsForTwoStatReads) {
    sio_write(kCtrl, kSelected);
    sio_write(kData, 0x01);
    sio_advance(1088 + 170);
    // Bit 9 is the interrupt request and bit 7 the ACK level. Each read through sio_read uses up
    // one of the two reads that show the level; the request does not depend on them.
    EXPECT_EQ(sio_read(kStat) & 0x0280, 0x0280u);
    EXPECT_EQ(sio_read(kStat) & 0x0080, 0x0080u);
    EXPECT_EQ(sio_read(kStat) & 0x0080, 0u);
    EXPECT_EQ(sio_stat() & 0x0200, 0x0200u) << "the interrupt request stays until acknowledged";

    sio_write(kData, 0x42);
    sio_advance(1088 + 170);
    // Only one of the two reads is spent here, so the cleared level after the next CTRL write is
    // the work of the ACK bit and not of the read count.
    EXPECT_EQ(sio_read(kStat) & 0x0080, 0x0080u);
    sio_write(kCtrl, kSelected | SIO_CTRL_ACK);
    EXPECT_EQ(sio_read(kStat) & 0x0280, 0u) << "acknowledge clears the level and the request at once";
    sio_write(kCtrl, kSelected);
    EXPECT_EQ(sio_read(kStat) & 0x0080, 0u);
}

TEST_F(SioPort, AckInterruptEnableAtShiftStartOrAckEnd) {
    // The enable counts if it is set at either moment, so raises is at_start OR at_end. The second
    // row has it on when the shift starts and off before the ACK ends, and still interrupts.
    const struct {
        bool at_start, at_end, raises;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.at_start << " end " << c.at_end);
        SetUp();
        const uint64_t raised_before = sio_irq_count();
        const uint16_t base = SIO_CTRL_TXEN | SIO_CTRL_SELECT;
        sio_write(kCtrl, base | (c.at_start ? SIO_CTRL_ACK_IRQ : 0));
        sio_write(kData, 0x01);
        sio_advance(1088);
        // Falls between the shift end and the ACK end, 170 cycles later. Rewriting CTRL here
        // changes the enable but leaves the ACK on its way.
        sio_write(kCtrl, base | (c.at_end ? SIO_CTRL_ACK_IRQ : 0));
        sio_advance(170);
        EXPECT_EQ(line7(), c.raises);
        EXPECT_EQ((sio_stat() & 0x0200) != 0, c.raises);
        EXPECT_EQ(sio_stat() & 0x0080, 0x0080u) << "the ACK level shows either way";
        EXPECT_EQ(sio_irq_count() - raised_before, c.raises ? 1u : 0u);
    }
}

TEST_F(SioPort, ByteNobodyTakesAnswersFFWithoutAck) {
    const struct {
        uint8_t first;
        uint32_t owner;
    } cases[] = {{0x02, SIO_OWNER_OTHER}, {0x81, SIO_OWNER_CARD}, {0x01, SIO_OWNER_PAD}};
    for (const auto& c : cases) {
        SetUp();
        // With the pad absent even its own address byte, 0x01, gets no answer, so the three cases
        // differ only in the owner.
        sio_set_pad_present(0, 0);
        sio_test::select(0);
        EXPECT_EQ(sio_test::exchange(c.first), (sio_test::Byte{c.first, 0xFF, false}));
        // The first byte after a selection decides the owner even when nobody answers. The
        // following 0x42, which a pad in transaction would answer with 0x41, gets 0xFF.
        EXPECT_EQ(sio.bus_owner, c.owner);
        EXPECT_EQ(sio_test::exchange(0x42), (sio_test::Byte{0x42, 0xFF, false}));
    }
}

TEST_F(SioPort, ClearingTxenLosesTheByteInFlight) {
    const uint32_t bytes_before = sio_byte_count();
    const uint64_t gated_before = sio_tx_gated_count();
    sio_write(kCtrl, kSelected);
    sio_write(kData, 0x01);
    sio_advance(500);
    sio_write(kCtrl, SIO_CTRL_SELECT | SIO_CTRL_ACK_IRQ);
    EXPECT_EQ(sio_stat() & 0x0005, 0x0005u);
    EXPECT_EQ(sio_next_event(kNone), kNone);
    // Far longer than the 1258 cycles of a byte and its ACK, so a byte that had only been delayed
    // would show up. RX alone proves nothing, as 0xFF is also the pad's answer to 0x01; the byte
    // count does.
    sio_advance(5000);
    EXPECT_EQ(sio_rx(), 0xFF);
    EXPECT_EQ(sio_byte_count(), bytes_before) << "nothing was exchanged";
    EXPECT_FALSE(line7());

    sio_write(kData, 0x01);
    EXPECT_EQ(sio_tx_gated_count(), gated_before + 1) << "with TXEN clear a TX write only counts";
    EXPECT_EQ(sio_next_event(kNone), kNone);
}

TEST_F(SioPort, MaskedLineLeavesTheSliceAloneAndTheByteCompletesLate) {
    sio_write(kCtrl, kSelected);
    sio_write(kData, 0x01);
    // The argument is an interrupt mask. With bit 7 clear the port reports no event although a
    // byte is shifting; with only bit 7 set it reports the shift end.
    EXPECT_EQ(sio_next_event(0xFFFFFF7Fu), kNone);
    EXPECT_EQ(sio_next_event(0x80u), 1088u);
    sio_advance(100000);  // one long step covers the shift and the ACK
    EXPECT_EQ(sio_rx(), 0xFF);
    EXPECT_TRUE(line7());
    // All at once after the single step: request (0x200), ACK level (0x80), and RX ready, TX ready
    // and TX finished (0x07).
    EXPECT_EQ(sio_stat() & 0x0287, 0x0287u);
}

TEST_F(SioPort, ShiftEndBeforeAckEndOnTheSameCycle) {
    // The state is set by hand so that the shift end and an earlier byte's ACK end fall on the
    // same cycle, 40 cycles ahead.
    sio.shift_active = 1;
    sio.shift_remaining = 40;
    sio.shift_byte = 0x55;  // nobody takes it: no new ACK
    sio.ack_active = 1;
    sio.ack_remaining = 40;
    sio.ack_irq_pending = 1;
    sio.timing_active = 1;
    sio_advance(40);
    // The shift end hides the ACK level; only an ACK end after it leaves it visible.
    EXPECT_EQ(sio_stat() & 0x0280, 0x0280u);
    EXPECT_TRUE(line7());
    EXPECT_EQ(sio_next_event(kNone), kNone);
}

// A loaded state's access countdown runs down one I_STAT read at a time, by every road
// a read takes, the inline quiet ones (which skip the port's update while nothing is
// pending) included; I_MASK reads leave it.
TEST_F(SioPort, LoadedCountdownRunsDownAtEveryIStatRead) {
    constexpr uint32_t kIStat = 0x1F801070, kIMask = 0x1F801074;
    using Read = uint32_t (*)();
    const struct {
        const char* road;
        // A plain function pointer is enough because the lambdas capture nothing: kIStat is
        // constexpr and is used by value.
        Read read;
    } roads[] = {
        {"word", [] { return io_read32(kIStat); }},
        {"halfword", [] { return io_read16(kIStat); }},
        {"byte", [] { return io_read8(kIStat); }},
        {"quiet word", [] { return io_read_irq_quiet(kIStat); }},
        {"inline load", [] { return io_irq_load_value(kIStat, 4); }},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        sio_test::power_on();
        for (int i = 0; i < 3; ++i) r.read();
        EXPECT_FALSE(line7()) << "nothing pending: nothing to count down";
        // Sets up what a loaded state can hold: an interrupt due after two I_STAT reads. The
        // I_MASK reads leave the 2 alone, the first I_STAT read makes it 1, and the second raises
        // the line and clears the pending flag.
        sio.sio_irq_pending = 1;
        sio.sio_irq_countdown = 2;
        io_read32(kIMask);
        io_read_irq_quiet(kIMask);
        r.read();
        EXPECT_FALSE(line7());
        EXPECT_EQ(sio.sio_irq_countdown, 1);
        r.read();
        EXPECT_TRUE(line7());
        EXPECT_EQ(sio.sio_irq_pending, 0u);
    }
}

// (A reset during a card command, which counts an abort, is with the card tests.)
TEST_F(SioPort, ResetClearsEverythingAndCountsNoAbortWithoutACard) {
    const uint64_t aborts = sio_card_abort_count();
    sio_write(kCtrl, kSelected);
    sio_write(kData, 0x01);
    sio_write(kMode, 0x000D);
    // RESET wins over the other bits in the same write: TXEN and SELECT do not survive it, and
    // CTRL reads back 0.
    sio_write(kCtrl, kSelected | SIO_CTRL_RESET);
    EXPECT_EQ(sio_read(kCtrl), 0u) << "CTRL reads 0 though bit 6 was written";
    EXPECT_EQ(sio_read(kMode), 0u);
    EXPECT_EQ(sio_read(kStat), 0x0005u);
    EXPECT_EQ(sio_next_event(kNone), kNone);
    EXPECT_EQ(sio_card_abort_count(), aborts);
    sio_advance(5000);
    EXPECT_FALSE(line7()) << "the byte in flight is gone";
}

TEST_F(SioPort, DeselectEndsThePadTransaction) {
    sio_test::select(0);
    sio_test::more(sio_test::parse("01/FF+ 42/41+"));
    sio_test::deselect();
    EXPECT_EQ(sio_stat() & 0x0005, 0x0005u);
    sio_test::select(0);
    // Had the old transaction lived on, the pad would have taken 0x00 as its third byte. As the
    // first byte of a new selection it addresses nobody, so there is no ACK.
    EXPECT_EQ(sio_test::exchange(0x00), (sio_test::Byte{0x00, 0xFF, false})) << "a new selection starts idle";
    sio_test::deselect();
    sio_test::select(0);
    EXPECT_EQ(sio_test::exchange(0x01), (sio_test::Byte{0x01, 0xFF, true}));
}

// The switch is read once per process, so each case runs in a child of its own.
TEST(SioSyncRx, PadBytesAnswerAtOnceAndInterruptOnTime) {
    // The checks run in another process, where a failed EXPECT would not reach this test. Each
    // wrong result adds one to failures, which leaves as the exit code, so 0 means that everything
    // held.
    const auto child = vt_test::run_in_child([] {
        ::setenv("PSX_SIO_PAD_SYNC_RX", "1", 1);
        sio.sync_rx_checked = 0;  // a fresh process would not have read it yet
        sio_test::power_on();
        sio_write(kCtrl, kSelected);
        int failures = 0;
        sio_write(kData, 0x01);
        failures += sio_rx() != 0xFF;
        // The byte time and the ACK delay have become one event: 1088 + 170 = 1258 cycles. Only RX
        // comes early; the interrupt keeps its time.
        failures += sio_next_event(kNone) != 1258u;
        failures += !newest_event(EVENT_ENQ, EVENT_DEV_SIO, 1258);  // the ACK is queued
        sio_advance(1257);
        failures += line7();
        sio_advance(1);
        failures += !line7();
        failures += !newest_event(EVENT_DEQ, EVENT_DEV_SIO, 0);  // and consumed
        sio_write(kCtrl, kSelected | SIO_CTRL_ACK);
        sio_write(kData, 0x42);
        failures += sio_rx() != 0x41;  // readable right after the TX write
        failures += (sio_stat() & 0x0002) == 0;
        // Dropping the selection ends the pad's transaction, so that 0x81 below is a first byte
        // and addresses the card.
        sio_write(kCtrl, 0);

        // A card byte still takes the byte time and the ACK delay.
        sio_write(kCtrl, kSelected);
        sio_write(kData, 0x81);
        failures += sio_next_event(kNone) != 1088u;
        std::_Exit(failures);
    });
    EXPECT_EQ(child.exit_code, 0) << child.err;
}

}  // namespace
