// Registers, FIFOs, the answer and interrupt cycle and the one-deep command queue.
#include "cdrom_driver.h"
#include "core/bus/irq.h"
#include "core/time/sched.h"
#include "devices/cdrom/cdrom.h"
#include "devices/cdrom/cdrom_trace.h"

namespace cdrom_test {
namespace {

using Bytes = std::vector<uint8_t>;

TEST_F(CdromTest, RegistersAfterReset) {
    EXPECT_EQ(read(0), 0x18);  // index 0, parameter FIFO empty and not full
    write(0, 0);
    EXPECT_EQ(read(3), 0x1F);  // enable mask
    write(0, 1);
    EXPECT_EQ(read(3), 0xE0);  // no code flagged
    EXPECT_EQ(read(0), 0x19);
    EXPECT_EQ(read(1), 0);     // empty response
    EXPECT_EQ(read(2), 0);     // request bit 7 clear
}

TEST_F(CdromTest, ParameterFifoHoldsSixteen) {
    write(0, 0);
    for (int i = 0; i < 15; ++i) write(2, uint8_t(i));
    EXPECT_EQ(read(0), 0x10);  // not empty, not full
    write(2, 15);
    EXPECT_EQ(read(0), 0x00);  // full
    write(2, 16);              // dropped
    // Acknowledging with bit 6 empties the FIFO even with no code flagged.
    write(0, 1);
    write(3, 0x40);
    write(0, 0);
    EXPECT_EQ(read(0), 0x18);
}

TEST_F(CdromTest, ResponseReadsPastTheEndGiveZero) {
    command(0x19, {0x20});
    ASSERT_TRUE(wait_irq());
    EXPECT_EQ(flag(), 3);
    write(0, 1);
    EXPECT_EQ(read(3), 0xE3);
    EXPECT_EQ(response(), (Bytes{0x94, 0x09, 0x19, 0xC0}));
    EXPECT_EQ(read(1), 0);
    EXPECT_EQ(read(0) & 0x20, 0);
}

TEST_F(CdromTest, AnswerIsRaisedFiveThousandCyclesLater) {
    const uint64_t t0 = now();
    command(0x01);
    EXPECT_EQ(cdrom_next_event(0xFF), 5000u);
    EXPECT_EQ(cdrom_next_event(0xFF & ~4u), CDROM_NO_EVENT);
    pass(4999);
    EXPECT_EQ(irq_stat() & 4, 0u);
    EXPECT_EQ(cdrom_next_event(0xFF), 1u);
    pass(1);
    EXPECT_EQ(irq_stat() & 4, 4u);
    EXPECT_EQ(now() - t0, 5000u);
    // Raised and not acknowledged: the code still asks for a step, but no step changes
    // the controller, so the catch-up's bound leaves it out.
    EXPECT_EQ(cdrom_next_event(0xFF), 0u);
    EXPECT_EQ(cdrom_next_step(), CDROM_NO_EVENT);
    const uint64_t before = steps;
    pass(50000000);
    EXPECT_LT(steps - before, 200u) << "the vblank's steps only, no creeping";
    EXPECT_EQ(cdrom_next_event(0xFF), 0u) << "0 until the guest acknowledges";
    EXPECT_EQ(flag(), 3);
    ack();
    EXPECT_EQ(flag(), 0);
    EXPECT_EQ(cdrom_next_event(0xFF), CDROM_NO_EVENT);
}

// The real catch-up stepping through a raised, unacknowledged code: one catch-up per
// bounded span, not one per cycle.
TEST_F(CdromTest, CatchUpDoesNotCreepWhileACodeWaits) {
    command(0x01);
    ASSERT_TRUE(wait_irq());
    const uint64_t before = steps;
    sched_add_cycles(3000000);
    sched_flush_before_io();
    EXPECT_LT(steps - before, 3000000u / 0x1000) << "steps of the deadline span, not single cycles";
    EXPECT_EQ(flag(), 3);
}

TEST_F(CdromTest, MaskedCodeWaitsForTheEnable) {
    write(0, 1);
    write(2, 0x00);  // enable nothing
    command(0x01);
    pass(20000);
    EXPECT_EQ(irq_stat() & 4, 0u);
    EXPECT_EQ(flag(), 3);
    EXPECT_EQ(cdrom_next_event(0xFF), CDROM_NO_EVENT);
    write(0, 1);
    write(2, 0x02);  // code 3 passes through bit 1
    pass(1);
    EXPECT_EQ(irq_stat() & 4, 4u);
}

struct AckCase {
    const char* name;
    uint8_t code;
    uint8_t bits;
    uint8_t left;
};

class Acknowledge : public CdromTest, public ::testing::WithParamInterface<AckCase> {};

TEST_P(Acknowledge, ClearsBitwise) {
    const AckCase& c = GetParam();
    // Code 3 from Getstat, code 5 from an unassigned command.
    command(c.code == 3 ? 0x01 : 0x00);
    ASSERT_TRUE(wait_irq());
    ASSERT_EQ(flag(), c.code);
    irq_acknowledge(~4u);
    write(0, 1);
    write(3, c.bits);
    EXPECT_EQ(flag(), c.left);
    // What is left stays flagged and asks for a step; it is never raised again.
    EXPECT_EQ(cdrom_next_event(0xFF), c.left ? 0u : CDROM_NO_EVENT);
    pass(100000);
    EXPECT_EQ(irq_stat() & 4, 0u) << "no second raise for what is left";
}

INSTANTIATE_TEST_SUITE_P(Codes, Acknowledge,
                         ::testing::Values(AckCase{"three_by_seven", 3, 0x07, 0}, AckCase{"three_by_one", 3, 0x01, 2},
                                           AckCase{"five_by_one", 5, 0x01, 4}, AckCase{"five_by_four", 5, 0x04, 1},
                                           AckCase{"five_by_all", 5, 0x1F, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CdromTest, CommandWrittenDuringAnInterruptIsQueued) {
    command(0x01);
    ASSERT_TRUE(wait_irq());
    command(0x19, {0x20});   // replaced by the next one
    EXPECT_EQ(read(0) & 0x80, 0x80);
    command(0x0F);           // Getparam
    EXPECT_EQ(read(0) & 0x80, 0x80);
    EXPECT_EQ(response(), Bytes{0x02});
    ack();
    EXPECT_EQ(read(0) & 0x80, 0);
    const Answer a = next();
    EXPECT_EQ(a.code, 3);
    EXPECT_EQ(a.bytes, (Bytes{0x02, 0x00, 0x00, 0x00, 0x00}));

    const cdrom_cmd_record* ring;
    const uint64_t n = cdrom_cmd_ring(&ring);
    ASSERT_EQ(n, 4u);
    const char kinds[] = {'C', 'Q', 'Q', 'C'};
    const uint8_t cmds[] = {0x01, 0x19, 0x0F, 0x0F};
    for (uint64_t i = 0; i < n; ++i) {
        EXPECT_EQ(ring[i].seq, i);
        EXPECT_EQ(ring[i].kind, kinds[i]) << i;
        EXPECT_EQ(ring[i].cmd, cmds[i]) << i;
    }
    EXPECT_EQ(ring[3].response_count, 5);
}

TEST_F(CdromTest, QueuedCommandKeepsItsParameters) {
    command(0x01);
    ASSERT_TRUE(wait_irq());
    command(0x0E, {0x80});  // Setmode double speed, queued
    ack();
    EXPECT_EQ(next().code, 3);
    const Answer p = run(0x0F);
    EXPECT_EQ(p.bytes[1], 0x80);
}

}  // namespace
}  // namespace cdrom_test
