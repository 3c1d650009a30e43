// The sky's compiled-in hooks in the real program, asked through vt_debug as a new user
// would: the layout runs the strip's set-up at the game's PCs, and the registers after
// them hold the edges pushed out by the strip's widening and the scroll wrapped round.
// Its layout record has the panorama captured and handed to the extension worker, whose
// thread the program's end stops and joins.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "layout_words.h"

namespace {

using namespace startup_test;
using debug_test::debug_client;

uint32_t word_at(const Sandbox& box, int port, const std::string& address) {
    const std::string hex = debug_test::answer_json(debug_client(box, port, {"read_ram", "addr=" + address, "len=4"}))
                                .value("hex", "");
    uint32_t w = 0;
    for (int b = 0; b < 4 && hex.size() >= 8; ++b)
        w |= uint32_t(std::stoul(hex.substr(size_t(2 * b), 2), nullptr, 16)) << (8 * b);
    return w;
}

TEST(SkyProgram, TheStripsEdgesAreWidenedItsScrollWrappedAndTheWorkerEndsWithIt) {
    Sandbox box;
    const int pid = box.start({"--headless", "--bios", boot_rom(), "--game", debug_test::guest_file("vtlayout-sky.toml"),
                               "--disc", debug_test::guest_file("vtlayout-sky.cue"), "--debug-port", "0"},
                              "run");
    const int port = debug_test::listening_port(box, "run");
    ASSERT_GT(port, 0) << box.wait(pid, "run").out;
    for (int i = 0; i < 500 && word_at(box, port, "0x1F80000C") < 10; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(word_at(box, port, "0x1F80000C"), 10u) << "the scene ran ten frames";
    EXPECT_EQ(word_at(box, port, "0x1F800000"), 0u) << "left edge 2 less the widening of 4";
    EXPECT_EQ(int32_t(word_at(box, port, "0x1F800004")), 1275) << "scroll -5 wrapped by the panorama's 1280";
    EXPECT_EQ(word_at(box, port, "0x1F800008"), 320u) << "right edge 318 plus 4, at most the screen's 320";
    EXPECT_EQ(debug_client(box, port, {"quit"}).exit_code, 0);
    const ProgramResult r = box.wait(pid, "run");
    EXPECT_EQ(r.exit_code, 0) << r.err;
}

}  // namespace
