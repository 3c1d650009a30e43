// The real program on the demo disc with a legacy package in <data folder>/mods: a guard
// equal to the word at the game's entry is applied there, a wrong one is rejected, a
// broken manifest is reported; each run ends as the stock demo does. On demo-live a slot
// saved after the entry and loaded gets the plan again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <regex>
#include <thread>

#include "files.h"
#include "program_client.h"
#include "program_run.h"

namespace {

using debug_test::guest_file;
using startup_test::ProgramResult;
using startup_test::Sandbox;
namespace fs = std::filesystem;

uint32_t toml_hex(const std::string& toml, const char* key) {
    std::smatch m;
    EXPECT_TRUE(std::regex_search(toml, m, std::regex(std::string(key) + " = \"(0x[0-9A-Fa-f]+)\"")));
    return uint32_t(std::stoul(m[1], nullptr, 16));
}

struct Demo {
    uint32_t entry = 0;
    std::string entry_word;  // as the manifest spells bytes
};

// The entry PC and the four bytes the demo's program holds there.
Demo demo(const char* game = "demo.toml") {
    const std::string toml = vt_test::read_file(guest_file(game));
    std::smatch m;
    EXPECT_TRUE(std::regex_search(toml, m, std::regex("exe = \"([^\"]+)\"")));
    const std::string exe = vt_test::read_file(m[1]);
    Demo d;
    d.entry = toml_hex(toml, "entry_pc");
    const size_t at = 2048 + (d.entry - toml_hex(toml, "load_address"));
    char hex[9];
    for (int i = 0; i < 4 && at + 4 <= exe.size(); ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", static_cast<unsigned char>(exe[at + size_t(i)]));
    d.entry_word = hex;
    return d;
}

void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void install(const Sandbox& box, const std::string& body) {
    const fs::path mods = fs::path(box.user_dir()) / "mods";
    write_file(mods / "installed" / "leg" / "1.0.0" / "manifest.toml",
               "format_version = 11\nid = \"leg\"\nversion = \"1.0.0\"\nname = \"Legacy\"\n[[target]]\n"
               "game_id = \"SLUS-99999\"\n" +
                   body);
    write_file(mods / "state.toml", "format_version = 2\n\n[[package]]\nid = \"leg\"\nenabled = true\n");
}

std::string entry_patch(uint32_t address, const std::string& expected) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "[[patch]]\ntarget = \"main_exe\"\naddress = 0x%08X\nexpected = \"%s\"\nreplace = \"%s\"\n", address,
                  expected.c_str(), expected.c_str());
    return text;
}

ProgramResult run_demo(const Sandbox& box) {
    return box.run({"--headless", "--bios", startup_test::boot_rom(), "--game", guest_file("demo.toml"), "--disc",
                    guest_file("demo.cue")});
}

const std::regex kApplied("morvelant: applied mod plan [0-9a-f]{64}\n");

TEST(ModStartup, AGuardEqualToTheEntryWordIsApplied) {
    const Demo d = demo();
    ASSERT_EQ(d.entry_word.size(), 8u);
    Sandbox box;
    install(box, entry_patch(d.entry, d.entry_word));
    const ProgramResult r = run_demo(box);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(std::regex_search(r.out, kApplied)) << r.out << r.err;
    EXPECT_EQ(r.err.find("rejected"), std::string::npos) << r.err;
}

TEST(ModStartup, AWrongGuardIsRejectedAndTheDemoRunsStock) {
    const Demo d = demo();
    std::string wrong = d.entry_word;
    wrong[1] = wrong[1] == '0' ? '1' : '0';
    Sandbox box;
    install(box, entry_patch(d.entry, wrong));
    const ProgramResult r = run_demo(box);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    char line[128];
    std::snprintf(line, sizeof line, " rejected at 0x%08X (expected-byte guard failed; booting unmodified)\n", d.entry);
    EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
    EXPECT_FALSE(std::regex_search(r.out, kApplied)) << r.out;
}

TEST(ModStartup, ABrokenManifestIsReportedAndTheDemoRuns) {
    Sandbox box;
    write_file(fs::path(box.user_dir()) / "mods" / "installed" / "bad" / "1.0.0" / "manifest.toml", "id = [\n");
    const ProgramResult r = run_demo(box);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("morvelant: mod manifest ignored: "), std::string::npos) << r.err;
}

// Waits up to 30 s for text in the run's standard output.
bool out_shows(const Sandbox& box, const std::string& text) {
    for (int i = 0; i < 1500; ++i) {
        if (vt_test::read_file(box.root() + "/run.out").find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(ModStartup, ASlotLoadedAfterTheEntryGetsThePlanAgain) {
    const Demo d = demo("demo-live.toml");
    ASSERT_EQ(d.entry_word.size(), 8u);
    Sandbox box;
    install(box, entry_patch(d.entry, d.entry_word));
    const int pid = box.start({"--headless", "--bios", startup_test::boot_rom(), "--game", guest_file("demo-live.toml"),
                               "--disc", guest_file("demo-live.cue"), "--debug-port", "0"},
                              "run");
    const int port = debug_test::listening_port(box, "run");
    ASSERT_GT(port, 0) << vt_test::read_file(box.root() + "/run.err");
    debug_test::wait_for_drawn_frame(box, port, 2);
    EXPECT_TRUE(out_shows(box, "morvelant: applied mod plan "));
    EXPECT_EQ(debug_test::ask_json(box, port, {"savestate", "slot=2", "op=save"})["ok"], true);
    bool saved = false;
    for (int i = 0; i < 1500 && !saved; ++i) {
        for (const auto& e : fs::recursive_directory_iterator(box.user_dir()))
            saved = saved || e.path().filename().string().find("slot02") != std::string::npos;
        if (!saved) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(saved);
    EXPECT_EQ(debug_test::ask_json(box, port, {"savestate", "slot=2", "op=load"})["ok"], true);
    EXPECT_TRUE(out_shows(box, "morvelant: reapplied mod plan ")) << vt_test::read_file(box.root() + "/run.out");
    EXPECT_EQ(debug_test::debug_client(box, port, {"quit"}).exit_code, 0);
    EXPECT_EQ(box.wait(pid, "run").exit_code, 0);
}

}  // namespace
