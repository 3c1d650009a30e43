// God mode in the real program, asked through vt_debug as a new user would: the layout's
// damage routine takes 5 off a health of 50, unless the developer switch is on.
#include <gtest/gtest.h>

#include "layout_words.h"

namespace {

using namespace startup_test;
using debug_test::debug_client;

TEST(GodModeProgram, TheSwitchKeepsTheHealth) {
    struct Case {
        const char* god_mode;  // null: unset
        const char* health;    // read_ram's hex of the health word
    };
    for (const Case& c : {Case{"1", "32000000"}, Case{nullptr, "2d000000"}, Case{"0", "2d000000"}}) {
        const char* what = c.god_mode ? c.god_mode : "unset";
        Sandbox box;
        if (c.god_mode) box.env["PSX_VANTORQUE_GOD_MODE"] = c.god_mode;
        const int pid =
            box.start({"--headless", "--bios", boot_rom(), "--game", debug_test::guest_file("vtlayout-damage.toml"),
                       "--disc", debug_test::guest_file("vtlayout-damage.cue"), "--debug-port", "0"},
                      "run");
        const int port = debug_test::listening_port(box, "run");
        ASSERT_GT(port, 0) << box.wait(pid, "run").out;
        const auto [left, done] = layout_test::scratch_words(box, port);
        EXPECT_EQ(done, 1u) << what;
        EXPECT_EQ(left, c.god_mode && c.god_mode[0] == '1' ? 50u : 45u) << what;
        const std::string hex =
            debug_test::answer_json(debug_client(box, port, {"read_ram", "addr=0x80077660", "len=4"})).value("hex", "");
        EXPECT_EQ(hex, c.health) << what;
        EXPECT_EQ(debug_client(box, port, {"quit"}).exit_code, 0);
        const ProgramResult r = box.wait(pid, "run");
        EXPECT_EQ(r.exit_code, 0) << what << r.err;
    }
}

}  // namespace
