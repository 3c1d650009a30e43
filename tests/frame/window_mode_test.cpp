// The window modes: the exclusive mode's refresh rule over a list of modes, the refusals,
// and a real window under an X server of the test's own going windowed, borderless,
// exclusive and windowed again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "child_process.h"
#include "files.h"
#include "host/frame/front_end_state.h"
#include "host/frame/window_mode.h"
#include "host/host_services.h"
#include "platform/sdl/sdl_display.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_video.h"
#include "platform/sdl/sdl_window.h"
#include "platform/spawn.h"
#include "temp_dir.h"
#include "xvfb.h"

namespace {

std::vector<platform_sdl_mode> modes;

// Nearest by size first, then by refresh, as a display's list would answer.
bool from_list(const platform_sdl_mode* want, platform_sdl_mode* out) {
    const platform_sdl_mode* best = nullptr;
    double best_cost = 0;
    for (const platform_sdl_mode& m : modes) {
        const double cost =
            (std::abs(m.width - want->width) + std::abs(m.height - want->height)) * 1e4 + std::fabs(m.refresh_hz - want->refresh_hz);
        if (!best || cost < best_cost) best = &m, best_cost = cost;
    }
    if (best) *out = *best;
    return best != nullptr;
}

TEST(ExclusiveMode, TheRefreshTextChoosesOnlyAModeAtTheDesktopsSizeWithinAFifthOfAPercent) {
    modes = {{1920, 1080, 60}, {1920, 1080, 120}, {1920, 1080, 144}, {1280, 720, 60}, {1280, 720, 240}};
    const platform_sdl_mode desktop{1920, 1080, 60};
    const struct {
        const char* text;
        double hz;
    } cases[] = {{nullptr, 60}, {"120", 120}, {"119.8", 120}, {"120.2", 120}, {"120.3", 60}, {"121", 60}, {"144", 144},
                 {"20", 60},    {"1001", 60}, {"fast", 60},   {"240", 60}};
    for (const auto& c : cases) {
        platform_sdl_mode out{};
        ASSERT_TRUE(host_exclusive_mode_for(desktop, c.text, from_list, &out));
        EXPECT_EQ(out.width, 1920);
        EXPECT_EQ(out.refresh_hz, c.hz) << (c.text ? c.text : "unset");
    }
    // 240 Hz exists only at 1280x720: a desktop of that size takes it.
    platform_sdl_mode out{};
    ASSERT_TRUE(host_exclusive_mode_for({1280, 720, 60}, "240", from_list, &out));
    EXPECT_EQ(out.refresh_hz, 240);
    modes.clear();
    EXPECT_FALSE(host_exclusive_mode_for(desktop, nullptr, from_list, &out));
}

TEST(WindowMode, RefusalsLeaveTheModeAlone) {
    host_window_mode_record r;
    EXPECT_EQ(host_apply_window_mode(nullptr, &r, 1), -1);
    EXPECT_EQ(r.mode, 0);
    EXPECT_EQ(host_fix_borderless_height(), 0);
}

// Runs the probe on the window; its output, empty when it failed.
std::string probe(const char* title, std::vector<std::string> request) {
    const std::string out = std::string(::testing::TempDir()) + "/probe." + std::to_string(getpid());
    std::vector<std::string> args = {VT_XWIN_PROBE, title};
    args.insert(args.end(), request.begin(), request.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const platform_spawn_request r{VT_XWIN_PROBE, argv.data(), nullptr, out.c_str(), nullptr, nullptr, nullptr};
    int pid = -1, code = -1, sig = 0;
    if (platform_spawn(&r, &pid) != 0 || platform_spawn_wait(pid, &code, &sig) != 0 || code != 0) return "";
    std::string text = vt_test::read_file(out);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The window's place and size as the X server has them ("X Y W H").
std::string geometry(const char* title) { return probe(title, {"geometry"}); }

// The X server takes requests in its own time: the events are pumped until the window
// reads as wanted, a bounded number of times.
std::string settle(const char* title, const std::string& want) {
    std::string g;
    for (int i = 0; i < 100; ++i) {
        platform_sdl_event e;
        while (platform_sdl_poll_event(&e)) {
        }
        g = geometry(title);
        if (want.empty() ? !g.empty() : g == want) break;
        usleep(20000);
    }
    return g;
}

TEST(WindowModeX11, WindowedBorderlessExclusiveAndBackRestoresSizeAndPlace) {
    if (platform_sdl_video_driver()[0]) GTEST_SKIP() << "SDL video already started in this process";
    vt_test::TempDir folder;
    vt_test::Xvfb x(folder.path());
    ASSERT_TRUE(x.up());
    const vt_test::ChildResult r = vt_test::run_in_child([&x] {
        x.use_for_sdl();
        unsetenv("PSX_EXCLUSIVE_REFRESH_HZ");
        char error[256] = "";
        if (!platform_sdl_video_start(error, sizeof error)) _exit(2);
        const char* title = "vt window modes";
        platform_sdl_window* w = platform_sdl_window_create(title, 640, 480, PLATFORM_SDL_WINDOW_RESIZABLE, error,
                                                            sizeof error);
        if (!w) _exit(3);
        platform_sdl_window_set_position(w, 100, 60);
        const std::string start = settle(title, "100 60 640 480");
        std::printf("windowed %s\n", start.c_str());
        // No window manager runs here: the test places the fullscreen window over the
        // screen itself, as one would, and the way back must undo that.
        host_window_mode_record modes;
        for (int target : {1, 2, 0}) {
            const int rc = host_apply_window_mode(w, &modes, target);
            platform_sdl_window_state st{};
            platform_sdl_window_get_state(w, &st);
            if (target != 0) probe(title, {"place", "0", "0", "1024", "768"});
            const std::string g = settle(title, target == 0 ? start : "0 0 1024 768");
            std::printf("mode %d rc %d record %d state %d cursor %d geometry %s\n", target, rc, modes.mode,
                        st.fullscreen, platform_sdl_cursor_visible(), g.c_str());
        }
        std::printf("remembered %d %d %d %d\n", modes.x, modes.y, modes.width, modes.height);
        // A size asked of the host while windowed: the window takes it, centred.
        host_front().window = w;
        host_window_modes() = modes;
        const int asked = host_set_window_size(800, 600);
        std::printf("asked %d geometry %s\n", asked, settle(title, "112 84 800 600").c_str());
        host_front().window = nullptr;
        std::fflush(stdout);
        platform_sdl_window_destroy(w);
        platform_sdl_video_stop();
        _exit(0);
    });
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("windowed 100 60 640 480\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("mode 1 rc 0 record 1 state 1 cursor 0 geometry 0 0 1024 768\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("mode 2 rc 0 record 2 state 2 cursor 0 geometry 0 0 1024 768\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("mode 0 rc 0 record 0 state 0 cursor 1 geometry 100 60 640 480\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("remembered 100 60 640 480\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("asked 1 geometry 112 84 800 600\n"), std::string::npos) << r.out;
}

}  // namespace
