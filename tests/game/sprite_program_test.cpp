// The sprite depth re-order in the real program, asked through vt_debug as a new user
// would: the layout's depth store routine stores 9 for object 0 and 200 for object 1 and
// copies back what the object table then holds.
#include <gtest/gtest.h>

#include "layout_words.h"

namespace {

using namespace startup_test;
using debug_test::debug_client;

TEST(SpriteProgram, TheDepthStoreCompressesWithinTheEntryOnly) {
    Sandbox box;
    const int pid =
        box.start({"--headless", "--bios", boot_rom(), "--game", debug_test::guest_file("vtlayout-sprites.toml"),
                   "--disc", debug_test::guest_file("vtlayout-sprites.cue"), "--debug-port", "0"},
                  "run");
    const int port = debug_test::listening_port(box, "run");
    ASSERT_GT(port, 0) << box.wait(pid, "run").out;
    const auto [first, second] = layout_test::scratch_words(box, port);
    EXPECT_EQ(first, 8u);     // 9 compressed stays in entry 1
    EXPECT_EQ(second, 200u);  // no capture: no move across entries
    EXPECT_EQ(debug_client(box, port, {"quit"}).exit_code, 0);
    const ProgramResult r = box.wait(pid, "run");
    EXPECT_EQ(r.exit_code, 0) << r.err;
}

}  // namespace
