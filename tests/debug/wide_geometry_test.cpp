// Widescreen geometry tried as a user would, on the real program: demo_wide (its triangle
// goes through a display list whose vertex words the GTE's SWC2 wrote, its projection
// centre 0.6 pixels right of column 160) at 16:9. In the native-wide mode, geometry
// correction draws the triangle's left side one column right in the wide picture, where
// its precise vertices round to; the GTE does not squeeze there. In the squeeze mode the
// GTE narrows the projected x by the aspect in 3D frames and leaves 2D frames alone. On
// the OpenGL renderer, in a window of an X server of the test's own, the wide screenshot
// a user saves shows that picture too.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../guest/demo/demo.h"
#include "files.h"
#include "png_read.h"
#include "program_client.h"
#include "program_run.h"
#include "xvfb.h"

using startup_test::Sandbox;
using namespace debug_test;

namespace {

struct Run {
    const char* aspect;  // settings.toml [video] aspect_ratio
    std::string widescreen;  // lines of the game description's [widescreen]
    bool geometry_correction;
    const char* renderer = nullptr;  // a window on this renderer; headless without
};

// Starts demo_wide with the debug server; it halts at its end, serving commands.
int start(Sandbox& box, const Run& r) {
    box.write("user/settings.toml", std::string("[video]\naspect_ratio = \"") + r.aspect + "\"\n");
    const std::string game = box.write(
        "wide.toml", vt_test::read_file(guest_file("demo_wide.toml")) + "\n[widescreen]\n" + r.widescreen);
    box.env["PSX_EXIT_HALT"] = "1";
    box.env["PSX_GEOMETRY_CORRECTION"] = r.geometry_correction ? "1" : "0";
    std::vector<std::string> args = {"--bios", guest_file("bootrom.rom"), "--game", game, "--disc",
                                     guest_file("demo_wide.cue"), "--debug-port", "0"};
    if (r.renderer)
        args.insert(args.begin(), {"--renderer", r.renderer});
    else
        args.insert(args.begin(), "--headless");
    return box.start(args, "run");
}

uint32_t ram_word(const Sandbox& box, int port, uint32_t address) {
    char addr[32];
    std::snprintf(addr, sizeof addr, "addr=0x%08X", address);
    const std::string hex = answer_json(debug_client(box, port, {"read_ram", addr, "len=4"})).value("hex", "");
    if (hex.size() != 8) return 0;
    uint32_t w = 0;
    for (int i = 3; i >= 0; --i) w = w << 8 | uint32_t(std::stoul(hex.substr(size_t(i) * 2, 2), nullptr, 16));
    return w;
}

// Waits for the demo's end (its done word) and gives its last projected vertex.
uint32_t finished_sxy0(const Sandbox& box, int port) {
    for (int i = 0; i < 1000 && ram_word(box, port, DEMO_RESULTS + DEMO_DONE_OFF) != 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ram_word(box, port, DEMO_RESULTS + DEMO_DONE_OFF), 1u) << "the demo finished";
    return ram_word(box, port, DEMO_RESULTS + DEMO_SXY0_OFF);
}

// The first column of row y holding the triangle's red, -1 when none.
int first_red(const Picture& pic, uint32_t y) {
    for (uint32_t x = 0; x < pic.width; ++x)
        if (pic.at(x, y) == 0xFF0000u) return int(x);
    return -1;
}

void end(Sandbox& box, int pid, int port) {
    EXPECT_EQ(debug_client(box, port, {"quit"}).exit_code, 0);
    box.wait(pid, "run");
}

TEST(WideGeometry, NativeWideDrawsThePreciseVerticesAndTheGteDoesNotSqueeze) {
    const struct {
        bool geometry_correction;
        int left;  // the triangle's left side on row 120 of the 426-wide picture
    } cases[] = {{true, 121 + 53}, {false, 120 + 53}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.geometry_correction);
        Sandbox box;
        const int pid = start(box, {"16:9", "gte_game_mode = true\n", c.geometry_correction});
        const int port = listening_port(box, "run");
        ASSERT_GT(port, 0);
        EXPECT_EQ(finished_sxy0(box, port), uint32_t(80 << 16 | 120)) << "the GTE keeps 4:3 in this mode";
        // The whole wide buffer of display start 0, as the renderer keeps it.
        const nlohmann::json shot = ask_json(box, port, {"wide_full", "path=wide.png"});
        Picture pic;
        ASSERT_TRUE(read_png(box.user_dir() + "/debug/wide.png", &pic)) << shot.dump();
        ASSERT_EQ(pic.width, 426u);
        EXPECT_EQ(first_red(pic, 120), c.left);
        EXPECT_EQ(first_red(pic, 100), c.left) << "the whole side moves, not one row";
        end(box, pid, port);
    }
}

TEST(WideGeometry, TheOpenGlWideScreenshotShowsThePreciseWidePicture) {
    Sandbox box;
    vt_test::Xvfb x(box.root());
    ASSERT_TRUE(x.up()) << vt_test::read_file(box.root() + "/xvfb.log");
    startup_test::use_x_server(box, x.display(), x.auth());
    const int pid = start(box, {"16:9", "gte_game_mode = true\n", true, "opengl"});
    const int port = listening_port(box, "run");
    ASSERT_GT(port, 0) << vt_test::read_file(box.root() + "/run.err");
    finished_sxy0(box, port);
    const nlohmann::json shot = ask_json(box, port, {"wide_shot", "path=shot.png"});
    ASSERT_EQ(shot.value("ok", false), true) << shot.dump();
    Picture pic;
    ASSERT_TRUE(read_png(box.user_dir() + "/debug/shot.png", &pic)) << shot.dump();
    ASSERT_GT(pic.width, 0u);
    ASSERT_EQ(pic.width % 426, 0u) << "the 426-wide picture at the internal scale";
    const uint32_t s = pic.width / 426;
    EXPECT_EQ(pic.height, 240 * s);
    // The card's red (248, 0, 0) and the demo's blue background.
    const auto red = [&](uint32_t px, uint32_t py) {
        const uint32_t c = pic.at(px, py);
        return (c >> 16) > 200 && (c >> 8 & 255) < 50 && (c & 255) < 50;
    };
    int left = -1;
    for (uint32_t px = 0; px < pic.width && left < 0; ++px)
        if (red(px, 120 * s)) left = int(px);
    EXPECT_NEAR(left, (121 + 53) * int(s), int(s)) << "the precise side, as the software wide buffer has it";
    const uint32_t edge_left = pic.at(1, 20 * s), edge_right = pic.at(pic.width - 2, 20 * s);
    EXPECT_GT(edge_left & 255, 100u) << "the background reaches both edges";
    EXPECT_GT(edge_right & 255, 100u);
    end(box, pid, port);
}

TEST(WideGeometry, TheSqueezeModeNarrowsTheProjectionByTheAspectIn3dFramesOnly) {
    const struct {
        const char* aspect;
        const char* widescreen;
        uint32_t x;  // the first vertex's projected x (model x -80 at depth 512: 40.0 left of 160.6)
    } cases[] = {
        {"16:9", "native_wide = false\ngte_game_mode = true\n", 130},              // 160.6 - 40 x 3/4
        {"21:9", "native_wide = false\ngte_game_mode = true\noffer_ultrawide = true\n", 137},  // - 40 x 4/7
        {"16:9", "native_wide = false\n", 120},  // no game mode: every frame is 2D, nothing squeezed
        {"4:3", "native_wide = false\ngte_game_mode = true\n", 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.aspect) + " " + c.widescreen);
        Sandbox box;
        const int pid = start(box, {c.aspect, c.widescreen, true});
        const int port = listening_port(box, "run");
        ASSERT_GT(port, 0);
        EXPECT_EQ(finished_sxy0(box, port), uint32_t(80 << 16) | c.x);
        end(box, pid, port);
    }
}

}  // namespace
