// The event catch-up: steps that never jump over the nearest device event, the fixed
// order of the devices, and the bounds over the device terms.
#include "time_fixture.h"

namespace time_test {
namespace {

using EventsTest = TimeTest;

// A device that always says its event is due now.
struct Stuck {
    // Due now whatever the mask, and still due after every advance, so a catch-up that stepped by
    // this 0 would never get anywhere.
    static uint32_t next(uint32_t) { return 0; }
    static void advance(uint32_t n) { steps.push_back(n); }
    // Static because the ops table holds plain function pointers with no object argument. The list
    // outlives a test, so each test that uses it clears it first.
    static inline std::vector<uint32_t> steps;
};

TEST_F(EventsTest, CatchUpLandsOnEveryDeviceEventWithAStepOfItsOwn) {
    ScriptedDevice cd;
    cd.events = {100, 250, 251, 4000};
    install(SCHED_DEV_CDROM, &cd);
    sched_add_cycles(5000);
    EXPECT_EQ(cd.jumped_over, 0);
    EXPECT_EQ(cd.hits, (std::vector<uint64_t>{100, 250, 251, 4000}));
    // Up to one cycle before each event, then the event's own cycle.
    EXPECT_EQ(cd.steps, (std::vector<uint32_t>{99, 1, 149, 1, 1, 3748, 1, 1000}));
    // The steps add up to the whole charge: 100 + 150 + 1 + 3749 + 1000 = 5000. The event at 251
    // directly follows 250 and so has no approach step.
    EXPECT_EQ(sched_state.counter, 5000u);
}

TEST_F(EventsTest, EventsOfDifferentDevicesAreAllHonoured) {
    ScriptedDevice sio, cd, dma;
    sio.events = {30, 900};
    cd.events = {500};
    dma.events = {31, 2000};
    install(SCHED_DEV_SIO, &sio);
    install(SCHED_DEV_CDROM, &cd);
    install(SCHED_DEV_DMA, &dma);
    sched_add_cycles(1500);
    sched_add_cycles(1500);
    // The second charge may end below the cached deadline with cycles still owed to the devices;
    // the flush brings each one's clock to 3000.
    sched_flush_before_io();
    for (const ScriptedDevice* d : {&sio, &cd, &dma}) {
        EXPECT_EQ(d->jumped_over, 0);
        EXPECT_EQ(d->hits, d->events);
        EXPECT_EQ(d->time, 3000u);
    }
}

TEST_F(EventsTest, DeviceWithBoundZeroStillMakesProgress) {
    Stuck::steps.clear();
    sched_device_ops ops{};
    ops.next_event = Stuck::next;
    ops.advance = Stuck::advance;
    sched_register_device(SCHED_DEV_DMA, &ops);
    // The device's 0 is raised to 1, the smallest step that moves time, so 4 cycles take four
    // steps.
    EXPECT_EQ(next_event_bound(), 1u);
    sched_add_cycles(4);
    EXPECT_EQ(Stuck::steps, (std::vector<uint32_t>{1, 1, 1, 1}));
    sched_register_device(SCHED_DEV_DMA, nullptr);
}

// A device waiting for the guest answers 0 to the interrupt horizons but offers a step
// bound: the catch-up steps by that bound instead of one cycle at a time.
TEST_F(EventsTest, StepBoundReplacesAStandingZeroInTheCatchUpOnly) {
    Stuck::steps.clear();
    sched_device_ops ops{};
    ops.next_event = Stuck::next;
    ops.advance = Stuck::advance;
    ops.step_event = [] { return 500u; };
    sched_register_device(SCHED_DEV_DMA, &ops);
    EXPECT_EQ(next_event_bound(), 500u);
    EXPECT_EQ(next_irq_horizon(), 1u) << "the horizon still sees the waiting event";
    sched_add_cycles(1000);
    sched_flush_before_io();
    // Each 500 is split like a real event into 499 and 1; with the standing 0 this would be a
    // thousand steps of 1.
    EXPECT_EQ(Stuck::steps, (std::vector<uint32_t>{499, 1, 499, 1}));
    sched_register_device(SCHED_DEV_DMA, nullptr);
}

TEST_F(EventsTest, DevicesAdvanceInTheFixedOrder) {
    ScriptedDevice sio, cd, dma;
    sio.tag = 'S';
    cd.tag = 'C';
    dma.tag = 'D';
    install(SCHED_DEV_SIO, &sio);
    install(SCHED_DEV_CDROM, &cd);
    install(SCHED_DEV_DMA, &dma);
    // The root counters advance after DMA and before the vblank position.
    static uint32_t counter_seen_by_dma, counter_seen_by_vblank;
    // Reads counter 2 from inside the DMA step. The counts that it and the vblank hook take are
    // static so that code without captures can reach them.
    struct Probe {
        static void dma_advance(uint32_t n) {
            call_order += 'D';
            timer_state(2, &counter_seen_by_dma, nullptr, nullptr, nullptr);
            (void)n;
        }
    };
    sched_device_ops dma_ops = *sched_device_table(SCHED_DEV_DMA);
    dma_ops.advance = Probe::dma_advance;
    sched_register_device(SCHED_DEV_DMA, &dma_ops);
    vblank_set_hook([] {
        call_order += 'V';
        timer_state(2, &counter_seen_by_vblank, nullptr, nullptr, nullptr);
    });
    irq_set_audio_pump([](uint64_t, uint64_t, uint64_t) { call_order += 'P'; });
    timer_write(TIMERS_BASE + 0x24, 0);  // counter 2 on the system clock
    sched_add_cycles(VBLANK_CYCLES_NTSC);
    EXPECT_EQ(call_order.substr(call_order.size() - 5), "SCDVP");
    // In the last step, of one cycle, DMA runs before the counters and still sees the count of the
    // step before; the vblank hook sees that cycle included.
    EXPECT_EQ(counter_seen_by_dma, (VBLANK_CYCLES_NTSC - 1) & 0xFFFF);
    EXPECT_EQ(counter_seen_by_vblank, VBLANK_CYCLES_NTSC & 0xFFFF);
    // Two steps: up to one cycle before the vblank, then the vblank's own cycle, which alone calls
    // the hook and the pump.
    EXPECT_EQ(call_order, "SCDSCDVP");
}

TEST_F(EventsTest, SpuSampleClockTicksAtEveryBoundaryWhileEnabled) {
    static std::vector<uint64_t> boundaries;
    static uint32_t control;
    boundaries.clear();
    control = 0x40;
    irq_set_audio_pump([](uint64_t boundary, uint64_t sample, uint64_t now) {
        // The pump may be called at other cycles too; only calls on a sample boundary are checked
        // and kept.
        if (now % SPU_SAMPLE_CYCLES == 0) {
            EXPECT_EQ(sample, now / SPU_SAMPLE_CYCLES);
            boundaries.push_back(boundary);
        }
    });
    spu_sample_set_control_reader([] { return control; });
    sched_add_cycles(1);
    // One cycle of the first sample period is already spent.
    EXPECT_EQ(spu_sample_next_event(), SPU_SAMPLE_CYCLES - 1);
    sched_add_cycles(3 * SPU_SAMPLE_CYCLES);
    EXPECT_EQ(boundaries, (std::vector<uint64_t>{768, 1536, 2304}));
    control = 0;
    EXPECT_EQ(spu_sample_next_event(), SCHED_NO_EVENT);
    sched_add_cycles(2 * SPU_SAMPLE_CYCLES);
    EXPECT_EQ(boundaries.size(), 3u);
}

TEST_F(EventsTest, BoundsAskDevicesForAllOrOnlyEnabledEvents) {
    ScriptedDevice sio, cd;
    sio.irq_line = IRQ_SIO;
    sio.events = {300};
    cd.irq_line = IRQ_CDROM;
    cd.events = {700};
    install(SCHED_DEV_SIO, &sio);
    install(SCHED_DEV_CDROM, &cd);
    irq_reset_registers();
    // The step bound takes the nearest event whether or not its line is masked, while the two
    // interrupt queries below follow I_MASK.
    EXPECT_EQ(next_event_bound(), 300u);
    EXPECT_EQ(next_irq_horizon(), VBLANK_CYCLES_NTSC) << "the vblank term is always in the horizon";
    EXPECT_EQ(sched_next_irq_event(), SCHED_NO_EVENT) << "masked vblank is not an irq event";
    irq_write_mask(1u << IRQ_CDROM, 0xFFFF, 16);
    EXPECT_EQ(next_irq_horizon(), 700u);
    EXPECT_EQ(sched_next_irq_event(), 700u);
    irq_write_mask((1u << IRQ_CDROM) | (1u << IRQ_SIO), 0xFFFF, 16);
    EXPECT_EQ(next_irq_horizon(), 300u);
    // Root counter 1 at target 50, enabled in the mask.
    timer_write(TIMERS_BASE + 0x18, 50);
    timer_write(TIMERS_BASE + 0x14, TIMER_IRQ_AT_TARGET);
    EXPECT_EQ(next_event_bound(), 50u);
    EXPECT_EQ(next_irq_horizon(), 300u) << "line 5 is masked";
    // This replaces the mask rather than adding to it: only counter 1's line is enabled, leaving
    // its 50 as the nearest.
    irq_write_mask(1u << IRQ_TIMER1, 0xFFFF, 16);
    EXPECT_EQ(sched_next_irq_event(), 50u);
    irq_reset_registers();
}

TEST_F(EventsTest, DeviceEventRaisesItsLineAtTheExactCycle) {
    ScriptedDevice cd;
    cd.irq_line = IRQ_CDROM;
    cd.events = {1234};
    cd.raise_irq = true;
    install(SCHED_DEV_CDROM, &cd);
    irq_reset_registers();
    // One cycle short of the event; the next cycle must raise the line.
    sched_add_cycles(1233);
    EXPECT_FALSE(irq_stat() & (1u << IRQ_CDROM));
    sched_add_cycles(1);
    sched_flush_before_io();
    EXPECT_TRUE(irq_stat() & (1u << IRQ_CDROM));
    EXPECT_EQ(cd.hits, (std::vector<uint64_t>{1234}));
    irq_reset_registers();
}

TEST_F(EventsTest, IdleBoundIsZeroUntilDevicesAreCaughtUp) {
    sched_add_cycles(1);
    sched_add_cycles(10);  // the deadline is ahead: not caught up
    EXPECT_EQ(sched_idle_next_event(), 0u);
    sched_flush_before_io();
    EXPECT_EQ(sched_idle_next_event(), next_event_bound());
}

}  // namespace
}  // namespace time_test
