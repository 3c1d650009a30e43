// Frame interpolation in the real program's OpenGL window. The player asks for the
// geometry method, which needs geometry correction and the presenter's geometry
// programs: with both, the program starts the presenter thread on its own context in the
// window (it reports every five seconds with PSX_GL_INTERP_DIAG), says the geometry
// method is on, keeps the demo's picture in the window, and ends cleanly with the thread
// joined.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "files.h"
#include "window_run.h"

namespace window_test {
namespace {

bool has_thread(int pid, const std::string& name) {
    std::error_code e;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", e))
        if (vt_test::read_file(task.path().string() + "/comm") == name + "\n") return true;
    return false;
}

TEST(Interpolation, TheGeometrySettingStartsThePresenterThreadInTheGeometryMethod) {
    WindowRun w;
    w.box.write("user/settings.toml", "[video]\nframe_interpolation = true\nframe_interpolation_fps = 120\n"
                "frame_interpolation_blend = 2\n");
    w.box.env["PSX_GL_INTERP_DIAG"] = "1";
    w.box.env["PSX_GEOMETRY_CORRECTION"] = "1";
    w.box.env["PSX_GL_TEMPORAL_VERIFY"] = "1";
    const std::string out_file = w.box.root() + "/run.out";
    ASSERT_TRUE(w.start("opengl", demo_live())) << vt_test::read_file(out_file);
    ASSERT_TRUE(w.wait_for_picture()) << vt_test::read_file(out_file);
    EXPECT_TRUE(has_thread(w.pid, "psx-gl-interp")) << "the presenter runs in the program";
    ASSERT_TRUE(wait_until(
        [&] { return vt_test::read_file(out_file).find("morvelant: GL interpolation cadence: ") != std::string::npos; },
        20000))
        << vt_test::read_file(out_file);
    const std::string out = vt_test::read_file(out_file);
    EXPECT_NE(out.find("morvelant: geometry correction on"), std::string::npos) << out;
    const size_t enabled = out.find("morvelant: GL frame interpolation enabled: 120.0 FPS target on ");
    ASSERT_NE(enabled, std::string::npos) << out;
    EXPECT_EQ(out.substr(out.find('\n', enabled) - 22, 23), "(geometry inter-frame)\n") << out;
    EXPECT_NE(out.find("morvelant: GL interpolation presenter: wakes "), std::string::npos) << out;
    int checks = 0;
    for (size_t at = out.find("morvelant: GL geometry endpoint check: "); at != std::string::npos;
         at = out.find("morvelant: GL geometry endpoint check: ", at + 1))
        ++checks;
    EXPECT_LE(checks, 3) << "three endpoint checks at most in a presenter's run\n" << out;
    const uint32_t frames = w.frames();
    EXPECT_TRUE(wait_until([&] { return w.frames() > frames + 10; }, 5000)) << "the demo goes on";
    EXPECT_TRUE(w.pixel(20, 20).near(kBlue)) << "the demo's picture";
    EXPECT_TRUE(w.ask({"quit"}).value("ok", false));
    EXPECT_EQ(w.finish().exit_code, 0) << vt_test::read_file(out_file);
}

}  // namespace
}  // namespace window_test
