// The long demo with rewind on: a snapshot picked in the overlay and restored at a safe
// point, then run on, reaches the RAM and VRAM the first run had the same number of host
// frames after it.
#include <gtest/gtest.h>

#include <optional>

#include "rewind_fixture.h"
#include "temp_dir.h"

using namespace state_test;

namespace {

// The newest snapshot at or before this host frame is restored (a capture waits for a
// safe point that allows it, so keys need not fall on the interval).
constexpr uint32_t kKey = 61;
constexpr uint32_t kCompare = 121;  // host frames, counted again from the key after the restore
constexpr uint32_t kRewindAt = 150;

TEST(RewindDemo, RunningOnFromARestoredSnapshotRepeatsTheFirstRun) {
    vt_test::TempDir dir;
    cpu_state cpu{};
    std::optional<Snapshot> first, again;
    bool rewound = false;
    uint64_t t = 0;
    rewind_test::run_demo(cpu, dir.path(), [&] {
        const uint32_t frame = rewind_frame_counter();
        if (frame == kCompare && !first) first = snapshot();
        else if (frame == kCompare && rewound) again = snapshot();
        if (frame == kRewindAt && !rewound) {
            // The overlay: open, release, then step left to the key and confirm.
            rewound = true;
            EXPECT_TRUE(rewind_menu_toggle());
            rewind_menu_input(0, 0, 0, 0, t += 10);
            uint32_t key = 0;
            while (rewind_strip_key(rewind_selected(), &key) && key > kKey) {
                rewind_menu_input(1, 0, 0, 0, t += 10);
                rewind_menu_input(0, 0, 0, 0, t += 10);
            }
            EXPECT_LE(key, kKey);
            EXPECT_GT(key, 1u);
            rewind_menu_input(0, 0, 1, 0, t += 10);
            EXPECT_TRUE(rewind_restore_requested(nullptr));
        }
        return !again;
    });
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(again.has_value()) << "the restore did not happen";
    EXPECT_FALSE(rewind_restore_requested(nullptr));
    uint32_t newest = 0;
    ASSERT_TRUE(rewind_strip_key(rewind_snapshot_count() - 1, &newest));
    EXPECT_LE(newest, kCompare);  // the newer snapshots went with the restore
    EXPECT_TRUE(first->ram == again->ram) << "RAM";
    EXPECT_TRUE(first->vram == again->vram) << "VRAM";
    EXPECT_EQ(first->cycles, again->cycles);
    rewind_test::stop_rewind();
}

}  // namespace
