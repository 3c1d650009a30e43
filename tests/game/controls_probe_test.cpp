// The mouse-aim discovery probe on the fake guest's RAM: its four phases from F8, the keys
// that hold a phase back, the score of a halfword that follows the turn and the list's cap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "controls_fake.h"
#include "game/controls/probe.h"

namespace {

namespace pr = vantorque::probe;

// Used as indexes into controls_fake::keys.
constexpr int kF8 = 65, kRight = 79, kLeft = 80;

struct ControlsProbe : ::testing::Test {
    void SetUp() override {
        controls_fake::reset();
        // The log is closed before the next line replaces the whole Probe, which would otherwise
        // drop the open FILE handle.
        if (pr::state().log) std::fclose(pr::state().log);
        pr::state() = pr::Probe{};
        pr::state().enabled = true;
    }
    void TearDown() override { pr::state().enabled = false; }
    // One probe frame with at most one key down. All three keys are cleared first, so a key held
    // in the last step doesn't stay down; 0 means no key.
    void step(int held = 0) {
        controls_fake::keys[kF8] = controls_fake::keys[kLeft] = controls_fake::keys[kRight] = 0;
        if (held) controls_fake::keys[held] = 1;
        pr::frame();
    }
    // Halfwords 0..count-1 of the scan, moved by delta.
    static void move(int count, int delta) {
        for (int i = 0; i < count; ++i) {
            // The sum is unsigned, so a delta of -1 wraps around, and its low sixteen bits are one
            // less than before.
            const uint32_t a = pr::kScanStart + 2 * uint32_t(i);
            fake::write16(a, fake::read16(a) + uint32_t(delta));
        }
    }
};

TEST_F(ControlsProbe, AHalfwordThatFollowsBothTurnsScoresHighestAndTheListStopsAt300) {
    step(kF8);
    ASSERT_EQ(pr::state().phase, 1);
    // The F8 frame itself isn't counted, so the neutral phase takes 120 frames more.
    for (int i = 0; i < 120; ++i) step();
    ASSERT_EQ(pr::state().phase, 2);
    for (int i = 0; i < 240; ++i) {
        // Memory moves before the frame runs, so each of the 240 left samples sees a change. 301
        // halfwords are one more than the list takes.
        move(301, -1);
        step(kLeft);
    }
    ASSERT_EQ(pr::state().phase, 3);
    for (int i = 0; i < 120; ++i) step();
    // 240 steps up undo the 240 steps down, which is why the first result line shows the value
    // 0x0000.
    for (int i = 0; i < 240; ++i) {
        move(301, 1);
        step(kRight);
    }
    EXPECT_EQ(pr::state().phase, 5);
    EXPECT_EQ(controls_fake::title, "Vantorque Native - Mouse-Aim Discovery: COMPLETE - close game, then collect results");
    const std::string log = controls_fake::read_data_file("vantorque-control-probe.log");
    // rfind with position 0 tests for a prefix. The halfword count is (0x1FF000 - 0x56938) / 2 =
    // 869220.
    EXPECT_EQ(log.rfind("VANTORQUE MOUSE-AIM DISCOVERY PROBE v1\nscan_physical=0x00056938..0x001FF000 halfwords=869220\n"
                        "sequence=neutral:120,left:240,neutral:120,right:240\nphase=initial-neutral runtime_frame=1\n",
                        0),
              0u)
        << log.substr(0, 400);
    // The 240 neutral samples are the two neutral phases of 120 together.
    EXPECT_NE(log.find("RESULTS candidates_total=301 candidates_emitted=300 neutral_samples=240 left_samples=240 "
                       "right_samples=240\n"),
              std::string::npos);
    EXPECT_NE(log.find("\n1 0x80056938 4300.000 0x0000 0 240 240 - 1.000 1 1 240 240 + 1.000 1 1\n"), std::string::npos);
    // Entry 300 is halfword 299 of the scan: 0x80056938 + 2 * 299 = 0x80056B8E.
    EXPECT_NE(log.find("\n300 0x80056B8E 4300.000 "), std::string::npos) << "equal scores by address";
    EXPECT_EQ(log.find("\n301 "), std::string::npos);
    EXPECT_EQ(log.substr(log.size() - 12), "END_RESULTS\n");
}

TEST_F(ControlsProbe, KeysHeldAtTheWrongTimeHoldThePhaseBack) {
    step();
    EXPECT_EQ(controls_fake::title, "Vantorque Native - Mouse-Aim Discovery: enter a level, stand still, then press F8");
    step(kF8);
    step();
    EXPECT_EQ(pr::state().counter, 1);
    // The halfword moves in the same frame as the forbidden key. That frame must not be counted,
    // and the new value must become the base for the next comparison.
    move(1, 5);
    step(kLeft);
    EXPECT_EQ(controls_fake::title, "Vantorque Native - Mouse-Aim Discovery: release LEFT and RIGHT");
    EXPECT_EQ(pr::state().counter, 1);
    step();
    EXPECT_EQ(pr::state().stats[0].neutral_changes, 0) << "the held frame rebased";
    for (int i = 0; i < 119; ++i) step();
    ASSERT_EQ(pr::state().phase, 2);
    step(kLeft);
    step(kLeft);
    // A frame without LEFT doesn't count in phase 2, so the counter stays at 2 and the title asks
    // for 240 - 2 = 238 more.
    step();
    EXPECT_EQ(pr::state().phase, 2);
    EXPECT_EQ(pr::state().counter, 2);
    EXPECT_EQ(controls_fake::title, "Vantorque Native - Mouse-Aim Discovery: HOLD keyboard LEFT - 238 frames");
    step(kRight);
    EXPECT_EQ(pr::state().counter, 2) << "right is not left";
}

TEST_F(ControlsProbe, OffTurnsTheProbeOnUnlikeTheControlsSwitches) {
    struct Case {
        const char* value;
        bool on;
    };
    const Case cases[] = {{"off", true}, {"OFF", true}, {"0", false}, {"false", false}, {"FALSE", false}, {"", false}};
    for (const Case& k : cases) {
        setenv("PSX_VANTORQUE_CONTROL_PROBE", k.value, 1);
        pr::read_switch();
        EXPECT_EQ(pr::state().enabled, k.on) << k.value;
    }
    unsetenv("PSX_VANTORQUE_CONTROL_PROBE");
}

}  // namespace
