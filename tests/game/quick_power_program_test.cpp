// Quick power in the real program, asked through vt_debug as a new user would: the
// layout's game.toml asks for double disc speed, its tick routine (quick power's hook)
// runs every frame, and the sector it reads after start-up is read at that speed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "layout_words.h"

namespace {

using namespace startup_test;
using debug_test::debug_client;

TEST(QuickPowerProgram, TheTickLeavesAConfiguredDiscSpeedAlone) {
    Sandbox box;
    std::ifstream in(debug_test::guest_file("vtlayout-disc.toml"));
    std::stringstream toml;
    toml << in.rdbuf() << "\n[runtime]\ndisc_speed = \"2x\"\n";
    const std::string game = box.write("game.toml", toml.str());
    const int pid = box.start({"--headless", "--bios", boot_rom(), "--game", game, "--disc",
                               debug_test::guest_file("vtlayout-disc.cue"), "--debug-port", "0"},
                              "run");
    const int port = debug_test::listening_port(box, "run");
    ASSERT_GT(port, 0) << box.wait(pid, "run").out;
    const auto [result, done] = layout_test::scratch_words(box, port);
    EXPECT_EQ(done, 1u);
    EXPECT_EQ(result, 0u) << "the driver read the sector";
    const auto bursts = debug_test::answer_json(debug_client(box, port, {"cdrom_bursts", "count=64"}));
    ASSERT_TRUE(bursts.contains("bursts")) << bursts.dump();
    // The boot's own reads keep real timing; the game's read after start-up has the divisor.
    const auto& list = bursts["bursts"];
    ASSERT_FALSE(list.empty()) << bursts.dump();
    EXPECT_EQ(list.back().value("divisor", -1), 2) << bursts.dump();
    EXPECT_EQ(debug_client(box, port, {"quit"}).exit_code, 0);
    const ProgramResult r = box.wait(pid, "run");
    EXPECT_EQ(r.exit_code, 0) << r.err;
}

}  // namespace
