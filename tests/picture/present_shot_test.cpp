// Screenshots of the software present on SDL's offscreen driver, read back with libpng,
// and the window icon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/image/png_write.h"
#include "host/frame/front_end_state.h"
#include "host/frame/host_frame.h"
#include "host/frame/sw_present.h"
#include "host/picture/picture_wiring.h"
#include "host/picture/present_shot.h"
#include "host/picture/window_icon.h"
#include "platform/sdl/sdl_render.h"
#include "platform/sdl/sdl_video.h"
#include "offscreen_window.h"
#include "png_read.h"
#include "temp_dir.h"

namespace {

// Takes screenshots through the software present and compares the files with what the renderer
// held, then covers the window icon and the bezel artwork. A request only stores a path; the next
// present reaches the screenshot hook, which writes the file and raises the count. The fixture
// installs reading_shot as that hook, and it leaves its own copy of the pixels in read_back for
// the test to compare. The tests therefore go in the order request, present, check.
std::vector<uint32_t> read_back;

// What the renderer holds when the screenshot is taken.
void reading_shot() {
    // The pixels are read before the screenshot call, so both see the same finished frame. The
    // buffer is sized from the renderer's output, not from the picture, and a row is w * 4 bytes.
    int w = 0, h = 0;
    platform_sdl_renderer_output_size(host_front().renderer, &w, &h);
    read_back.assign(size_t(w) * h, 0);
    platform_sdl_renderer_read_pixels(host_front().renderer, nullptr, read_back.data(), w * 4);
    host_present_screenshot(host_front().renderer);
}

class PresentShot : public OffscreenWindow {
protected:
    void SetUp() override {
        // The window has to exist first; the hook is added on top of it.
        OffscreenWindow::SetUp();
        host_frame_neighbours n{};
        n.screenshot = reading_shot;
        host_set_frame_neighbours(&n);
    }
    void TearDown() override {
        // The hook goes before the window and renderer are released, so that it does not stay
        // installed for later tests.
        host_set_frame_neighbours(nullptr);
        OffscreenWindow::TearDown();
    }
};

TEST_F(PresentShot, ScreenshotEqualsTheReadBack) {
    vt_test::TempDir dir;
    const std::string path = dir.path() + "/shot.png";
    std::vector<uint32_t> picture(640 * 480);
    // Multiplying by a large odd number scatters the colours, so that a shifted or swapped pixel
    // shows up. Pixel 1 gives 0x9E3779B1 >> 8 = 0x9E3779, stored as 0xFF9E3779; bits above the low
    // 24 vanish in the full alpha.
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    const uint32_t before = host_screenshot_count();
    ASSERT_EQ(present_shot_request(path.c_str()), 1);
    const sw_picture p{picture.data(), 640, 480, 240, false, false, false, nullptr};
    ASSERT_TRUE(sw_present_picture(p));
    EXPECT_EQ(host_screenshot_count(), before + 1);
    EXPECT_EQ(present_shot_wrote(), 1);
    debug_test::Picture pic;
    ASSERT_TRUE(debug_test::read_png(path, &pic));
    int w = 0, h = 0;
    platform_sdl_renderer_output_size(host_front().renderer, &w, &h);
    // The file has the size of the renderer's output; the 640 x 480 picture is larger than the 320
    // x 240 window asked for.
    ASSERT_EQ(int(pic.width), w);
    ASSERT_EQ(int(pic.height), h);
    ASSERT_EQ(read_back.size(), size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(pic.at(x, y), read_back[size_t(y) * w + x] & 0xFFFFFFu) << x << "," << y;
    // A present without a request writes nothing more.
    ASSERT_TRUE(sw_present_picture(p));
    EXPECT_EQ(host_screenshot_count(), before + 1);
}

// Long paths are refused whole: cut to the 511 characters stored, this one would name a
// file that can be written.
TEST_F(PresentShot, RefusedRequests) {
    vt_test::TempDir dir;
    // Two folders of 200 characters make the path long while each single name stays below the
    // usual limit of 255.
    const std::string deep = dir.path() + "/" + std::string(200, 'a') + "/" + std::string(200, 'c');
    std::filesystem::create_directories(deep);
    // Builds a path of exactly `total` characters, which has to be more than deep.size() + 1 or
    // the subtraction wraps. With a deep of 420 characters, name(512) ends in 91 letters b.
    const auto name = [&](size_t total) { return deep + "/" + std::string(total - deep.size() - 1, 'b'); };
    const uint32_t before = host_screenshot_count();
    std::vector<uint32_t> picture(640 * 480, 0xFF102030u);
    const sw_picture p{picture.data(), 640, 480, 240, false, false, false, nullptr};
    for (size_t length : {600u, 512u}) {
        EXPECT_EQ(present_shot_request(name(length).c_str()), 0) << length;
        // A present follows each refusal, because a path stored by mistake would only become a
        // file here.
        ASSERT_TRUE(sw_present_picture(p));
    }
    EXPECT_EQ(present_shot_request(nullptr), 0);
    EXPECT_EQ(present_shot_request(""), 0);
    host_front().headless = true;
    EXPECT_EQ(present_shot_request((deep + "/h.png").c_str()), 0);
    host_front().headless = false;
    // Back in windowed mode, this present would write the headless request had it been kept.
    ASSERT_TRUE(sw_present_picture(p));
    EXPECT_EQ(host_screenshot_count(), before);
    EXPECT_TRUE(std::filesystem::is_empty(deep));

    EXPECT_EQ(present_shot_request(name(511).c_str()), 1);  // the longest path stored
    ASSERT_TRUE(sw_present_picture(p));
    EXPECT_EQ(host_screenshot_count(), before + 1);
    EXPECT_EQ(present_shot_wrote(), 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(name(511)));
}

TEST_F(PresentShot, WindowIcon) {
    vt_test::TempDir dir;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(host_window_icon_path_in(dir.path()), "");
    EXPECT_FALSE(host_set_window_icon_from(host_front().window, ""));
    EXPECT_FALSE(host_set_window_icon_from(host_front().window, dir.write("bad.png", "not a picture")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    std::filesystem::create_directories(dir.path() + "/assets");
    // The bin folder must really exist, since the system resolves bin/.. through it.
    std::filesystem::create_directories(dir.path() + "/bin");
    const std::string icon = dir.path() + "/assets/morvelant.png";
    const std::vector<uint8_t> rgba(16 * 16 * 4, 0x80);
    FILE* f = std::fopen(icon.c_str(), "wb");
    ASSERT_EQ(png_write_image(f, rgba.data(), 16, 16, 4), 1);
    std::fclose(f);
    // Comparing path objects ignores doubled slashes but does not resolve "..", so the expected
    // path has to keep the bin/.. part.
    EXPECT_EQ(std::filesystem::path(host_window_icon_path_in(dir.path() + "/bin")),
              std::filesystem::path(dir.path() + "/bin/../assets/morvelant.png"));
    EXPECT_EQ(host_window_icon_path_in(dir.path()), icon);
    EXPECT_TRUE(host_set_window_icon_from(host_front().window, icon));
}

// The mods' bezel artwork is decoded like the icon and start-up says what it found; a
// relative path is taken from the program's folder, where the test has none.
TEST(BezelArtwork, DecodedFromTheProgramsFolderOrReportedMissing) {
    vt_test::TempDir dir;
    // Width and height differ, so the 6x2 in the message also proves their order.
    const std::vector<uint8_t> rgba(6 * 2 * 4, 0x40);
    const std::string art = dir.path() + "/bezel.png";
    FILE* f = std::fopen(art.c_str(), "wb");
    ASSERT_EQ(png_write_image(f, rgba.data(), 6, 2, 4), 1);
    std::fclose(f);
    testing::internal::CaptureStdout();
    host_report_bezel_artwork(art.c_str(), nullptr);
    host_report_bezel_artwork("no-such-bezel.png", nullptr);
    host_report_bezel_artwork("", nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("morvelant: bezel artwork 6x2 from " + art + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("morvelant: bezel artwork not loaded: cannot open the file\n"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << "an empty path says nothing";
}

}  // namespace
