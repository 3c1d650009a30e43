// What a player meets in the window of demo-live: F8's rewind strip and F7's save-state
// menu drawn over the picture on both renderers, a load confirmed with Return that never
// reaches the game as START, Return itself ending the demo, and a quit under a held host
// pause. The keys come through the debug port, which feeds them to the event queue as
// the keyboard would.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "files.h"
#include "window_run.h"

namespace window_test {
namespace {

// The strip's background blended over the demo's, and the menu's top band.
constexpr Rgb kStrip{14, 16, 37}, kMenuBand{23, 27, 37};
constexpr int kWidth = 640;
constexpr int kStripRow = 420, kMenuRow = 5;

class Menus : public ::testing::TestWithParam<const char*> {};

TEST_P(Menus, F8ShowsTheRewindStripAndF7TheSaveStateMenuOverThePicture) {
    WindowRun w;
    w.box.env["PSX_REWIND"] = "1";
    ASSERT_TRUE(w.start(GetParam(), demo_live())) << vt_test::read_file(w.box.root() + "/run.out");
    ASSERT_TRUE(w.wait_for_picture());
    int width = 0, height = 0;
    ASSERT_TRUE(w.size(&width, &height));
    ASSERT_EQ(width, kWidth);

    ASSERT_TRUE(w.key("F8"));
    EXPECT_TRUE(wait_until([&] { return w.row_is(kStripRow, kWidth, kStrip); }, 10000)) << "the strip shows";
    EXPECT_TRUE(w.pixel(20, 20).near(kBlue)) << "the picture above it stays";
    ASSERT_TRUE(w.key("F8"));
    EXPECT_TRUE(wait_until([&] { return w.pixel(20, kStripRow).near(kBlue); }, 10000)) << "and goes";

    ASSERT_TRUE(w.key("F7"));
    EXPECT_TRUE(wait_until([&] { return w.row_is(kMenuRow, kWidth, kMenuBand); }, 10000)) << "the menu shows";
    ASSERT_TRUE(w.key("Escape"));
    EXPECT_TRUE(wait_until([&] { return w.pixel(20, 20).near(kBlue); }, 10000)) << "and goes";
    const uint32_t frames = w.frames();
    EXPECT_TRUE(wait_until([&] { return w.frames() > frames + 10; }, 10000)) << "the demo runs on";

    EXPECT_TRUE(w.ask({"quit"}).value("ok", false));
    EXPECT_EQ(w.finish().exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(Renderers, Menus, ::testing::Values("software", "opengl"));

// On the OpenGL renderer, where Return that loaded a slot in F7 pressed START in the demo
// (which ends it): the load now goes through and the demo runs on while Return is held and
// after; Return held by itself then ends the demo as a real key does. F8 with rewind off
// says how to turn it on.
TEST(MenusOpenGl, ReturnConfirmsALoadWithoutStartAndEndsTheDemoByItself) {
    WindowRun w;
    ASSERT_TRUE(w.start("opengl", demo_live())) << vt_test::read_file(w.box.root() + "/run.out");
    ASSERT_TRUE(w.wait_for_picture());
    const std::string out = w.box.root() + "/run.out";
    ASSERT_TRUE(w.key("F8"));
    EXPECT_TRUE(wait_until(
        [&] {
            return vt_test::read_file(out).find("morvelant: rewind is off (PSX_REWIND=1 turns it on)\n") !=
                   std::string::npos;
        },
        10000));

    ASSERT_TRUE(w.ask({"savestate", "op=save", "slot=0"}).value("ok", false));
    ASSERT_TRUE(wait_until(
        [&] {
            const nlohmann::json s = w.ask({"savestate_status"});
            return s.value("pending", 1) == 0 && s.value("last_op", "") == "save" && s.value("last_ok", 0) == 1;
        },
        10000));
    ASSERT_TRUE(w.key("F7"));
    ASSERT_TRUE(wait_until([&] { return w.row_is(kMenuRow, kWidth, kMenuBand); }, 10000));
    ASSERT_TRUE(w.key("Return", 1));
    EXPECT_TRUE(wait_until([&] { return w.ask({"savestate_status"}).value("last_op", "") == "load"; }, 10000));
    EXPECT_TRUE(wait_until([&] { return w.pixel(20, 20).near(kBlue); }, 10000)) << "the menu closed";
    // Longer than the 700 ms the pads are held back after a load while input stays held.
    uint32_t frames = w.frames();
    EXPECT_TRUE(wait_until([&] { return w.frames() > frames + 90 || !w.running(); }, 10000));
    EXPECT_TRUE(w.running()) << "START reached the demo while Return was held";
    ASSERT_TRUE(w.key("Return", 0));
    frames = w.frames();
    EXPECT_TRUE(wait_until([&] { return w.frames() > frames + 30 || !w.running(); }, 10000));
    ASSERT_TRUE(w.running()) << "START reached the demo after Return was let go";

    ASSERT_TRUE(w.key("Return", 1));
    if (!wait_until([&] { return !w.running(); }, 150)) w.key("Return", 0);
    EXPECT_TRUE(wait_until([&] { return !w.running(); }, 10000)) << "Return held 150 ms is START";
    const startup_test::ProgramResult r = w.finish();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("morvelant runtime: execution completed"), std::string::npos) << r.out;
}

// A quit asked while the host pause holds the run ends it in order.
TEST(MenusOpenGl, AQuitUnderAHostPauseEndsTheRunWithinTwoSeconds) {
    WindowRun w;
    ASSERT_TRUE(w.start("opengl", demo_live())) << vt_test::read_file(w.box.root() + "/run.out");
    ASSERT_TRUE(w.wait_for_picture());
    EXPECT_EQ(w.ask({"host_pause", "on=1"}).value("depth", 0), 1);
    // The hold starts at the next vblank: two reads 150 ms apart agree once it holds.
    auto read_at = std::chrono::steady_clock::now();
    uint32_t last = w.frames();
    EXPECT_TRUE(wait_until(
        [&] {
            if (std::chrono::steady_clock::now() - read_at < std::chrono::milliseconds(150)) return false;
            const uint32_t now = w.frames();
            const bool still = now == last;
            last = now;
            read_at = std::chrono::steady_clock::now();
            return still;
        },
        5000))
        << "the pause holds";
    EXPECT_TRUE(w.ask({"quit"}).value("ok", false));
    EXPECT_TRUE(wait_until([&] { return !w.running(); }, 2000));
    const startup_test::ProgramResult r = w.finish();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(debug_test::report(w.box)["exit_origin"], "tcp_quit");
}

}  // namespace
}  // namespace window_test
