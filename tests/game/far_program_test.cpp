// Far rendering in the real program, asked through vt_debug as a new user would: the
// layout's frame render routine copies the game's far distance inside the frame and after
// its way out, and the environment's draw distance decides what it sees inside.
#include <gtest/gtest.h>

#include "layout_words.h"

namespace {

using namespace startup_test;
using debug_test::debug_client;

TEST(FarProgram, TheDrawDistanceFromTheEnvironmentReachesTheFrame) {
    struct Case {
        const char* draw_distance;  // null: unset
        uint32_t inside, after;
    };
    for (const Case& c : {Case{"200", 3688, 2000}, Case{nullptr, 2000, 2000}}) {
        Sandbox box;
        if (c.draw_distance) box.env["PSX_VANTORQUE_DRAW_DISTANCE"] = c.draw_distance;
        const int pid =
            box.start({"--headless", "--bios", boot_rom(), "--game", debug_test::guest_file("vtlayout-far.toml"),
                       "--disc", debug_test::guest_file("vtlayout-far.cue"), "--debug-port", "0"},
                      "run");
        const int port = debug_test::listening_port(box, "run");
        ASSERT_GT(port, 0) << box.wait(pid, "run").out;
        const auto [inside, after] = layout_test::scratch_words(box, port);
        EXPECT_EQ(inside, c.inside) << (c.draw_distance ? c.draw_distance : "unset");
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(debug_client(box, port, {"quit"}).exit_code, 0);
        const ProgramResult r = box.wait(pid, "run");
        EXPECT_EQ(r.exit_code, 0) << r.err;
    }
}

}  // namespace
