// What the window shows, as its consumers see it: the shown-frame recording written as
// PPM pictures with a CSV index, its start from the environment, and the snapshot of
// the shown frame; each with the presents made here and on the render thread.
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "files.h"
#include "gl_fixture.h"
#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/diag/gl_diag.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/thread/render_thread.h"
#include "temp_dir.h"

namespace gl_test {
namespace {

constexpr int kWindowW = 200, kWindowH = 150;
constexpr uint32_t kBlue = 0xF80000u;

// Frame i's top half in red (i + 1) * 16, its bottom half blue.
int red_of(int frame) { return (frame + 1) * 16; }

// The window on, the GL table current, and the render thread when asked.
bool window_on(bool threaded, std::string* log = nullptr) {
    if (!presenter_on(kWindowW, kWindowH, 1, log)) return false;
    gl_renderer_register();
    renderer_set_current(gl_renderer_get_ops(), RENDERER_KIND_OPENGL);
    gpu_reset(1);
    return !threaded || render_thread_begin();
}

void present_frames(int first, int count) {
    for (int i = first; i < first + count; ++i) {
        gp0({0xE3000000u, 0xE4000000u | 511u << 10 | 1023u, 0xE5000000u});
        gp0({0x02000000u | (uint32_t)red_of(i), xy(0, 0), xy(320, 120)});
        gp0({0x02000000u | kBlue, xy(0, 120), xy(320, 120)});
        gl_renderer_present_display(0, 0, 320, 240, 0, 1);
        render_thread_frame_boundary();
    }
    render_thread_sync("test");
}

struct Ppm {
    int width = 0, height = 0;
    std::string rgb;
    int at(int x, int y, int c) const { return (uint8_t)rgb[((size_t)y * width + x) * 3 + c]; }
};

Ppm read_ppm(const std::string& path) {
    const std::string bytes = vt_test::read_file(path);
    Ppm p;
    // The header is three lines; the pixels after it may hold any byte.
    size_t end = 0;
    for (int line = 0; line < 3 && end != std::string::npos; ++line) end = bytes.find('\n', end ? end + 1 : 0);
    if (end == std::string::npos || std::sscanf(bytes.c_str(), "P6 %d %d 255", &p.width, &p.height) != 2) return {};
    p.rgb = bytes.substr(end + 1);
    if (p.rgb.size() != (size_t)p.width * p.height * 3) return {};
    return p;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) out.push_back(text.substr(at, nl - at));
    return out;
}

const char kHeader[] =
    "index,kind,alpha,microseconds,faces,camera_samples,camera_inliers,carried,held,conflicting,departed,script,logged";

// Skip 5, count 3: the 6th, 7th and 8th pictures become shown_0000..0002.ppm, top row
// first, 160 wide with the window's aspect, and three CSV rows.
TEST(GlShownRecording, WritesThePicturesAfterTheSkippedOnesAndTheirIndex) {
    for (bool threaded : {false, true}) {
        const char* mode = threaded ? "render thread" : "direct";
        vt_test::TempDir dir;
        ASSERT_TRUE(window_on(threaded)) << mode;
        ASSERT_EQ(gl_renderer_record_shown(dir.path().c_str(), 5, 3, 160), 1) << mode;
        present_frames(0, 7);
        EXPECT_EQ(gl_shown_recording_left(), 1) << mode;
        EXPECT_FALSE(std::ifstream(dir.path() + "/shown.csv").good()) << mode << ": written before the last picture";
        present_frames(7, 3);
        EXPECT_EQ(gl_shown_recording_left(), 0) << mode;
        render_thread_off();
        const std::vector<std::string> csv = lines_of(vt_test::read_file(dir.path() + "/shown.csv"));
        ASSERT_EQ(csv.size(), 4u) << mode;
        EXPECT_EQ(csv[0], kHeader);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(csv[1 + i].rfind(std::to_string(i) + ",frame,1.000,", 0), 0u) << mode << ": " << csv[1 + i];
            EXPECT_EQ(csv[1 + i].substr(csv[1 + i].size() - 20), ",0,0,0,0,0,0,0,-1,-1") << mode << ": " << csv[1 + i];
            char name[32];
            std::snprintf(name, sizeof name, "/shown_%04d.ppm", i);
            EXPECT_EQ(vt_test::read_file(dir.path() + name).rfind("P6\n160 120\n255\n", 0), 0u) << mode << name;
            const Ppm p = read_ppm(dir.path() + name);
            ASSERT_EQ(p.width, 160) << mode << name;
            ASSERT_EQ(p.height, 120) << mode << name;
            EXPECT_NEAR(p.at(80, 10, 0), red_of(5 + i), 8) << mode << name << ": the top row comes first";
            EXPECT_LT(p.at(80, 10, 2), 8) << mode << name;
            EXPECT_GT(p.at(80, 110, 2), 240) << mode << name;
        }
        EXPECT_EQ(vt_test::names_in(dir.path()).size(), 4u) << mode;
    }
}

TEST(GlShownRecording, TheEnvironmentStartsOneAtContextCreation) {
    vt_test::TempDir dir;
    setenv("PSX_GL_SHOWN_DUMP", dir.path().c_str(), 1);
    setenv("PSX_GL_SHOWN_DUMP_COUNT", "2", 1);
    setenv("PSX_GL_SHOWN_DUMP_WIDTH", "5000", 1);
    std::string log;
    ASSERT_TRUE(window_on(false, &log));
    EXPECT_EQ(gl_shown_recording_left(), 0);
    EXPECT_NE(log.find("morvelant: PSX_GL_SHOWN_DUMP ignored ("), std::string::npos) << log;
    unsetenv("PSX_GL_SHOWN_DUMP_WIDTH");  // 640, at most the window's 200
    ASSERT_TRUE(window_on(false));
    EXPECT_EQ(gl_shown_recording_left(), 2);
    present_frames(0, 2);
    EXPECT_EQ(read_ppm(dir.path() + "/shown_0001.ppm").width, kWindowW);
    unsetenv("PSX_GL_SHOWN_DUMP");
    unsetenv("PSX_GL_SHOWN_DUMP_COUNT");
}

// A requested snapshot is taken from the next shown picture, top row first, at the
// width asked with the window's aspect.
TEST(GlShownSnapshot, TheNextPresentTakesIt) {
    for (bool threaded : {false, true}) {
        const char* mode = threaded ? "render thread" : "direct";
        ASSERT_TRUE(window_on(threaded)) << mode;
        ASSERT_EQ(gl_renderer_snap_shown(64), 1) << mode;
        present_frames(3, 1);
        std::vector<uint8_t> rgb(64 * 48 * 3);
        int w = 0, h = 0;
        ASSERT_EQ(gl_renderer_snap_taken(rgb.data(), (int)rgb.size(), &w, &h), 1) << mode;
        EXPECT_EQ(w, 64);
        EXPECT_EQ(h, 48);
        EXPECT_NEAR(rgb[(5 * 64 + 32) * 3], red_of(3), 8) << mode;
        EXPECT_GT(rgb[(42 * 64 + 32) * 3 + 2], 240) << mode;
        render_thread_off();
    }
}

}  // namespace
}  // namespace gl_test
