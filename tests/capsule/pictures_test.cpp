// A recording's pictures through the renderer's snapshot slot, with the test as the
// presenter that answers a request after its present: the previews kept to 80, the marks
// answered and unanswered. The recorder runs from power-on without the guest.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "capsule_machine.h"
#include "host/host_services.h"
#include "renderer_gl/diag/gl_diag.h"

using namespace capsule_test;
namespace cap = vantorque::capsule;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(CapsulePictures, TheEightyFirstPreviewOverwritesTheLast) {
    Recorder r;
    ASSERT_EQ(cap::state().recording, cap::Rec::recording);
    // Requests at 60, 90, ... 2460 recorded frames: 81 of them.
    while (cap::state().frames.size() < 2470) r.vblank(true);
    const std::string f = r.folder();
    cap::toggle_recording();
    ASSERT_EQ(r.pictures, 81);
    for (uint32_t k = 0; k < 80; ++k) EXPECT_TRUE(fs::exists(f + "/" + cap::preview_name(k))) << k;
    EXPECT_FALSE(fs::exists(f + "/preview_080.ppm"));
    uint32_t w = 0, h = 0;
    std::span<const uint8_t> pixels;
    const std::vector<uint8_t> last = bytes_of(f + "/preview_079.ppm");
    ASSERT_TRUE(cap::decode_ppm(last, w, h, pixels));
    EXPECT_EQ(w, 240u);
    EXPECT_EQ(h, 135u);
    EXPECT_EQ(pixels[0], 81);
    EXPECT_EQ(cap::list(fs::path(f).parent_path())[0].previews, 80u);
}

TEST(CapsulePictures, MarksAnsweredAndUnanswered) {
    EXPECT_EQ(cap::mark_key(false), 0);  // Ctrl+F11 while idle is left to others
    Recorder r;
    for (int i = 0; i < 10; ++i) r.vblank(true);
    EXPECT_EQ(cap::mark_key(false), 1);
    EXPECT_EQ(cap::mark_key(true), 1);  // a repeat is taken but asks nothing
    r.vblank(true);                      // answered at the next present
    r.vblank(true);                      // and taken at the vblank after
    EXPECT_EQ(cap::status_text(), std::string("MARK"));
    for (int i = 0; i < 100; ++i) r.vblank(false);  // a preview asked for at 60 stays pending
    EXPECT_EQ(cap::mark_key(false), 1);
    for (int i = 0; i < 119; ++i) r.vblank(false);
    EXPECT_TRUE(cap::state().mark_pending);
    r.vblank(false);
    EXPECT_FALSE(cap::state().mark_pending);
    EXPECT_EQ(cap::status_text(), std::string("MARK NOT saved"));
    const std::string f = r.folder();
    cap::toggle_recording();
    EXPECT_EQ(read_text(f + "/marks.csv"), "mark,frame,picture,width,height\n0,10,1001,3840,2160\n1,112,-1,0,0\n");
    EXPECT_TRUE(fs::exists(f + "/mark_000.ppm"));
    EXPECT_FALSE(fs::exists(f + "/mark_001.ppm"));
    EXPECT_NE(read_text(f + "/capsule.toml").find("marks = 2\n"), std::string::npos);
}

}  // namespace
