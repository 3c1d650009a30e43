// The window front end on demo-live: in-process on SDL's offscreen driver, and the real
// program in a real window under an X server of the test's own, read and closed with
// tests/support's Xlib tool.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/bus/mem.h"
#include "files.h"
#include "host/frame/host_frame.h"
#include "host/startup/startup_state.h"
#include "platform/spawn.h"
#include "program_run.h"
#include "xvfb.h"

namespace startup_test {
namespace {

std::string guest_file(const std::string& name) { return std::string(VT_GUEST_DIR) + "/" + name; }

std::vector<std::string> demo_live_args() {
    return {"--bios", boot_rom(), "--game", guest_file("demo-live.toml"), "--disc", guest_file("demo-live.cue")};
}

constexpr uint32_t kFrameWord = 0x80000F84, kReleaseWord = 0x80000FA0;

// Frames 60 and 90 of the window are read back before they are shown; then the demo is
// released. The child reports what it read on standard error.
struct ReadBacks {
    static inline int shots = 0;
    static inline std::vector<uint32_t> first, second;
    static void shot() {
        ++shots;
        std::vector<uint32_t>* into = shots == 60 ? &first : shots == 90 ? &second : nullptr;
        if (into) {
            into->resize(640 * 480);
            if (!host_read_back(0, 0, 640, 480, into->data())) into->clear();
        }
        if (shots >= 90 && mem_read32(kFrameWord) != 0) mem_write32(kReleaseWord, 1);
    }
};

TEST(WindowRun, DemoLiveInAnOffscreenWindow) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The software path's read-back; the GL path's presents are read in tests/renderer_gl.
    std::vector<std::string> args = {"--hidden-window", "--renderer", "software"};
    for (const std::string& a : demo_live_args()) args.push_back(a);
    const vt_test::ChildResult c = run_phases_in_child(args, [](startup_state& s) {
        host_frame_neighbours n = host_frame_neighbours_in_use();
        n.screenshot = ReadBacks::shot;
        host_set_frame_neighbours(&n);
        startup_run(s);
        const auto& a = ReadBacks::first;
        const auto& b = ReadBacks::second;
        if (a.empty() || b.empty()) {
            std::fprintf(stderr, "no read-back (%d shots)\n", ReadBacks::shots);
            return;
        }
        std::fprintf(stderr, "background=%06X\n", a[20 * 640 + 20]);
        // Every pixel within 32 of (280, 200) is the triangle's red in both pictures.
        int red = 0, all = 0;
        for (const auto* p : {&a, &b})
            for (int y = 168; y <= 232; ++y)
                for (int x = 248; x <= 312; ++x)
                    if ((x - 280) * (x - 280) + (y - 200) * (y - 200) <= 32 * 32) {
                        ++all;
                        red += (*p)[size_t(y) * 640 + size_t(x)] == 0xF80000u;
                    }
        std::fprintf(stderr, "disc=%d/%d differ=%d released=%u\n", red, all, a != b ? 1 : 0,
                     mem_read32(kReleaseWord));
    });
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(c.exit_code, 0) << c.err;
    EXPECT_NE(c.err.find("background=000080\n"), std::string::npos) << c.err;
    EXPECT_NE(c.err.find("differ=1 released=1\n"), std::string::npos) << c.err;
    const size_t at = c.err.find("disc=");
    ASSERT_NE(at, std::string::npos) << c.err;
    int red = 0, all = -1;
    std::sscanf(c.err.c_str() + at, "disc=%d/%d", &red, &all);
    EXPECT_EQ(red, all) << c.err;
    EXPECT_NE(c.out.find("morvelant: present cadence: "), std::string::npos) << c.out;
}


TEST(WindowRun, TheRealProgramShowsDemoLiveUnderXvfbAndClosesInOrder) {
    Sandbox box;
    vt_test::Xvfb x(box.root());
    ASSERT_TRUE(x.up()) << vt_test::read_file(box.root() + "/xvfb.log");
    use_x_server(box, x.display(), x.auth());
    // The settings turn geometry correction on at attach, which presents through the wide
    // path with other colour rounding; the pictures checked here are the plain path's.
    box.env["PSX_GEOMETRY_CORRECTION"] = "0";
    const std::string title = "vt-xwin-" + std::to_string(getpid());
    std::vector<std::string> args = {"--renderer", "software", "--window-title", title};
    for (const std::string& a : demo_live_args()) args.push_back(a);
    const int pid = box.start(args, "live");
    ASSERT_GT(pid, 0);

    // Until the window shows the demo's background (a loaded machine may take long).
    std::string background, why;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while (background != "0 0 128" && platform_spawn_running(pid) && std::chrono::steady_clock::now() < until) {
        background = probe_pixel(box, title, 20, 20, &why);
        if (background != "0 0 128") std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(background, "0 0 128") << why;
    EXPECT_EQ(probe_pixel(box, title, 280, 200), "248 0 0");
    EXPECT_EQ(probe_pixel(box, title, 280 + 28, 200), "248 0 0");

    const int closed = run_probe(box, {title, "close"}, nullptr);
    EXPECT_EQ(closed, 0);
    if (closed != 0) kill(pid, SIGTERM);  // never found: do not wait out its ten minutes

    const ProgramResult r = box.wait(pid, "live");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("morvelant: present cadence: "), std::string::npos) << r.out;
    const std::string report = vt_test::read_file(box.user_dir() + "/psx_last_run_report.json");
    EXPECT_NE(report.find("\"exit_origin\": \"sdl_window_close\""), std::string::npos)
        << report.substr(0, 400) << "\n" << r.err << r.out;
}

}  // namespace
}  // namespace startup_test
