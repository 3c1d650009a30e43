// The real program on the long demo, headless: a recording the switch asks for, written
// whole with the program's exit, and its replay in step; the same from power-on.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "files.h"
#include "program_run.h"

using startup_test::ProgramResult;
using startup_test::Sandbox;
namespace fs = std::filesystem;

namespace {

std::string guest(const std::string& name) { return std::string(VT_GUEST_DIR) + "/" + name; }

// Both the recording and the replaying run go through this one command line, so what differs
// between them is box.env and what the earlier run left in the sandbox.
ProgramResult run_demo(const Sandbox& box) {
    return box.run({"--headless", "--bios", startup_test::boot_rom(), "--game", guest("demo_long.toml"), "--disc",
                    guest("demo_long.cue")});
}

// The error_code overload turns a capsules folder that is not there into an empty list instead of
// an exception, so the caller's size check fails with the program's stderr beside it.
std::vector<std::string> capsule_folders(const Sandbox& box) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(box.user_dir() + "/capsules", ec)) out.push_back(e.path().string());
    return out;
}

// The counts are literal, so one frame apart or one frame fewer is no match; the 16 hex digits of
// the run may be anything.
const std::regex kInStep(
    "vantorque: capsule: replayed 120 frames and stayed in step with the recording: the game's memory is the "
    "recording's at 120 of the 120 it holds, last at frame 119, 0 apart at most in a row, 0 frames of a script; run "
    "[0-9a-f]{16}\n");

TEST(CapsuleProgram, RecordsOneHundredTwentyFramesAndReplaysThemInStep) {
    struct Case {
        const char* what;
        bool from_boot;
    } cases[] = {{"from a state", false}, {"from power-on", true}};
    for (const Case& c : cases) {
        // A new sandbox for each case: the check for exactly one capsule folder would fail on a
        // folder left by the case before.
        Sandbox box;
        fs::create_directories(box.user_dir());
        box.write("user/settings.toml", "[vantorque]\nskip_intro = true\n");
        box.env["PSX_VANTORQUE_CAPSULE_RECORD"] = "120";
        if (c.from_boot) box.env["PSX_VANTORQUE_CAPSULE_FROM_BOOT"] = "1";
        const ProgramResult rec = run_demo(box);
        EXPECT_EQ(rec.exit_code, 0) << c.what << rec.err;
        const auto folders = capsule_folders(box);
        ASSERT_EQ(folders.size(), 1u) << c.what << rec.err;
        const std::string f = folders[0];
        EXPECT_NE(rec.err.find("vantorque: capsule: recording into " + f + "\n"), std::string::npos) << rec.err;
        EXPECT_NE(rec.err.find("vantorque: capsule: 120 frames in " + f + " (the asked length)\n"), std::string::npos)
            << rec.err;
        // A fixed 20 bytes and 39 for each frame, 20 + 120 * 39 = 4700, so a record dropped or cut
        // short shows in the size.
        EXPECT_EQ(fs::file_size(f + "/input.bin"), 20u + 120u * 39u) << c.what;
        const std::string toml = vt_test::read_file(f + "/capsule.toml");
        EXPECT_NE(toml.find("frames = 120\n"), std::string::npos) << toml;
        EXPECT_NE(toml.find(std::string("from_boot = ") + (c.from_boot ? "true" : "false") + "\n"), std::string::npos)
            << toml;
        EXPECT_NE(toml.find("language = \"English\"\n"), std::string::npos) << toml;
        EXPECT_TRUE(fs::exists(f + "/settings.toml"));
        // A recording from a state carries that state as slot 00 beside its input; one from
        // power-on must carry none, so the flag is compared with the case both ways.
        bool state = false;
        for (const auto& e : fs::directory_iterator(f))
            state = state || std::regex_match(e.path().filename().string(), std::regex("state_[0-9A-F]{8}_slot00\\.pst"));
        EXPECT_EQ(state, !c.from_boot) << c.what;

        // Left set, this would ask the second run for a new recording besides the replay. The
        // from-boot switch stays set in its case.
        box.env.erase("PSX_VANTORQUE_CAPSULE_RECORD");
        box.env["PSX_VANTORQUE_CAPSULE_REPLAY"] = f;
        const ProgramResult rep = run_demo(box);
        EXPECT_EQ(rep.exit_code, 0) << c.what << rep.err;
        EXPECT_TRUE(std::regex_search(rep.err, kInStep)) << c.what << rep.err;
    }
}

// The demo ends before the asked length: the program's own end writes what was recorded.
TEST(CapsuleProgram, TheProgramsEndWritesARunningRecording) {
    Sandbox box;
    fs::create_directories(box.user_dir());
    box.write("user/settings.toml", "[vantorque]\n");
    box.env["PSX_VANTORQUE_CAPSULE_RECORD"] = "5000";
    const ProgramResult r = run_demo(box);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const auto folders = capsule_folders(box);
    ASSERT_EQ(folders.size(), 1u) << r.err;
    std::smatch m;
    // The matches in m point into the searched string, so it has to be a named string that
    // outlives them.
    const std::string err = r.err;
    ASSERT_TRUE(std::regex_search(err, m, std::regex("vantorque: capsule: ([0-9]+) frames in " + folders[0] +
                                                     " \\(the program ended\\)\n")))
        << r.err;
    const std::string toml = vt_test::read_file(folders[0] + "/capsule.toml");
    EXPECT_NE(toml.find("frames = " + m[1].str() + "\n"), std::string::npos) << toml;
    EXPECT_NE(toml.find("ended = \"the program ended\"\n"), std::string::npos) << toml;
    EXPECT_GT(std::stoi(m[1].str()), 1000);
}

// The folder and its input.bin exist, but eight bytes are fewer than the 20 that come before the
// first record, so the file is there and still not readable. The program answers with status 2 and
// names the folder.
TEST(CapsuleProgram, AReplayWithoutReadableInputEndsAtOnce) {
    Sandbox box;
    fs::create_directories(box.user_dir() + "/capsules/1700000000");
    box.write("user/capsules/1700000000/input.bin", "VCAPSUL5");
    box.env["PSX_VANTORQUE_CAPSULE_REPLAY"] = box.user_dir() + "/capsules/1700000000";
    const ProgramResult r = run_demo(box);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("vantorque: capsule: " + box.user_dir() + "/capsules/1700000000 holds no readable input.bin\n"),
              std::string::npos)
        << r.err;
}

}  // namespace
