// The real program with HD movies switched on: the demo starts and ends as ever, and says
// on standard error why there are no HD pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "hd_lock_holder.h"
#include "launcher/shared/hd/hd_store.h"
#include "program_run.h"

using namespace startup_test;

namespace {

// Each case gets a fresh sandbox whose settings turn HD movies on and whose store folder exists
// but holds no pack. One case also takes the playback lock exclusively before the demo runs
// headless. The store lacks a pack in both cases, so the second message shows that a held lock is
// reported ahead of a missing pack. Either way the program must still exit with 0.
TEST(HdProgram, TheStartSaysWhyThereAreNoHdPictures) {
    const struct {
        const char* what;
        bool lock_held;
        const char* line;
    } cases[] = {
        {"a store without an active pack", false, "vantorque: HD movies: HD movie pack is not installed\n"},
        {"the launcher removing the pack", true, "vantorque: HD movies: HD movies are being removed\n"},
    };
    for (const auto& c : cases) {
        Sandbox box;
        box.write("user/settings.toml", "[vantorque]\nhd_movies = true\n");
        const std::filesystem::path store = box.user_dir() + "/hd-movies";
        std::filesystem::create_directories(store);
        // Declared outside the if so that the lock stays held until the run below has ended.
        std::unique_ptr<vt_test::HdLockHolder> holder;
        if (c.lock_held) {
            holder = std::make_unique<vt_test::HdLockHolder>(store / vantorque::movies::kHdPlaybackLock,
                                                             vantorque::movies::HdLockMode::exclusive);
            ASSERT_TRUE(holder->taken()) << c.what;
        }
        const ProgramResult r = box.run({"--headless", "--bios", boot_rom(), "--game",
                                         std::string(VT_GUEST_DIR) + "/demo.toml", "--disc",
                                         std::string(VT_GUEST_DIR) + "/demo.cue"});
        EXPECT_EQ(r.exit_code, 0) << c.what << "\n" << r.err;
        // Searched for, not compared whole, so other output on standard error does not fail the
        // case.
        EXPECT_NE(r.err.find(c.line), std::string::npos) << c.what << "\n" << r.err;
    }
}

}  // namespace
