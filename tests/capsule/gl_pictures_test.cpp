// A recording over the real presenter on a hidden offscreen window: the pictures it shows
// are logged into presented.csv, and its snapshots become the preview and the mark.
#include <gtest/gtest.h>

#include <filesystem>

#include "capsule_machine.h"
#include "gl_fixture.h"
#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/diag/gl_diag.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/thread/render_thread.h"

using namespace capsule_test;
namespace cap = vantorque::capsule;
namespace fs = std::filesystem;

namespace {

constexpr int kWindowW = 200, kWindowH = 150;

// One frame: the top half red by the frame, the bottom blue, presented.
void present(int frame) {
    using gl_test::gp0;
    using gl_test::xy;
    gp0({0xE3000000u, 0xE4000000u | 511u << 10 | 1023u, 0xE5000000u});
    gp0({0x02000000u | uint32_t(frame & 0xFF), xy(0, 0), xy(320, 120)});
    gp0({0x02000000u | 0xF80000u, xy(0, 120), xy(320, 120)});
    gl_renderer_present_display(0, 0, 320, 240, 0, 1);
    render_thread_frame_boundary();
}

TEST(CapsuleGlPictures, ShownPicturesPreviewAndMarkFromThePresenter) {
    ASSERT_TRUE(gl_test::presenter_on(kWindowW, kWindowH, 1));
    gl_renderer_register();
    renderer_set_current(gl_renderer_get_ops(), RENDERER_KIND_OPENGL);
    gpu_reset(1);
    Recorder r;
    for (int i = 0; i < 100; ++i) {
        if (cap::state().frames.size() == 70) {
            EXPECT_EQ(cap::mark_key(false), 1);
        }
        r.vblank(false);
        present(i);
    }
    const std::string f = r.folder();
    cap::toggle_recording();
    std::vector<cap::PresentedPicture> shown;
    const std::string csv = read_text(f + "/presented.csv");
    ASSERT_TRUE(cap::decode_presented({reinterpret_cast<const uint8_t*>(csv.data()), csv.size()}, shown)) << csv;
    // Every present after the log began, each shown directly at the window's size.
    ASSERT_GE(shown.size(), 99u);
    EXPECT_EQ(shown.back().width, kWindowW);
    EXPECT_EQ(shown.back().height, kWindowH);
    EXPECT_EQ(shown.back().kind, 0);
    const std::string toml = read_text(f + "/capsule.toml");
    EXPECT_NE(toml.find("presented = " + std::to_string(shown.size()) + "\n"), std::string::npos) << toml;
    // The preview asked for at 60 frames and the mark, both at most the window's width.
    for (const char* name : {"/preview_000.ppm", "/mark_000.ppm"}) {
        const std::string ppm = read_text(f + name);
        uint32_t w = 0, h = 0;
        std::span<const uint8_t> pixels;
        ASSERT_TRUE(cap::decode_ppm({reinterpret_cast<const uint8_t*>(ppm.data()), ppm.size()}, w, h, pixels)) << name;
        EXPECT_EQ(w, uint32_t(kWindowW)) << name;
        EXPECT_EQ(h, uint32_t(kWindowH)) << name;
        EXPECT_GT(pixels[(size_t(h - 5) * w + 5) * 3 + 2], 240) << name;  // the blue bottom
    }
    const std::string marks = read_text(f + "/marks.csv");
    EXPECT_TRUE(marks.starts_with("mark,frame,picture,width,height\n0,70,")) << marks;
    EXPECT_TRUE(marks.ends_with(",200,150\n")) << marks;
}

}  // namespace
