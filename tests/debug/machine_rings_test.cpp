// The interrupt context ring and exit totals over real deliveries, the DMA hold ring,
// the next-event, vblank and kernel-watch states, and the phase profile, starvation and
// feature-switch commands, asked as a client would.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "core/accel/wait_skip.h"
#include "core/bus/irq.h"
#include "core/cpu/cpu_state.h"
#include "core/time/irq_delivery.h"
#include "core/time/slice.h"
#include "core/time/timers.h"
#include "core/time/vblank.h"
#include "debug_fixture.h"

using debug_test::reply_of;
using nlohmann::json;

namespace {

// Interrupt deliveries at guest frames 0 to 11: a vblank at each, and one with nothing
// enabled pending at frame 10; a CD-ROM DMA transfer runs during frame 3. The handler is
// not run (no backend is installed).
class Deliveries : public ::testing::Test {
protected:
    cpu_state cpu{};
    void SetUp() override {
        slice_hooks hooks{};
        // Reports a CD-ROM transfer for the one frame whose vblank count is 3, so exactly one
        // entry of the ring should carry the mark.
        hooks.cdrom_dma_active = [] { return int(vblank_count() == 3); };
        slice_set_hooks(&hooks);
        // Clears the ring and the totals, which are shared by the whole process. The exact counts
        // checked later depend on this.
        irq_init_delivery_state();
        cpu_state_init(&cpu);
        // Sets bit 0, the global interrupt enable, and bit 10, the mask bit of the interrupt
        // controller's line. With either one clear the CPU would take no interrupt.
        cpu.cop0[COP0_SR] = 0x401;
        irq_write_mask(1u << IRQ_VBLANK, 0xFFFF, 16);
        // One delivery for each of the 12 frames and a second at frame 10 make 13. Delivering
        // comes before the frame is moved on, so a vblank raised at the end of one frame is taken
        // in the next.
        for (uint32_t frame = 0; frame < 12; ++frame) {
            irq_deliver(&cpu);  // the vblank the previous frame raised (none at frame 0)
            if (frame == 10) {
                // Writing 0 acknowledges the pending interrupts, so the delivery that follows at
                // the same frame finds no source.
                irq_acknowledge(0);
                irq_deliver(&cpu);
            }
            // Moves straight to the end of the frame, where the check raises the vblank and
            // advances the frame count without any guest code running.
            timers_set_frame_position(vblank_cycles);
            vblank_check();
        }
    }
    void TearDown() override {
        irq_init_delivery_state();
        slice_set_hooks(nullptr);
    }
};

TEST_F(Deliveries, ContextRingByFrameAndExitTotalsBySource) {
    // Frame 10 has two deliveries, the normal one and the one after the acknowledge, and they are
    // told apart by their vblank flag. Both ends of the frame range are included.
    json r = reply_of("irqctx_ring", "\"frame_lo\":10,\"frame_hi\":10");
    EXPECT_EQ(r["total"], 13);
    ASSERT_EQ(r["emitted"], 2);
    for (const json& e : r["entries"]) EXPECT_EQ(e["frame"], 10) << e.dump();
    EXPECT_EQ(r["entries"][0]["vblank"], 1);
    EXPECT_EQ(r["entries"][1]["vblank"], 0);
    // A count of 0 is treated as 1 and not as a request for nothing.
    EXPECT_EQ(reply_of("irqctx_ring", "\"count\":0")["entries"].size(), 1u);
    for (uint32_t frame : {2u, 3u}) {
        r = reply_of("irqctx_ring", "\"frame_lo\":" + std::to_string(frame) + ",\"frame_hi\":" + std::to_string(frame));
        ASSERT_EQ(r["emitted"], 1);
        EXPECT_EQ(r["entries"][0]["cdrom_active"], frame == 3 ? 1 : 0) << frame;
    }
    // The loop's last delivery was at frame 11. The frame counter has since moved to 12, as the
    // totals below show, but nothing was delivered there.
    EXPECT_EQ(reply_of("irqctx_ring", "\"frame_lo\":12")["emitted"], 0);

    r = reply_of("irq_exc_stats");
    EXPECT_EQ(r["deliveries"], 13);
    EXPECT_EQ(r["exits"], 13);
    EXPECT_EQ(r["frame"], 12);
    const char* const names[] = {"vblank", "gpu",  "cdrom", "dma", "tmr0",     "tmr1",
                                 "tmr2",   "sio0", "sio1",  "spu", "lightpen", "sw"};
    // Parsed with the ordered type because the plain json type sorts its keys, which would hide
    // the order in which the reply lists the sources.
    const nlohmann::ordered_json in_order = nlohmann::ordered_json::parse(debug_test::ask_cmd("irq_exc_stats"));
    ASSERT_EQ(in_order["src"].size(), 12u);
    size_t i = 0;
    for (auto it = in_order["src"].begin(); it != in_order["src"].end(); ++it, ++i) EXPECT_EQ(it.key(), names[i]);
    // Frames 1 to 11 each deliver one vblank. The remaining 2 of the 13 deliveries had no enabled
    // source pending and are counted under "sw".
    EXPECT_EQ(r["src"]["vblank"]["n"], 11);
    EXPECT_EQ(r["src"]["sw"]["n"], 2) << "frame 0's and the acknowledged one";
    EXPECT_EQ(r["src"]["gpu"]["n"], 0);
}

TEST(MachineRings, EmptyStatesAnswerWithZeros) {
    // Drops the totals that the delivery tests above leave behind.
    irq_init_delivery_state();
    json r = reply_of("irq_exc_stats");
    EXPECT_EQ(r["deliveries"], 0);
    for (const auto& s : r["src"]) EXPECT_EQ(s["n"], 0);
    EXPECT_TRUE(reply_of("irqctx_ring")["entries"].empty());

    const json h = reply_of("dma_hold_stats");
    // Checks that the keys are present and not their values, because transfers made by other tests
    // may already have been counted.
    for (const char* key : {"count", "held_cycles", "host_us", "words", "steps", "exc_count"})
        EXPECT_TRUE(h.contains(key)) << key;
    r = reply_of("dma_hold_ring", "\"count\":0");
    EXPECT_EQ(r["total"], h["count"]);
    EXPECT_LE(r["entries"].size(), 1u);

    EXPECT_EQ(reply_of("kernel_bless").size(), 10u);
    const json v = reply_of("vblank_rate");
    EXPECT_EQ(v["video_standard"], timers_is_pal() ? "PAL" : "NTSC");
    EXPECT_EQ(v["vblank_cycles"], vblank_cycles);
    EXPECT_EQ(v["lines_per_frame"], video_lines_per_frame);
    EXPECT_EQ(v["doff_cnt"], 0);
}

// The next events are those of the interrupts I_MASK enables; the vblank counts only
// when its line is enabled.
TEST(MachineRings, NextEventOfTheEnabledSources) {
    irq_reset_registers();
    // Sets counter 2's target and then its mode. With the frame 100 cycles short of its vblank,
    // there are two possible events, at 300 and at 100 cycles.
    timer_write(TIMERS_BASE + 0x28, 300);  // counter 2: target 300, interrupt at target
    timer_write(TIMERS_BASE + 0x24, TIMER_IRQ_AT_TARGET | TIMER_IRQ_REPEAT);
    timers_set_frame_position(vblank_cycles - 100);
    json r = reply_of("cycles_to_next_event");
    // With both lines masked no event counts, and the reply shows the largest 32-bit value in
    // place of a distance.
    EXPECT_EQ(r["timers"], 0xFFFFFFFFu) << "counter 2's line is masked";
    EXPECT_EQ(r["cycles_to_next_event"], 0xFFFFFFFFu);
    irq_write_mask(1u << IRQ_TIMER2, 0xFFFF, 16);
    r = reply_of("cycles_to_next_event");
    EXPECT_EQ(r["i_mask"], "0x00000040");
    EXPECT_EQ(r["timers"], 300);
    EXPECT_EQ(r["cycles_to_next_event"], 300);
    // With both lines enabled the nearer event wins: 100 cycles to the vblank against 300 to the
    // counter.
    irq_write_mask((1u << IRQ_TIMER2) | (1u << IRQ_VBLANK), 0xFFFF, 16);
    EXPECT_EQ(reply_of("cycles_to_next_event")["cycles_to_next_event"], 100);
    // Undoes the timer mode, the frame position and the mask, which other tests share.
    timer_write(TIMERS_BASE + 0x24, 0);
    timers_set_frame_position(0);
    irq_reset_registers();
}

TEST(ProfileCommands, ClampsSetsAndSwitches) {
    // The window is held between 1 and 62 seconds. An unknown set name is handled as leniently
    // below and selects "native".
    EXPECT_EQ(reply_of("phase_profile", "\"window\":100")["window_s"], 62);
    EXPECT_EQ(reply_of("phase_profile", "\"window\":0")["window_s"], 1);
    EXPECT_EQ(reply_of("phase_profile")["other_share"], 0.0);
    EXPECT_EQ(reply_of("phase_hot", "\"set\":\"static\"")["set"], "static");
    EXPECT_EQ(reply_of("phase_hot", "\"set\":\"x\"")["set"], "native");
    EXPECT_TRUE(reply_of("phase_hot")["top"].empty());
    const json s = reply_of("starv_ring", "\"count\":5000,\"kind\":3");
    EXPECT_EQ(s["total"], 0);
    EXPECT_EQ(s["returned"], 0);

    // The recorder is never armed: the switch shows, every other figure stays zero.
    const json d = reply_of("data_shards", "\"enable\":1");
    EXPECT_EQ(d["enabled"], 1);
    for (const char* key : {"enters", "captures_armed", "captures_poisoned", "shards", "recording", "poison_mmio",
                            "poison_dma", "poison_thread", "poison_budget", "poison_stale"})
        EXPECT_EQ(d[key], 0) << key;
    EXPECT_EQ(d["last_key"], "0x00000000");
    // A nonzero value counts as on and is reported as 1. The last request then switches the
    // recorder off for later tests.
    EXPECT_EQ(reply_of("data_shards", "\"enable\":7")["enabled"], 1);
    EXPECT_EQ(reply_of("data_shards", "\"enable\":0")["enabled"], 0);

    // Starts with the three switches on, so that a change to one shows whether the others stayed
    // as they were. The same call at the end restores that state.
    wait_skip_set_switches(1, 1, 1);
    json v = reply_of("vsync_query_hle", "\"horizon\":0");
    EXPECT_EQ(v["enabled"], 1);
    EXPECT_EQ(v["horizon_enabled"], 0);
    EXPECT_EQ(v["extra_horizon_enabled"], 1);
    // The key that is not named keeps its value, and an extra of 5 counts as on and is shown as 1.
    v = reply_of("vsync_query_hle", "\"enable\":0,\"extra\":5");
    EXPECT_EQ(v["enabled"], 0);
    EXPECT_EQ(v["extra_horizon_enabled"], 1);
    wait_skip_set_switches(1, 1, 1);
}

}  // namespace
