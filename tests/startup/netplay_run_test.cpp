// A netplay session's start in the running program: its first frame waits at the
// barrier for the peer, and the swap interval is held from the first pass on. The
// transport is a scripted one (this build has none of its own).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/netplay/netplay_session.h"
#include "host/startup/startup_state.h"
#include "program_run.h"

namespace startup_test {
namespace {

int passes = 0;
bool running() { return true; }
bool same_boots() { return false; }
bool admit(uint16_t, const uint8_t*) { return ++passes, true; }
const netplay_transport kAdmitting = {running, same_boots, admit, nullptr};

TEST(NetplayRun, TheFirstFrameWaitsForThePeerAndTheSwapIsHeld) {
    const std::string guest = VT_GUEST_DIR;
    const vt_test::ChildResult c =
        run_phases_in_child({"--headless", "--bios", boot_rom(), "--game", guest + "/demo.toml", "--disc",
                             guest + "/demo.cue"},
                            [](startup_state& s) {
                                netplay_set_transport(&kAdmitting);
                                startup_run(s);
                                std::fprintf(stderr, "held=%d passes=%d\n", netplay_swap_held() ? 1 : 0, passes);
                            });
    EXPECT_EQ(c.exit_code, 0) << c.err;
    const size_t wait = c.out.find("morvelant: netplay waiting for peer START + tick-0 admit…\n");
    EXPECT_NE(wait, std::string::npos) << c.out;
    EXPECT_LT(c.out.find("morvelant runtime: executing from PC="), wait) << c.out;
    EXPECT_NE(c.err.find("held=1"), std::string::npos) << c.err;
    // The start's pass and one a frame.
    int n = 0;
    const size_t at = c.err.find("passes=");
    ASSERT_NE(at, std::string::npos) << c.err;
    std::sscanf(c.err.c_str() + at, "passes=%d", &n);
    EXPECT_GT(n, 1) << c.err;
}

}  // namespace
}  // namespace startup_test
