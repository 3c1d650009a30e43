// The picture commands in process: the folder rule for every path, the pictures of VRAM
// read back with a standard reader, VRAM words as text, and the answers of the wide, GL,
// presented-window and overlay commands in a build without them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/report/report_paths.h"
#include "debug/pictures/picture_view.h"
#include "debug/server/debug_files.h"
#include "debug_fixture.h"
#include "files.h"
#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "png_read.h"
#include "state/menu/savestate_menu.h"
#include "temp_dir.h"

using debug_test::ask_cmd;
using debug_test::reply_of;
using nlohmann::json;

namespace {

class ImageCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(report_set_data_dir(data.path().c_str()));
        renderer_init(gpu_vram());
    }
    void TearDown() override { report_set_data_dir(""); }
    std::string folder() const { return data.path() + "/debug"; }
    vt_test::TempDir data, outside;
};

TEST_F(ImageCommands, PathsThatWouldLeaveTheFolderAreRefused) {
    ASSERT_EQ(reply_of("dump_buffer", "\"path\":\"first.png\"")["ok"], true);
    ASSERT_EQ(symlink(outside.path().c_str(), (folder() + "/out").c_str()), 0);
    ASSERT_EQ(symlink((outside.path() + "/x.png").c_str(), (folder() + "/file.png").c_str()), 0);
    const std::string absolute = outside.path() + "/x.png";
    const char* refused[] = {"../x.png", absolute.c_str(), "a/../../x.png", "..", "a\\\\b.png", "q\\\"x.png",
                             "c\\u0001.png"};
    for (const char* path : refused)
        for (const char* cmd : {"dump_buffer", "screenshot_file", "screenshot", "host_osd_shot", "wide_full"}) {
            const json r = reply_of(cmd, std::string("\"path\":\"") + path + "\"");
            EXPECT_EQ(r["error"], "path must stay inside the debug output folder") << cmd << " " << path;
        }
    // Links are met when the file is opened.
    for (const char* path : {"out/x.png", "file.png", "out"})
        EXPECT_EQ(reply_of("dump_buffer", std::string("\"path\":\"") + path + "\"")["error"],
                  "path must stay inside the debug output folder")
            << path;
    EXPECT_EQ(reply_of("overlay_image", "\"panel\":\"rewind\",\"path\":\"../x.png\"")["error"],
              "path must stay inside the debug output folder");
    EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
    // A sub-folder that exists inside is fine.
    std::filesystem::create_directory(folder() + "/sub");
    EXPECT_EQ(reply_of("dump_buffer", "\"path\":\"sub/./v.png\"")["path"], "sub/./v.png");
    EXPECT_TRUE(std::filesystem::exists(folder() + "/sub/v.png"));
}

TEST_F(ImageCommands, DumpBufferIsAWindowOfVram) {
    uint16_t* vram = gpu_vram();
    vram[0] = 0x001F;                   // red
    vram[10 * 1024 + 511] = 0x7C00;     // blue
    vram[20 * 1024 + 5] = 0x03E0;       // green, row 0 with y=20
    ASSERT_EQ(reply_of("dump_buffer"), json::parse(R"j({"id":1,"ok":true,"path":"psx_buffer.png","y":0})j"));
    struct stat st {};
    ASSERT_EQ(stat(folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    debug_test::Picture pic;
    ASSERT_TRUE(debug_test::read_png(folder() + "/psx_buffer.png", &pic));
    EXPECT_EQ(pic.width, 512u);
    EXPECT_EQ(pic.height, 240u);
    EXPECT_EQ(pic.at(0, 0), 0xF80000u);
    EXPECT_EQ(pic.at(511, 10), 0x0000F8u);
    EXPECT_EQ(reply_of("dump_buffer", "\"y\":20,\"path\":\"y.png\"")["y"], 20);
    ASSERT_TRUE(debug_test::read_png(folder() + "/y.png", &pic));
    EXPECT_EQ(pic.at(5, 0), 0x00F800u);
}

TEST_F(ImageCommands, VramPeekClampsAndReadsZeroOutside) {
    uint16_t* vram = gpu_vram();
    vram[0] = 0x4000, vram[1] = 0x1234, vram[1024] = 0xBEEF;
    const struct {
        const char* args;
        int w, h;
        std::string hex;  // empty: only the length
    } cases[] = {
        {"", 8, 1, ""},
        {"\"w\":2", 2, 1, "40001234"},
        {"\"w\":1,\"h\":2", 1, 2, "4000beef"},
        {"\"w\":0,\"h\":500", 1, 128, ""},
        {"\"x\":-5,\"y\":600,\"w\":3", 3, 1, "000000000000"},
        // Near the ends of int: held before the loops, the whole rectangle outside VRAM.
        {"\"x\":2147483647,\"y\":2147483647,\"w\":2147483647,\"h\":2", 128, 2, std::string(128 * 2 * 4, '0')},
        {"\"x\":-2147483648,\"y\":0,\"w\":2", 2, 1, "00000000"},
    };
    for (const auto& c : cases) {
        const json r = reply_of("vram_peek", c.args);
        EXPECT_EQ(r["w"], c.w) << c.args;
        EXPECT_EQ(r["h"], c.h) << c.args;
        EXPECT_EQ(r["hex"].get<std::string>().size(), size_t(c.w * c.h * 4)) << c.args;
        if (!c.hex.empty()) {
            EXPECT_EQ(r["hex"], c.hex) << c.args;
        }
    }
    EXPECT_EQ(reply_of("vram_peek", "\"x\":1023,\"w\":2")["hex"].get<std::string>().substr(4), "0000");
}

// The overlay pictures are the save-state menu's and the rewind strip's own images.
TEST_F(ImageCommands, OverlayImageWritesTheOpenMenu) {
    savestate_menu_set_open(1, 3);
    const json r = reply_of("overlay_image", "\"panel\":\"save_states\",\"path\":\"menu.png\"");
    EXPECT_EQ(r, json::parse(R"j({"id":1,"ok":true,"width":640,"height":480})j"));
    debug_test::Picture pic;
    ASSERT_TRUE(debug_test::read_png(folder() + "/menu.png", &pic));
    EXPECT_EQ(pic.width, 640u);
    EXPECT_EQ(pic.height, 480u);
    const uint32_t* pixels = nullptr;
    int w = 0, h = 0;
    ASSERT_EQ(savestate_menu_image(&pixels, &w, &h), 1);
    EXPECT_EQ(pic.at(320, 240), pixels[240 * 640 + 320] & 0xFFFFFFu) << "red, green, blue of the menu's own pixel";
    EXPECT_EQ(reply_of("overlay_image", "\"panel\":\"rewind\",\"path\":\"strip.png\"")["error"], "overlay is not open");
    savestate_menu_reset();
    EXPECT_EQ(reply_of("overlay_image", "\"panel\":\"save_states\",\"path\":\"menu.png\"")["error"],
              "overlay is not open");
}

TEST_F(ImageCommands, AnswersOfABuildWithoutWideGlOrPresenter) {
    const struct {
        const char* cmd;
        const char* args;
        const char* error;
    } cases[] = {
        {"wide_shot", "", "native-wide not engaged (extra=0; need a wide game frame)"},
        {"wide_full", "", "no wide surface (SW backend? native-wide engaged?)"},
        {"gl_fbo_peek", "", "GL pipeline inactive or rect out of range"},
        {"gl_vram_diff", "", "GL pipeline inactive"},
        {"present_shot", "", "present_shot unavailable (headless, or the Vulkan backend which has no present readback)"},
        {"host_osd_shot", "", "need path"},
        {"host_osd_shot", "\"path\":\"o.png\"", "no host OSD text image"},
        {"overlay_image", "\"panel\":\"rewind\"", "panel and path required"},
        {"overlay_image", "\"panel\":\"menu\",\"path\":\"o.png\"", "panel must be save_states or rewind"},
        {"overlay_image", "\"panel\":\"save_states\",\"path\":\"o.png\"", "overlay is not open"},
    };
    for (const auto& c : cases) EXPECT_EQ(reply_of(c.cmd, c.args)["error"], c.error) << c.cmd << " " << c.args;
    EXPECT_EQ(reply_of("present_shot_seq"), json::parse(R"j({"id":1,"ok":true,"seq":0,"wrote":0})j"));
    EXPECT_FALSE(std::filesystem::exists(folder() + "/o.png"));
}

FILE* shot_file = nullptr;
uint32_t shots = 0;

// The screenshot's file is opened by the command, confined to the debug folder as it is
// checked, and handed to the host; a missing folder or a planted link is refused at once.
TEST_F(ImageCommands, PresentShotHandsTheHostItsOpenedFile) {
    debug_detail::PictureView view;
    view.shot_available = [] { return true; };
    view.shot_request = [](FILE* file) { return shot_file = file, ++shots, true; };
    view.shot_count = [] { return shots; };
    view.shot_wrote = [] { return 1; };
    debug_detail::set_picture_view(view);
    shots = 0;
    json r = reply_of("present_shot", "\"path\":\"shots/a.png\"");
    EXPECT_EQ(r["error"], "cannot open file") << r;
    EXPECT_FALSE(std::filesystem::exists(folder() + "/shots"));
    std::filesystem::create_directory(folder() + "/shots");
    r = reply_of("present_shot", "\"path\":\"shots/a.png\"");
    EXPECT_EQ(r, json::parse(R"j({"id":1,"ok":true,"path":"shots/a.png","staged":true,"seq":1})j"));
    ASSERT_NE(shot_file, nullptr);
    std::fputs("picture", shot_file);
    std::fclose(shot_file);
    EXPECT_EQ(vt_test::read_file(folder() + "/shots/a.png"), "picture");
    EXPECT_EQ(reply_of("present_shot_seq"), json::parse(R"j({"id":1,"ok":true,"seq":1,"wrote":1})j"));
    std::filesystem::create_directory_symlink(folder() + "/shots", folder() + "/link");
    EXPECT_EQ(reply_of("present_shot", "\"path\":\"link/b.png\"")["error"], debug_detail::kOutsideFolder);
    EXPECT_EQ(reply_of("present_shot", "\"path\":\"../a.png\"")["ok"], false);
    EXPECT_EQ(shots, 1u);
    debug_detail::set_picture_view({});
}

}  // namespace
