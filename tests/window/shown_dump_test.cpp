// The shown-frame dump in the real program's OpenGL window, as a player who wants to look
// at interpolation's pictures sets it up: linear interpolation at 120 pictures a second
// and PSX_GL_SHOWN_DUMP naming a folder. The pictures the window showed arrive there as
// PPM files with a CSV index naming who drew each, and a stop signal still ends the
// program cleanly.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "files.h"
#include "window_run.h"

namespace window_test {
namespace {

int lines_in(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

TEST(ShownDump, SixShownPicturesOfLinearInterpolationWithTheirIndex) {
    WindowRun w;
    w.box.write("user/settings.toml",
                "[video]\nframe_interpolation = true\nframe_interpolation_fps = 120\nframe_interpolation_blend = 0\n");
    const std::string folder = w.box.root() + "/shown";
    std::filesystem::create_directories(folder);
    w.box.env["PSX_GL_SHOWN_DUMP"] = folder;
    w.box.env["PSX_GL_SHOWN_DUMP_COUNT"] = "6";
    const std::string out_file = w.box.root() + "/run.out";
    ASSERT_TRUE(w.start("opengl", demo_live())) << vt_test::read_file(out_file);
    const std::string csv_file = folder + "/shown.csv";
    ASSERT_TRUE(wait_until([&] { return lines_in(vt_test::read_file(csv_file)) == 7; }, 30000))
        << vt_test::read_file(out_file) << vt_test::read_file(csv_file);
    const std::string out = vt_test::read_file(out_file);
    EXPECT_NE(out.find("morvelant: GL frame interpolation enabled: 120.0 FPS target on "), std::string::npos) << out;
    EXPECT_NE(out.find(" display (linear)\n"), std::string::npos) << out;
    const std::string csv = vt_test::read_file(csv_file);
    EXPECT_EQ(csv.rfind("index,kind,alpha,microseconds,faces,camera_samples,camera_inliers,carried,held,conflicting,"
                        "departed,script,logged\n",
                        0),
              0u)
        << csv;
    EXPECT_NE(csv.find(",frame,"), std::string::npos) << "the renderer's own pictures\n" << csv;
    EXPECT_NE(csv.find(",between,"), std::string::npos) << "the presenter's pictures\n" << csv;
    for (int i = 0; i < 6; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/shown_%04d.ppm", i);
        EXPECT_EQ(vt_test::read_file(folder + name).rfind("P6\n", 0), 0u) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "/shown_0006.ppm"));
    kill(w.pid, SIGTERM);
    const startup_test::ProgramResult r = w.finish();
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_code, 0) << vt_test::read_file(out_file);
}

}  // namespace
}  // namespace window_test
