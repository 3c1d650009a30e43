// The real program as a pack author meets it: with a package whose feature runs the
// HD textures on the default pack folder, the session's line at start-up and the demo's
// checker dumped once its run ends; then, with a test copy whose plan gives the folder,
// under the OpenGL renderer the status the debug command gives, and a slot saved and
// loaded with a Hashes.ini pack keeping the demo's upload tracked.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/image/png_write.h"

#include "files.h"
#include "png_read.h"
#include "program_client.h"
#include "plan_packages.h"
#include "program_run.h"

using nlohmann::json;
using namespace debug_test;
namespace fs = std::filesystem;

namespace {

// The demo's 15 x 15 texels as dumped: white with the semi-transparency bit at alpha 143,
// (8, 0, 0) at 255, in 4 x 4 squares.
void expect_demo_checker(const std::string& png) {
    debug_test::Picture pic;
    ASSERT_TRUE(debug_test::read_png(png, &pic)) << png;
    ASSERT_EQ(pic.width, 15u);
    ASSERT_EQ(pic.height, 15u);
    int wrong = 0;
    for (uint32_t y = 0; y < 15; ++y)
        for (uint32_t x = 0; x < 15; ++x) {
            const bool white = ((x >> 2) ^ (y >> 2)) & 1;
            const uint8_t alpha = pic.rgba[(size_t(y) * 15 + x) * 4 + 3];
            if (pic.at(x, y) != (white ? 0xFFFFFFu : 0x080000u) || alpha != (white ? 143 : 255)) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

// The demo's quad spans 32 pixels for u and v 0 to 15 and so samples 0 to 14: below the
// default 16-texel thresholds.
const char kDemoConfig[] = "DumpC16Textures: true\nDumpTextureWidthThreshold: 8\nDumpTextureHeightThreshold: 8\n";

std::string pack_folder(startup_test::Sandbox& box) {
    const std::string pack = box.root() + "/texture-packs/demo";
    fs::create_directories(pack);
    box.write("texture-packs/demo/config.yaml", kDemoConfig);
    box.program = VT_HD_PROGRAM;
    box.env["VT_TEST_HD_PACK"] = pack;
    box.env["VT_TEST_HD_DUMP"] = "true";
    return pack;
}

// The default folder that start-up gives a package's HD-textures feature without a chosen
// pack: the one the player drops a pack into. Dumping from the feature's "dump" option;
// the folder made by start-up when the case brings no config.yaml.
TEST(TexpackProgram, TheDefaultPackFolderOfAPackageServesTheFeature) {
    struct Case {
        const char* dump;
        bool config;
        const char* switches;
        size_t dumps;
    };
    const Case cases[] = {
        {"true", true, "(replacements on, dumping on)", 1},
        {"false", false, "(replacements on, dumping off)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches);
        startup_test::Sandbox box;
        const fs::path mods = fs::path(box.user_dir()) / "mods";
        vt_test::install_plugin_package_in(
            mods, "hd-package", "hd", "psx.hd-textures",
            "[[resource]]\nfeature = \"hd\"\nid = \"pack\"\nlabel = \"Pack\"\nformat = \"directory\"\n"
            "[[option]]\nfeature = \"hd\"\nid = \"dump\"\nlabel = \"Dump\"\ntype = \"boolean\"\n",
            std::string("[feature.values]\n\"dump\" = ") + c.dump + "\n");
        // The demo's game id names the folder.
        const std::string pack = (mods / "texture-packs" / "SLUS-99999").string();
        if (c.config) box.write("user/mods/texture-packs/SLUS-99999/config.yaml", kDemoConfig);
        const startup_test::ProgramResult r = box.run({"--headless", "--bios", guest_file("bootrom.rom"), "--game",
                                                       guest_file("demo.toml"), "--disc", guest_file("demo.cue")});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_NE(r.out.find("morvelant: HD textures: " + pack + " " + c.switches + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("morvelant: texture pack '" + pack + "': 0 replacements, 0 ambiguous, 0 ignored\n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.err.find("morvelant: texture pack folder: "), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_directory(pack + "/replacements"));
        const std::set<std::string> dumped = vt_test::names_in(pack + "/dumps");
        ASSERT_EQ(dumped.size(), c.dumps);
        if (c.dumps == 0) continue;
        const std::string name = *dumped.begin();
        EXPECT_EQ(name.rfind("texupload-STC16-", 0), 0u) << name;
        EXPECT_NE(name.find("-16x16-0-0-15x15.png"), std::string::npos) << name;
        expect_demo_checker(pack + "/dumps/" + name);
    }
}

TEST(TexpackProgram, TheDemosCheckerIsDumpedWhenTheRunEnds) {
    startup_test::Sandbox box;
    const std::string pack = pack_folder(box);
    const startup_test::ProgramResult r =
        box.run({"--headless", "--bios", guest_file("bootrom.rom"), "--disc", guest_file("demo.cue")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("morvelant: HD textures: " + pack + " (replacements on, dumping on)\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("morvelant: texture pack '" + pack + "': 0 replacements, 0 ambiguous, 0 ignored\n"),
              std::string::npos)
        << r.out;
    const std::set<std::string> dumped = vt_test::names_in(pack + "/dumps");
    ASSERT_EQ(dumped.size(), 1u);
    const std::string name = *dumped.begin();
    EXPECT_EQ(name.rfind("texupload-STC16-", 0), 0u) << name;
    EXPECT_NE(name.find("-16x16-0-0-15x15.png"), std::string::npos) << name;
    expect_demo_checker(pack + "/dumps/" + name);
}

TEST(TexpackProgram, UnderOpenGLTheStatusShowsNoDrawAndNothingIsDumped) {
    startup_test::Sandbox box;
    const std::string pack = pack_folder(box);
    box.env["SDL_VIDEODRIVER"] = "offscreen";
    std::vector<std::string> args = live_run();
    args.insert(args.begin(), {"--renderer", "opengl"});
    args.erase(std::find(args.begin(), args.end(), std::string("--headless")));
    const int pid = box.start(args, "run");
    const int port = listening_port(box, "run");
    ASSERT_GT(port, 0) << vt_test::read_file(box.root() + "/run.err");
    wait_for_drawn_frame(box, port, 3);
    const json s = ask_json(box, port, {"hd_textures"});
    EXPECT_EQ(s["active"], true) << s;
    EXPECT_EQ(s["format"], 2);
    EXPECT_EQ(s["backend"], "opengl");
    EXPECT_EQ(s["replacement_backend_supported"], true);
    EXPECT_EQ(s["draw_queries"], 0);
    EXPECT_EQ(debug_client(box, port, {"quit"}).exit_code, 0);
    EXPECT_EQ(box.wait(pid, "run").exit_code, 0);
    EXPECT_TRUE(vt_test::names_in(pack + "/dumps").empty());
}

// A Hashes.ini pack (one picture) as the feature's folder.
std::string hashes_folder(startup_test::Sandbox& box) {
    const std::string pack = box.root() + "/texture-packs/hashes";
    fs::create_directories(pack);
    box.write("texture-packs/hashes/Hashes.ini", "");
    const uint8_t pixel[4] = {1, 2, 3, 255};
    FILE* png = std::fopen((pack + "/1234abcd-0.png").c_str(), "wb");
    EXPECT_TRUE(png && write_png(png, pixel, 1, 1, 4));
    if (png) std::fclose(png);
    box.program = VT_HD_PROGRAM;
    box.env["VT_TEST_HD_PACK"] = pack;
    return pack;
}

json status_after(const startup_test::Sandbox& box, int port, unsigned generation) {
    json s;
    for (int i = 0; i < 500; ++i) {
        s = ask_json(box, port, {"savestate_status"});
        if (s.value("generation", 0u) >= generation) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return s;
}

TEST(TexpackProgram, ASlotKeepsTheResidencyOfTheDemosUpload) {
    startup_test::Sandbox box;
    const std::string pack = hashes_folder(box);
    const int pid = box.start({"--headless", "--bios", guest_file("bootrom.rom"), "--game", guest_file("demo-live.toml"),
                               "--disc", guest_file("demo-live.cue"), "--debug-port", "0"},
                              "run");
    const int port = listening_port(box, "run");
    ASSERT_GT(port, 0) << vt_test::read_file(box.root() + "/run.err");
    wait_for_drawn_frame(box, port, 2);
    EXPECT_EQ(ask_json(box, port, {"hd_textures"})["format"], 1);
    ASSERT_EQ(ask_json(box, port, {"hd_uploads", "x=640", "y=0"})["count"], 1) << "the demo's checker";

    EXPECT_EQ(ask_json(box, port, {"savestate", "slot=2", "op=save"})["ok"], true);
    EXPECT_EQ(status_after(box, port, 1)["last_ok"], 1);
    std::string hdres;
    for (const auto& e : fs::recursive_directory_iterator(box.user_dir()))
        if (e.path().extension() == ".hdres") hdres = e.path().string();
    ASSERT_FALSE(hdres.empty()) << "the slot keeps the residency beside it";
    EXPECT_EQ(vt_test::read_file(hdres).rfind("PHDR", 0), 0u);

    EXPECT_EQ(ask_json(box, port, {"savestate", "slot=2", "op=load"})["ok"], true);
    EXPECT_EQ(status_after(box, port, 2)["last_ok"], 1);
    EXPECT_EQ(ask_json(box, port, {"hd_uploads", "x=640", "y=0"})["count"], 1) << "restored from the residency";
    EXPECT_EQ(debug_client(box, port, {"quit"}).exit_code, 0);
    const startup_test::ProgramResult r = box.wait(pid, "run");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err.find("HD texture residency not restored"), std::string::npos) << r.err;
}

}  // namespace
