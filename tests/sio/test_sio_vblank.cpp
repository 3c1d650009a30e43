// The serial port holds the vblank through the real catch-up while a byte is in
// flight or a pad is selected, and lets it come as soon as the transfer is over.
#include <gtest/gtest.h>

#include "core/bus/irq.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"
#include "core/time/timers.h"
#include "core/time/vblank.h"
#include "devices/sio/sio.h"
#include "guest_clock.h"
#include "sio_bus.h"

namespace {

constexpr uint32_t kLead = 100;   // cycles from the start of the test to the frame's end

void reset_guest_time() {
    vt_test::reset_guest_clock();
    timers_reset();
    irq_init_delivery_state();
}

// Time passes and the devices are caught up, as before an I/O access.
void pass(uint32_t cycles) {
    sched_add_cycles(cycles);
    sched_flush_before_io();
}

bool vblank_line() { return (irq_stat() & (1u << IRQ_VBLANK)) != 0; }

class SioVblank : public ::testing::Test {
protected:
    void SetUp() override {
        reset_guest_time();
        sio_test::power_on();   // plugs the port into the catch-up
        vblank_stamp_serial_activity();
        timers_set_frame_position(VBLANK_CYCLES_NTSC - kLead);
    }
    void TearDown() override { reset_guest_time(); }
};

TEST_F(SioVblank, IdlePortLetsTheVblankComeOnTime) {
    EXPECT_EQ(sio_transfer_active(), 0u);
    pass(kLead - 1);
    EXPECT_EQ(vblank_count(), 0u);
    pass(1);
    EXPECT_EQ(vblank_count(), 1u);
    EXPECT_TRUE(vblank_line());
}

TEST_F(SioVblank, TransferHoldsTheVblankUntilThePadIsDeselected) {
    const uint32_t bytes = sio_byte_count();
    sio_test::select(0);
    sio_write(SIO_REG_DATA, 0x01);
    EXPECT_NE(sio_transfer_active(), 0u) << "a byte is shifting";
    pass(kLead + 10);
    EXPECT_EQ(vblank_count(), 0u) << "held while the byte is in flight";
    EXPECT_FALSE(vblank_line());

    pass(1088 - kLead - 10 + 170);   // the pad answers and its ACK pulse ends
    EXPECT_EQ(sio_byte_count(), bytes + 1);
    EXPECT_TRUE(irq_stat() & (1u << IRQ_SIO)) << "the pad acknowledged the byte";
    EXPECT_NE(sio_transfer_active(), 0u) << "the pad is still the active device";
    pass(20000);
    EXPECT_EQ(vblank_count(), 0u) << "held while the pad is selected";

    sio_test::deselect();
    EXPECT_EQ(sio_transfer_active(), 0u);
    pass(1);
    EXPECT_EQ(vblank_count(), 1u) << "the held vblank comes at the next step";
    EXPECT_TRUE(vblank_line());
}

}  // namespace
