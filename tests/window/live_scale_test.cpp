// The internal scale changed while the game runs: demo-live booted in-process on the
// OpenGL renderer in an offscreen window, where the host services' scale request takes
// effect at once through the renderer's live scale, without a relaunch.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../guest/demo/demo.h"
#include "core/bus/mem.h"
#include "gpu/renderer/renderer.h"
#include "host/host_services.h"
#include "host/startup/startup_state.h"
#include "program_run.h"
#include "window_run.h"

namespace window_test {
namespace {

struct Frames {
    static inline int count = 0, answer = -1, scale_after = 0;
    static void hook() {
        if (++count == 30) {
            answer = host_set_internal_scale(3);
            scale_after = renderer_scale();
        }
        if (count >= 40 && mem_read32(DEMO_RESULTS + DEMO_FRAMES_OFF) != 0) mem_write32(DEMO_RELEASE, 1);
    }
};

TEST(LiveScale, AScaleRequestTakesEffectWhileTheGameRuns) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::vector<std::string> args = {"--hidden-window", "--renderer", "opengl"};
    for (const std::string& a : demo_live()) args.push_back(a);
    const vt_test::ChildResult c = startup_test::run_phases_in_child(args, [](startup_state& s) {
        host_add_settings_hook(Frames::hook);
        startup_run(s);
        std::fprintf(stderr, "answer=%d scale=%d in_effect=%d\n", Frames::answer, Frames::scale_after,
                     int(host_internal_scale()));
    });
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(c.exit_code, 0) << c.err;
    if (c.out.find("morvelant: OpenGL context created") == std::string::npos) GTEST_SKIP() << "no OpenGL here";
    EXPECT_NE(c.err.find("answer=1 scale=3 in_effect=3\n"), std::string::npos) << c.err;
    EXPECT_NE(c.out.find("morvelant: internal scale 3x (live)\n"), std::string::npos) << c.out;
    EXPECT_EQ(c.out.find("needs a relaunch"), std::string::npos) << c.out;
}

}  // namespace
}  // namespace window_test
