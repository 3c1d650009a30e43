// Video timing: frames of 564,480 (NTSC) and 677,376 (PAL) cycles, the vblank line,
// the GPU hook, and the conditions that make a vblank wait.
#include <cstdio>

#include "time_fixture.h"

namespace time_test {
namespace {

// The hook takes no arguments, so its count lives at file scope and carries over from one
// parameter case to the next.
int hook_calls;
void count_hook() { ++hook_calls; }

// frame and line are lengths in cycles; lines is the number of lines in a frame.
struct FrameCase {
    const char* name;
    int32_t pal;
    uint32_t frame;
    uint32_t line;
    uint32_t lines;
};

class FrameTest : public TimeTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameTest, OneVblankPerFrameOfCycles) {
    const FrameCase& c = GetParam();
    timers_set_video_standard(c.pal);
    EXPECT_EQ(vblank_cycles, c.frame);
    EXPECT_EQ(hblank_cycles, c.line);
    EXPECT_EQ(video_lines_per_frame, c.lines);
    // Both standards run this body in one process, so the count starts again from zero for each.
    hook_calls = 0;
    vblank_set_hook(count_hook);
    irq_reset_registers();
    // One cycle short of the frame: after the flush nothing has been raised and exactly one cycle
    // remains.
    sched_add_cycles(c.frame - 1);
    sched_flush_before_io();
    EXPECT_EQ(vblank_count(), 0u);
    EXPECT_FALSE(irq_stat() & 1u);
    EXPECT_EQ(timers_cycles_to_vblank(), 1u);
    sched_add_cycles(1);
    sched_flush_before_io();
    EXPECT_EQ(vblank_count(), 1u);
    EXPECT_EQ(hook_calls, 1);
    EXPECT_TRUE(irq_stat() & 1u);
    EXPECT_EQ(timers_frame_position(), 0u);
    // Ten frames in one charge: ten vblanks, each on its own cycle.
    sched_add_cycles(10 * c.frame + 7);
    sched_flush_before_io();
    // The one vblank from before plus ten makes 11, and the 7 cycles over become the position in
    // the new frame.
    EXPECT_EQ(vblank_count(), 11u);
    EXPECT_EQ(hook_calls, 11);
    EXPECT_EQ(timers_frame_position(), 7u);
    irq_reset_registers();
}

// The line length is rounded down, so lines times line falls short of the frame: 263 * 2146 =
// 564,398, which is 82 under NTSC's 564,480, and 314 * 2157 = 677,298, which is 78 under PAL's
// 677,376. A frame length can't be rebuilt from the other two.
INSTANTIATE_TEST_SUITE_P(Standards, FrameTest,
                         ::testing::Values(FrameCase{"ntsc", 0, 564480, 2146, 263},
                                           FrameCase{"pal", 1, 677376, 2157, 314}),
                         [](const auto& info) { return std::string(info.param.name); });

using VblankTest = TimeTest;

// The setter returns 1 only when the standard differs from the current one. PAL, PAL, NTSC
// therefore adds two changes, measured against the count found at the start.
TEST_F(VblankTest, SwitchingStandardReportsOnlyChanges) {
    const uint32_t changes = timers_video_standard_changes();
    EXPECT_EQ(timers_set_video_standard(1), 1);
    EXPECT_EQ(timers_set_video_standard(1), 0);
    EXPECT_EQ(timers_is_pal(), 1);
    EXPECT_EQ(timers_set_video_standard(0), 1);
    EXPECT_EQ(timers_video_standard_changes(), changes + 2);
}

TEST_F(VblankTest, CyclesToVblankIsZeroPastTheFrame) {
    timers_set_frame_position(VBLANK_CYCLES_NTSC + 5);
    // Five cycles past the frame the unsigned distance stops at 0 instead of wrapping, while the
    // event bound stays at 1.
    EXPECT_EQ(timers_cycles_to_vblank(), 0u);
    EXPECT_EQ(next_event_bound(), 1u);
}

// A serial port stand-in with a byte count and a busy flag.
struct Serial {
    // The callbacks carry no context pointer, so their state is static and a test sets both values
    // before registering them.
    static inline uint32_t bytes;
    static inline uint32_t busy;
    static uint32_t none(uint32_t) { return SCHED_NO_EVENT; }
    static void advance(uint32_t) {}
    static uint32_t byte_count() { return bytes; }
    static uint32_t active() { return busy; }
};

TEST_F(VblankTest, SerialTransferHoldsVblankUntilTenSilentFrames) {
    Serial::bytes = 0;
    Serial::busy = 1;
    sched_device_ops ops{};
    ops.next_event = Serial::none;
    ops.advance = Serial::advance;
    ops.byte_count = Serial::byte_count;
    ops.transfer_active = Serial::active;
    sched_register_device(SCHED_DEV_SIO, &ops);
    vblank_reset();

    sched_add_cycles(VBLANK_CYCLES_NTSC);  // byte count unchanged since the stamp at 0
    sched_flush_before_io();
    EXPECT_EQ(vblank_count(), 0u) << "transfer active, port silent for less than ten frames";
    Serial::bytes = 5;  // activity: the stamp moves
    sched_add_cycles(9 * VBLANK_CYCLES_NTSC);
    sched_flush_before_io();
    EXPECT_EQ(vblank_count(), 0u);
    // Silence counts from frame one, so the nine frames before this bring the total to frame ten,
    // and the limit falls at frame eleven. Held vblanks are not dropped: all 11 arrive together
    // there.
    sched_add_cycles(VBLANK_CYCLES_NTSC - 1);
    sched_flush_before_io();
    EXPECT_EQ(vblank_count(), 0u) << "one cycle short of ten frames since the byte seen at frame one";
    sched_add_cycles(1);
    sched_flush_before_io();
    EXPECT_EQ(vblank_count(), 11u) << "every held vblank is raised once the port was silent long enough";
    sched_register_device(SCHED_DEV_SIO, nullptr);
}

TEST_F(VblankTest, VblankPollsTheDivisorGates) {
    // The reader lambda captures nothing and can reach this word only because it is static.
    static uint32_t ram_word;
    ram_word = 0;
    cycle_gate_set_reader([](uint32_t phys, uint32_t size) -> uint32_t {
        EXPECT_EQ(phys, 0x1000u);
        EXPECT_EQ(size, 4u);
        return ram_word;
    });
    sched_set_cycle_divisor(2);
    // The mask applies to both sides: 0x12AB & 0xFF and 0x1AB & 0xFF are both 0xAB, so the
    // predicate holds although the full words differ. The reader gets the physical address 0x1000
    // for 0x80001000.
    ASSERT_EQ(cycle_gate_add(0x80001000, 4, 0xFF, 0x1AB), 1);
    EXPECT_EQ(sched_effective_cycle_divisor(), 1u) << "predicate not met yet";
    ram_word = 0x12AB;
    sched_add_cycles(VBLANK_CYCLES_NTSC);
    sched_flush_before_io();
    EXPECT_EQ(sched_effective_cycle_divisor(), 2u);
    // The scale is a 16-bit fraction of a cycle: 0x10000 / 2 = 0x8000.
    EXPECT_EQ(sched_state.scale, 0x8000u);
    ram_word = 0;
    sched_add_cycles(VBLANK_CYCLES_NTSC);
    sched_flush_before_io();
    EXPECT_EQ(sched_effective_cycle_divisor(), 1u);
}

struct GateCase {
    uint32_t addr, size;
    int32_t accepted;
};

class GateTest : public TimeTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(GateTest, PredicateIsCheckedOnAdd) {
    const GateCase& c = GetParam();
    // The mask and value are the same for each case, so only address and size decide.
    EXPECT_EQ(cycle_gate_add(c.addr, c.size, 0xFFFFFFFF, 0), c.accepted);
}

// Sizes 1, 2 and 4 pass when the address is a multiple of the size and the range ends within 8 MiB
// of RAM. 0x807FFFFC with size 4 ends exactly at the limit and passes; 0x80800000 starts past it.
// The 0xA0000000 mirror is accepted too.
INSTANTIATE_TEST_SUITE_P(Predicates, GateTest,
                         ::testing::Values(GateCase{0x80000100, 1, 1}, GateCase{0x80000101, 1, 1},
                                           GateCase{0x80000102, 2, 1}, GateCase{0x80000101, 2, 0},
                                           GateCase{0x80000104, 4, 1}, GateCase{0x80000102, 4, 0},
                                           GateCase{0x80000100, 3, 0}, GateCase{0x807FFFFC, 4, 1},
                                           GateCase{0x80800000, 4, 0}, GateCase{0xA07FFFFE, 2, 1}),
                         [](const auto& info) {
                             const GateCase& c = info.param;
                             char name[64];
                             // The size is part of the name because addresses repeat, such as
                             // 0x80000101 with sizes 1 and 2, and test names must be unique.
                             std::snprintf(name, sizeof name, "addr_%08X_size_%u", c.addr, c.size);
                             return std::string(name);
                         });

TEST_F(VblankTest, NinthPredicateIsRefusedAndHoldGatesTheDivisor) {
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(cycle_gate_add(0x100 + 4 * i, 4, 1, 1), 1);
    // Aligned and in range, so it is refused only because the eight places are taken.
    EXPECT_EQ(cycle_gate_add(0x200, 4, 1, 1), 0);
    cycle_gate_clear();
    sched_set_cycle_divisor(3);
    EXPECT_EQ(sched_effective_cycle_divisor(), 3u);
    // Hold and release act at once, with no vblank between them, and the configured 3 survives the
    // hold.
    cycle_gate_hold(1);
    EXPECT_EQ(sched_effective_cycle_divisor(), 1u);
    cycle_gate_release(1);
    EXPECT_EQ(sched_effective_cycle_divisor(), 3u);
    char line[200];
    sched_divisor_banner(line, sizeof line);
    EXPECT_STREQ(line,
                 "[timing] guest_cycle_scale 3, mod gate (instructions charge 1/3 of their guest cycles; "
                 "VBlank/timers/CD/SPU/DMA unchanged)\n");
}

TEST_F(VblankTest, EnvironmentOverridesTheConfiguredDivisor) {
    setenv("PSX_GUEST_CYCLE_SCALE", "4", 1);
    testing::internal::CaptureStdout();
    sched_configure_timing(2, 0, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    unsetenv("PSX_GUEST_CYCLE_SCALE");
    EXPECT_EQ(sched_cycle_divisor(), 4u);
    EXPECT_EQ(sched_state.scale, 0x4000u);
    // rfind from position 0 matches only at the start of the output, so this is a prefix check.
    EXPECT_EQ(out.rfind("[timing] guest_cycle_scale 4 (", 0), 0u) << out;
    setenv("PSX_GUEST_CYCLE_SCALE", "zero", 1);
    // The result must come from the argument 1, since the divisor in force before this call was 4.
    sched_configure_timing(1, 0, 0);
    unsetenv("PSX_GUEST_CYCLE_SCALE");
    EXPECT_EQ(sched_cycle_divisor(), 1u) << "an unparsable value leaves the configured one";
}

}  // namespace
}  // namespace time_test
