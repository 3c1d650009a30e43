// The ring on a console of ours: capture cadence with a movie decode, the strip, the
// restore's trimming and next key, a restore of the machine, and the overlay's input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/bus/mem.h"
#include "core/dispatch/run_loop.h"
#include "devices/mdec/mdec.h"
#include "state/rewind/rewind.h"
#include "state/rewind/rewind_ring.h"
#include "state/savestate.h"
#include "rewind_fixture.h"
#include "state_machine.h"

using namespace state_test;

namespace {

// Each test starts on a freshly reset machine with an empty ring and default settings, and the
// teardown unsets PSX_REWIND so that later tests in the same process find rewind off.
class Ring : public ::testing::Test {
protected:
    void SetUp() override {
        init_line = rewind_test::start_rewind(cpu);
    }
    void TearDown() override {
        rewind_test::stop_rewind();
    }
    // Host frames until a capture is due and taken; returns the captured key.
    uint32_t next_capture() {
        // The bound ends the loop if a capture never falls due; the expectation below then depends
        // on the snapshot alone. No frame is ticked when one is due already.
        for (int i = 0; i < 100 && !rewind_capture_due(); ++i) rewind_frame_tick();
        EXPECT_TRUE(rewind_take_snapshot(&cpu, 0xBFC00000));
        return rewind_frame_counter();
    }
    // Keys in strip order, oldest first; rewind_strip_key returns false past the last picture,
    // which ends the loop.
    std::vector<uint32_t> keys() {
        std::vector<uint32_t> out;
        uint32_t k = 0;
        for (int i = 0; rewind_strip_key(i, &k); ++i) out.push_back(k);
        return out;
    }
    cpu_state cpu{};
    std::string init_line;
};

// One 15-bit colour macroblock: six blocks of a DC value and the end code.
void colour_decode() {
    // The low half of the command, 6, is the number of data words that follow, one for each block.
    mdec_data_write(0x30000000u | 0x10000000u | 6u);
    // The low halfword goes first, so each word is a whole block: the DC value 0, then 0xFE00 as
    // its end.
    for (int b = 0; b < 6; ++b) mdec_data_write(0x0000u | 0xFE00u << 16);
}

TEST_F(Ring, StartLineAndCadenceWithAndWithoutAMovie) {
    // The seconds are depth x interval / 60: 50 x 15 / 60 = 12.5.
    EXPECT_EQ(init_line, "morvelant: rewind on (interval=15 fmv=4 depth=50 ~12.5s) — F8 / View / L3\n");
    ASSERT_TRUE(rewind_available());
    EXPECT_EQ(next_capture(), 1u);  // the first frame captures at once
    EXPECT_EQ(next_capture(), 16u);
    colour_decode();
    ASSERT_TRUE(mdec_active_within(8));
    // The movie interval counts from the last capture: 16 + 4 = 20, then 24. Without the decode
    // the next key would be 31.
    EXPECT_EQ(next_capture(), 20u);
    EXPECT_EQ(next_capture(), 24u);
    EXPECT_EQ(keys(), (std::vector<uint32_t>{1, 16, 20, 24}));
    EXPECT_EQ(rewind_selected(), 3);
}

// The first frame makes a capture due, and the snapshot is then refused at this address with a
// zero return address. The refusal must not use up the due state, or one bad moment would cost a
// whole interval.
TEST_F(Ring, ACaptureThatCannotResumeStaysDue) {
    rewind_frame_tick();
    cpu.pc = 0x80000080;
    cpu.r[31] = 0;
    EXPECT_FALSE(rewind_take_snapshot(&cpu, 0x80000080));
    EXPECT_TRUE(rewind_capture_due());
    EXPECT_EQ(rewind_snapshot_count(), 0);
}

TEST_F(Ring, RestoringTrimsTheRingAndTheNextKeyFollows) {
    auto& ring = rewind_detail::ring;
    for (uint32_t key = 10; key <= 50; key += 10) {
        // The key is the ring's frame counter, so setting it picks the key. Snapshots ten frames
        // apart also show that rewind_take_snapshot does not itself enforce the interval of 15.
        ring.frame = key;
        ASSERT_TRUE(rewind_take_snapshot(&cpu, 0xBFC00000));
    }
    ASSERT_TRUE(rewind_load(&cpu, 20));
    EXPECT_EQ(keys(), (std::vector<uint32_t>{10, 20}));
    EXPECT_EQ(rewind_selected(), 1);
    EXPECT_NE(rewind_store_get(ring.store, 20, nullptr), nullptr);
    EXPECT_EQ(rewind_store_get(ring.store, 30, nullptr), nullptr);
    // The load also sets the frame counter back to 20, so the next capture falls at 20 + 15 = 35
    // and not at 50 + 15 = 65.
    EXPECT_EQ(next_capture(), 35u);
    // The three are 10, 20 and the new 35.
    EXPECT_EQ(rewind_clear(), 3);
    EXPECT_EQ(rewind_snapshot_count(), 0);
}

// At namespace scope because the hook is a lambda without captures.
int after_loads = 0;

TEST_F(Ring, ALoadBringsTheMachineBack) {
    after_loads = 0;
    savestate_set_after_load_hook([] { ++after_loads; });
    ASSERT_EQ(next_capture(), 1u);
    const Snapshot before = snapshot();
    // Changes the machine after the capture, so that the comparison below fails unless the load
    // really writes RAM back.
    mem_ram()[0x1000] ^= 0xFF;
    next_capture();
    ASSERT_TRUE(rewind_load(&cpu, 1));
    EXPECT_TRUE(snapshot() == before);
    EXPECT_EQ(keys(), (std::vector<uint32_t>{1}));
    EXPECT_FALSE(rewind_load(&cpu, 16));  // dropped by the restore
    EXPECT_EQ(after_loads, 1) << "the host's after-load work follows the load that succeeded";
    // The hook outlives the test unless it is cleared here.
    savestate_set_after_load_hook(nullptr);
}

// The captures have keys 1, 16 and 31, and opening selects the newest, index 2. Confirm counts
// once a call with all buttons up has been seen, here at 110. One step back then selects index 1,
// so the request carries key 16 and the menu closes.
TEST_F(Ring, OverlayIgnoresHeldButtonsAndRepeats) {
    for (int i = 0; i < 3; ++i) next_capture();
    ASSERT_TRUE(rewind_menu_toggle());
    EXPECT_TRUE(rewind_menu_open());
    EXPECT_EQ(rewind_selected(), 2);
    rewind_menu_input(0, 0, 1, 0, 100);  // confirm still held from opening
    EXPECT_FALSE(rewind_restore_requested(nullptr));
    rewind_menu_input(0, 0, 0, 0, 110);
    rewind_menu_input(1, 0, 0, 0, 120);
    EXPECT_EQ(rewind_selected(), 1);
    rewind_menu_input(0, 0, 1, 0, 130);
    uint32_t key = 0;
    EXPECT_TRUE(rewind_restore_requested(&key));
    EXPECT_EQ(key, 16u);
    EXPECT_FALSE(rewind_menu_open());
}

TEST_F(Ring, HoldingMovesAtOnceThenAfter280ThenEvery70) {
    auto& ring = rewind_detail::ring;
    for (uint32_t key = 1; key <= 10; ++key) {
        ring.frame = key;
        ASSERT_TRUE(rewind_take_snapshot(&cpu, 0xBFC00000));
    }
    ASSERT_TRUE(rewind_menu_toggle());
    // A call with nothing held comes first, since buttons are ignored after opening until they are
    // released.
    rewind_menu_input(0, 0, 0, 0, 1000);
    // Opening selects the newest picture, which leaves no room to move forward, so the test starts
    // from the oldest.
    ring.selected = 0;
    struct Step {
        uint64_t now;
        // The first repeat comes 280 after the press, 1000 + 280 = 1280, and later ones 70 apart:
        // 1350, 1420, 1490. The times 1279, 1349 and 1489 check that nothing moves one tick early.
        int selected;
    } steps[] = {{1000, 1}, {1279, 1}, {1280, 2}, {1349, 2}, {1350, 3}, {1420, 4}, {1489, 4}, {1490, 5}};
    for (const Step& s : steps) {
        rewind_menu_input(0, 1, 0, 0, s.now);
        EXPECT_EQ(rewind_selected(), s.selected) << s.now;
    }
    rewind_menu_input(0, 0, 0, 0, 2000);
    rewind_menu_input(0, 0, 0, 0, 3000);
    EXPECT_EQ(rewind_selected(), 5);
}

TEST_F(Ring, EmptyConfirmAndTheFade) {
    ASSERT_TRUE(rewind_menu_toggle());
    rewind_menu_input(0, 0, 0, 0, 10);
    rewind_menu_input(0, 0, 1, 0, 20);
    EXPECT_FALSE(rewind_restore_requested(nullptr));
    EXPECT_TRUE(rewind_menu_open());
    struct Point {
        uint64_t now;
        // The fade takes 180 and slows towards its end: halfway, at 90, alpha is 1 - (1 - 0.5)^2 =
        // 0.75.
        float alpha;
    } opening[] = {{0, 0.0f}, {90, 0.75f}, {180, 1.0f}};
    for (const Point& p : opening) {
        rewind_overlay_fade(p.now ? p.now + 1 : 0);
        EXPECT_NEAR(rewind_overlay_alpha(), p.alpha, 1e-4) << p.now;
    }
    ASSERT_TRUE(rewind_menu_toggle());
    // The first call after closing starts the clock, so 590 is halfway out and gives 1 - 0.75 =
    // 0.25.
    rewind_overlay_fade(500);
    rewind_overlay_fade(590);
    EXPECT_NEAR(rewind_overlay_alpha(), 0.25f, 1e-4);
    rewind_overlay_fade(680);
    EXPECT_EQ(rewind_overlay_alpha(), 0.0f);
}

}  // namespace
