/*
 * Starts a fake game through run_trial_game and checks the verdict, its reason and what the child
 * process received. The fixture lays out a program folder and a trial folder, and run gives the
 * fake its orders through environment variables. The fake records its arguments and environment in
 * the trial folder, where seen reads them back. Cancelling goes through the atomic cancel_, set by
 * a second thread or before the run begins. The capsule line cases need no process and pass log
 * text straight to the parser.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "launcher/trial/trial_run.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace vantorque::launcher;

namespace {

// The fixture stores a pointer to this, so it has to outlive each test. Its last field is the file
// name expected after --game, below the program folder.
const SupportedDisc kDisc{"SLUS-00000", "Vantorque", 0, "", "vantorque.toml"};

// A program folder whose game program is the stand-in and an empty trial folder.
class TrialRun : public ::testing::Test {
protected:
    void SetUp() override {
        program_ = fs::path(temp_.path()) / "program";
        trial_ = fs::path(temp_.path()) / "trial";
        fs::create_directories(program_);
        fs::create_directories(trial_ / "saves");
        // The copy takes the name the launcher looks for; AMissingProgramDoesNotStart removes it
        // again.
        fs::copy_file(VT_FAKE_GAME, program_ / "VantorqueNative");
        disc_.disc = &kDisc;
        // Neither disc file is created. The fake does not open them, and only the source path is
        // checked, as the --disc argument.
        disc_.source = fs::path(temp_.path()) / "disc.cue";
        disc_.image = fs::path(temp_.path()) / "disc.bin";
    }

    // The three variables are set in the test process and inherited by the child. They outlast the
    // call, so each run sets all of them again rather than keep a sleep or exit code from the run
    // before.
    TrialRunResult run(const std::string& print, int code, long sleep_ms = 0, const TrialTerminate& terminate = {}) {
        setenv("FAKE_GAME_PRINT", print.c_str(), 1);
        setenv("FAKE_GAME_EXIT", std::to_string(code).c_str(), 1);
        setenv("FAKE_GAME_SLEEP_MS", std::to_string(sleep_ms).c_str(), 1);
        return run_trial_game(program_, trial_, disc_, cancel_, terminate);
    }

    // Returns the rest of each line that starts with the kind and a space: "arg --disc" gives
    // "--disc" for kind arg. Order is kept, which the argument check relies on.
    std::vector<std::string> seen(const char* kind) const {
        std::vector<std::string> lines;
        const std::string text = vt_test::read_file((trial_ / "fake_game.seen").string());
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at);
            if (line.starts_with(std::string(kind) + " ")) lines.push_back(line.substr(std::string(kind).size() + 1));
            // Without a final newline, end is npos and adding 1 would wrap to 0 and start over, so
            // the end of the text is used instead.
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }

    vt_test::TempDir temp_;
    fs::path program_, trial_;
    VerifiedDisc disc_;
    // A new fixture is built for each test, so a cancel set in one does not reach the next.
    std::atomic<bool> cancel_{false};
};

constexpr const char* kLoaded = "savestate: LOADED slot 0\n";
constexpr const char* kFailed = "savestate: LOAD FAILED slot 0 (codegen_hash)\n";
// Being a std::string, this lets kLoaded + kWhole60 compile; two of the plain pointers above
// cannot be added, hence the explicit std::string in some cases.
const std::string kWhole60 = "vantorque: capsule: 60 frames in capsules/trial.vtc (the asked length)\n";

// A state loads only with a loaded line, no failed line, a whole recording of 60 frames and exit
// code 0. A failed line outweighs a loaded one, and with neither the state counts as not tried,
// even at exit code 0. Codes are shown as eight hex digits, so 255 becomes 0x000000FF.
TEST_F(TrialRun, VerdictsFollowTheLogAndTheExitCode) {
    const struct {
        std::string print;
        int code;
        TrialRunStatus status;
        const char* reason;
    } cases[] = {
        {kLoaded + kWhole60, 0, TrialRunStatus::loads, ""},
        {std::string(kLoaded) + "vantorque: capsule: 59 frames in c.vtc (the asked length)\n", 0,
         TrialRunStatus::does_not_run, "the game stopped after loading it, code 0x00000000"},
        {kLoaded + kWhole60, 3, TrialRunStatus::does_not_run, "the game stopped after loading it, code 0x00000003"},
        {std::string(kLoaded) + kFailed + kWhole60, 0, TrialRunStatus::does_not_run, "the game did not load it"},
        {kFailed, 0, TrialRunStatus::does_not_run, "the game did not load it"},
        {kWhole60, 0, TrialRunStatus::not_tried, "the game ended before it loaded a state, code 0x00000000"},
        {"", 255, TrialRunStatus::not_tried, "the game ended before it loaded a state, code 0x000000FF"},
        {std::string(kLoaded) + "vantorque: capsule: 60 frames in c.vtc\n", 0, TrialRunStatus::does_not_run,
         "the game stopped after loading it, code 0x00000000"},
        {std::string(kLoaded) + "vantorque: capsule: 60 frames in c.vtc\n" + kWhole60, 0, TrialRunStatus::loads, ""},
    };
    for (const auto& c : cases) {
        const TrialRunResult result = run(c.print, c.code);
        EXPECT_EQ(result.status, c.status) << c.print;
        EXPECT_EQ(result.reason, c.reason) << c.print;
    }
}

// The test process is first given settings that would disturb a trial, to show which are dropped,
// which are replaced and that unrelated ones pass through.
TEST_F(TrialRun, TheRunGetsItsArgumentsAndEnvironment) {
    setenv("PSX_VANTORQUE_CAPSULE_REPLAY", "capsules/old.vtc", 1);
    setenv("PSX_VANTORQUE_LANGUAGE_DISC", "/discs/french.cue", 1);
    // Lower case on purpose: the launcher must drop this spelling as well as set its own
    // PSX_HEADLESS=1.
    setenv("psx_headless", "0", 1);
    setenv("PSX_LOAD_SLOT", "5", 1);
    setenv("VT_TRIAL_KEPT", "yes", 1);
    run(kLoaded + kWhole60, 0);

    // The whole list is compared, so an extra argument or another order fails too. The memory card
    // folder is relative, as the game runs inside the trial folder.
    const std::vector<std::string> arguments = {
        "--no-launcher", "--game", (program_ / "vantorque.toml").string(), "--disc", disc_.source.string(),
        "--memcard-dir", "saves"};
    EXPECT_EQ(seen("arg"), arguments);
    const std::vector<std::string> env = seen("env");
    auto has = [&](const std::string& pair) { return std::find(env.begin(), env.end(), pair) != env.end(); };
    for (const char* pair : {"PSX_HIDDEN_WINDOW=1", "SDL_AUDIODRIVER=dummy", "PSX_HEADLESS=1", "PSX_LOAD_SLOT=0",
                             "PSX_VANTORQUE_CAPSULE_RECORD=60", "VT_TRIAL_KEPT=yes"})
        EXPECT_TRUE(has(pair)) << pair;
    EXPECT_TRUE(has("PSX_USER_DIR=" + trial_.string()));
    for (const auto& pair : env) {
        EXPECT_FALSE(pair.starts_with("PSX_VANTORQUE_CAPSULE_REPLAY=")) << pair;
        EXPECT_FALSE(pair.starts_with("PSX_VANTORQUE_LANGUAGE_DISC=")) << pair;
        EXPECT_FALSE(pair.starts_with("psx_headless=")) << pair;
    }
    // The log is the run's own output, nothing written before it.
    EXPECT_EQ(vt_test::read_file((trial_ / "run.log").string()), kLoaded + kWhole60);
}

// The loaded line is printed before the fake sleeps, yet a cancelled run gives no verdict on the
// state: it is not_tried, not does_not_run.
TEST_F(TrialRun, CancelEndsTheRun) {
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel_ = true;
    });
    const auto start = std::chrono::steady_clock::now();
    const TrialRunResult result = run(kLoaded, 0, 60000);
    // Joined before the checks, since destroying a thread that is still joinable would end the
    // whole test program.
    canceller.join();
    EXPECT_EQ(result.status, TrialRunStatus::not_tried);
    EXPECT_EQ(result.reason, "cancelled");
    // Far from the game's minute of sleep: the flag is read between the short waits.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// With the flag already set, the run goes straight to ending the game. The callback replaces the
// real termination, does nothing to the process and reports failure, which must give a status of
// its own instead of the plain cancelled one.
TEST_F(TrialRun, AGameThatCannotBeEndedIsNotStopped) {
    cancel_ = true;
    bool asked = false;
    const TrialRunResult result = run(kLoaded, 0, 60000, [&](ChildProcess&) {
        asked = true;
        return false;
    });
    EXPECT_TRUE(asked);
    EXPECT_EQ(result.status, TrialRunStatus::not_stopped);
    EXPECT_EQ(result.reason, "the game could not be stopped");
}

// A failed start is reported through the result, with a reason different from that of a game that
// starts and ends early.
TEST_F(TrialRun, AMissingProgramDoesNotStart) {
    fs::remove(program_ / "VantorqueNative");
    const TrialRunResult result = run(kLoaded + kWhole60, 0);
    EXPECT_EQ(result.status, TrialRunStatus::not_tried);
    EXPECT_EQ(result.reason, "the game did not start");
}

// Returns the frame count of a matching line, or 0 when there is none. The suffix must end the
// same line, with one carriage return allowed before the newline but no trailing space. Blanks may
// precede the number and the prefix may be repeated, but a space must follow the number. Lines are
// judged one by one: a 60 without the suffix is skipped and the 62 after it counts.
TEST(CapsuleLine, OnlyAWholeRecordingLineCounts) {
    const struct {
        std::string log;
        uint64_t frames;
    } cases[] = {
        {"", 0},
        {"vantorque: capsule: 60 frames in a.vtc (the asked length)", 60},
        {"x\nvantorque: capsule: 61 frames in a.vtc (the asked length)\r\nmore\n", 61},
        {"vantorque: capsule:   7 frames in a.vtc (the asked length)\n", 7},
        {"vantorque: capsule: 60 frames in a.vtc\n", 0},
        {"vantorque: capsule: 60 frames in a.vtc (the asked length) \n", 0},
        {"vantorque: capsule: 60 frames in a.vtc\nvantorque: capsule: 62 frames in b (the asked length)\n", 62},
        {"vantorque: capsule: frames in a.vtc (the asked length)\n", 0},
        {"vantorque: capsule: 60 frames (the asked length)\n", 0},
        {"vantorque: capsule: 60frames in a (the asked length)\n", 0},
        {"vantorque: capsule: 5 frames in  (the asked length)\nvantorque: capsule: 9 frames in (the asked length)\n", 5},
        {"vantorque: capsule: 60 frames in a.vtc\r\r\n (the asked length)\n", 0},
        {"vantorque: capsule: vantorque: capsule: 8 frames in a (the asked length)\n", 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(capsule_frames_recorded(std::vector<uint8_t>(c.log.begin(), c.log.end())), c.frames) << c.log;
}

}  // namespace
