// The host's answers to the debug commands in the real program's OpenGL window: the
// window asked for the display's full pixel density for "display", a resolution change
// that applies live, the VR readiness the host tells, and input injected by name.
#include <gtest/gtest.h>

#include <string>

#include "files.h"
#include "window_run.h"

namespace window_test {
namespace {

TEST(HostQueries, AnOpenGLWindowForDisplayResolutionAnswersAsItRuns) {
    WindowRun w;
    w.box.env["PSX_INTERNAL_RESOLUTION"] = "display";
    ASSERT_TRUE(w.start("opengl", demo_live())) << vt_test::read_file(w.box.root() + "/run.out");
    ASSERT_TRUE(w.wait_for_picture());
    const nlohmann::json info = w.ask({"video_info"});
    if (info.value("backend", "") != "opengl") GTEST_SKIP() << "no OpenGL here: " << info;
    EXPECT_EQ(info["hidpi_window"], 1) << info;
    EXPECT_EQ(info["preset"], -1) << info;

    const nlohmann::json set = w.ask({"video_set", "internal_resolution=720"});
    EXPECT_EQ(set["live_capable"], 1) << set;
    EXPECT_EQ(set["restart_pending"], 0) << set;
    EXPECT_EQ(set["applied_internal_resolution"], 720) << set;

    EXPECT_EQ(w.ask({"render_pass_stats"})["local_status"], 0) << "ready: no fast forward, no replay";
    EXPECT_TRUE(w.key("F11", 1) && w.key("F11", 0)) << "a key by its scancode name";
    EXPECT_FALSE(w.key("NoSuchKey"));
    EXPECT_EQ(w.ask({"host_button", "name=south"})["ok"], true) << "a button by the newer SDL's name";
    EXPECT_EQ(w.ask({"host_button", "name=nosuch"})["ok"], false);
    EXPECT_EQ(w.ask({"host_mouse", "x=5", "y=6"})["ok"], true);
    EXPECT_EQ(w.ask({"display_aspect", "num=16", "den=9"})["ok"], true);
    EXPECT_EQ(w.ask({"display_aspect", "num=3", "den=4"})["ok"], false);
    EXPECT_TRUE(w.ask({"quit"}).value("ok", false));
    EXPECT_EQ(w.finish().exit_code, 0);
}

}  // namespace
}  // namespace window_test
