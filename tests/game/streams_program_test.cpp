// The instant streamed reads in the real program, asked through vt_debug as a new user
// would: the layout's streamed-read routine asks for two sectors from LBA 16 each frame,
// and the disc's volume descriptor lands in RAM at once, or, with the switch off, the read
// is left to the routine and nothing lands.
#include <gtest/gtest.h>

#include "layout_words.h"

namespace {

using namespace startup_test;
using debug_test::debug_client;

TEST(StreamsProgram, AStreamedReadIsServedAtOnceUnlessSwitchedOff) {
    struct Case {
        const char* instant;  // null: unset
        uint32_t t9, done;
        const char* destination;
    };
    for (const Case& c : {Case{nullptr, 1, 1, "014344303031"}, Case{"0", 0, 0, "000000000000"}}) {
        const char* what = c.instant ? c.instant : "unset";
        Sandbox box;
        if (c.instant) box.env["PSX_VANTORQUE_INSTANT_STREAMING"] = c.instant;
        const int pid =
            box.start({"--headless", "--bios", boot_rom(), "--game", debug_test::guest_file("vtlayout-streams.toml"),
                       "--disc", debug_test::guest_file("vtlayout-streams.cue"), "--debug-port", "0"},
                      "run");
        const int port = debug_test::listening_port(box, "run");
        ASSERT_GT(port, 0) << box.wait(pid, "run").out;
        const auto [t9, seen] = layout_test::scratch_words(box, port);
        EXPECT_EQ(t9, c.t9) << what;
        EXPECT_EQ(seen, 0x5A5A5A00u | c.done) << what << ": the completion byte with its mark";
        const std::string ram =
            debug_test::answer_json(debug_client(box, port, {"read_ram", "addr=0x80100000", "len=6"})).value("hex", "");
        EXPECT_EQ(ram, c.destination) << what;
        EXPECT_EQ(debug_client(box, port, {"quit"}).exit_code, 0);
        const ProgramResult r = box.wait(pid, "run");
        EXPECT_EQ(r.exit_code, 0) << r.err;
    }
}

}  // namespace
