// The render arena in the real program, asked through vt_debug as a new user would: the
// layout hands the world draw routine the first level structure, whose block word is
// turned to a copy in mod memory while portal reach is on (the default) and left alone
// when it is off.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "layout_words.h"

namespace {

using namespace startup_test;
using debug_test::debug_client;

std::string ram(const Sandbox& box, int port, const std::string& address, int length) {
    return debug_test::answer_json(
               debug_client(box, port, {"read_ram", "addr=" + address, "len=" + std::to_string(length)}))
        .value("hex", "");
}

// The little-endian hex of a word as read_ram gives it.
std::string word_hex(uint32_t w) {
    char out[9];
    std::snprintf(out, sizeof out, "%02x%02x%02x%02x", w & 0xFF, w >> 8 & 0xFF, w >> 16 & 0xFF, w >> 24);
    return out;
}

std::string address(uint32_t a) {
    char out[12];
    std::snprintf(out, sizeof out, "0x%08X", a);
    return out;
}

uint32_t hex_word(const std::string& hex) {
    uint32_t w = 0;
    for (int b = 0; b < 4 && hex.size() >= 8; ++b)
        w |= uint32_t(std::stoul(hex.substr(size_t(2 * b), 2), nullptr, 16)) << (8 * b);
    return w;
}

TEST(ArenaProgram, PortalReachPointsTheGameAtItsCopy) {
    struct Case {
        const char* portal_reach;  // null: unset
        bool copied;
    };
    for (const Case& c : {Case{nullptr, true}, Case{"0", false}}) {
        Sandbox box;
        if (c.portal_reach) box.env["PSX_VANTORQUE_PORTAL_REACH"] = c.portal_reach;
        const int pid =
            box.start({"--headless", "--bios", boot_rom(), "--game", debug_test::guest_file("vtlayout-arena.toml"),
                       "--disc", debug_test::guest_file("vtlayout-arena.cue"), "--debug-port", "0"},
                      "run");
        const int port = debug_test::listening_port(box, "run");
        ASSERT_GT(port, 0) << box.wait(pid, "run").out;
        for (int i = 0; i < 500 && hex_word(ram(box, port, "0x1F800104", 4)) < 3; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const uint32_t block = hex_word(ram(box, port, "0x800776BC", 4));
        ASSERT_GE(block, 0x80000000u);
        const std::string seen = ram(box, port, "0x800744C8", 4);
        EXPECT_EQ(seen, c.copied ? "00008080" : word_hex(block)) << (c.portal_reach ? c.portal_reach : "unset");
        if (c.copied) {  // the copy's first and last words are the block's
            for (const uint32_t offset : {0u, 0x11000u - 256u}) {
                const std::string copy = ram(box, port, address(0x80800000u + offset), 256);
                EXPECT_EQ(copy.size(), 512u);
                EXPECT_EQ(copy, ram(box, port, address(block + offset), 256)) << offset;
            }
        }
        EXPECT_EQ(debug_client(box, port, {"quit"}).exit_code, 0);
        const ProgramResult r = box.wait(pid, "run");
        EXPECT_EQ(r.exit_code, 0) << r.err;
    }
}

}  // namespace
