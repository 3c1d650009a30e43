// Far rendering in the real program, asked through vt_debug as a new user would: the
// layout's frame render routine copies the game's far distance inside the frame and after
// its way out, and the environment's draw distance decides what it sees inside; its portal
// scene copies the sector list's end as the sectors are drawn and after the frame.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "layout_words.h"

namespace {

using namespace startup_test;
using debug_test::debug_client;

// The layout scenario run headless with `variable` set to `value` (null: unset): its two
// scratchpad words, once the quit command ended it with 0.
std::pair<uint32_t, uint32_t> run_scene(const char* scene, const char* variable, const char* value) {
    Sandbox box;
    if (value) box.env[variable] = value;
    const std::string name(scene);
    const int pid = box.start({"--headless", "--bios", boot_rom(), "--game", debug_test::guest_file((name + ".toml").c_str()),
                               "--disc", debug_test::guest_file((name + ".cue").c_str()), "--debug-port", "0"},
                              "run");
    const int port = debug_test::listening_port(box, "run");
    EXPECT_GT(port, 0) << box.wait(pid, "run").out;
    if (port <= 0) return {0, 0};
    const auto words = layout_test::scratch_words(box, port);
    EXPECT_EQ(debug_client(box, port, {"quit"}).exit_code, 0);
    const ProgramResult r = box.wait(pid, "run");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return words;
}

TEST(FarProgram, TheDrawDistanceFromTheEnvironmentReachesTheFrame) {
    struct Case {
        const char* draw_distance;  // null: unset
        uint32_t inside, after;
    };
    for (const Case& c : {Case{"200", 3688, 2000}, Case{nullptr, 2000, 2000}}) {
        const auto [inside, after] = run_scene("vtlayout-far", "PSX_VANTORQUE_DRAW_DISTANCE", c.draw_distance);
        EXPECT_EQ(inside, c.inside) << (c.draw_distance ? c.draw_distance : "unset");
        EXPECT_EQ(after, c.after);
    }
}

TEST(FarProgram, PortalReachDrawsTheSectorBehindThePortalForTheFrame) {
    constexpr uint32_t kListStart = 0x80079D18u;
    struct Case {
        const char* portal_reach;  // null: unset
        uint32_t drawn, after;     // entries
    };
    for (const Case& c : {Case{nullptr, 2, 1}, Case{"0", 1, 1}}) {
        const auto [drawn, after] = run_scene("vtlayout-portal", "PSX_VANTORQUE_PORTAL_REACH", c.portal_reach);
        const char* what = c.portal_reach ? c.portal_reach : "unset";
        EXPECT_EQ((drawn - kListStart) / 8, c.drawn) << what << ": 0x" << std::hex << drawn;
        EXPECT_EQ((after - kListStart) / 8, c.after) << what << ": 0x" << std::hex << after;
    }
}

}  // namespace
