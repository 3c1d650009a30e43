// The overlay compile asked for through the debug server of the running program: the
// toolchain beside it compiles the store in the data folder into the data folder's cache,
// the host frame installs what it announced, and the status counts the run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "capture_record.h"
#include "files.h"
#include "program_client.h"
#include "program_run.h"

using namespace debug_test;

namespace {

// demo-live with the overlay cache on, its game file written into the sandbox; the system's
// python3 and gcc on PATH for the toolchain beside the program.
std::string overlay_game(startup_test::Sandbox& box) {
    box.env["PATH"] = std::getenv("PATH");
    std::string toml = vt_test::read_file(guest_file("demo-live.toml"));
    toml = std::regex_replace(toml, std::regex("\\[recompiler\\]"), "[runtime]\noverlay_cache = true\n\n[recompiler]");
    return box.write("demo-live.toml", toml);
}

TEST(DebugProgram, AutocompileRunCompilesTheStoreIntoTheDataFoldersCache) {
    startup_test::Sandbox box;
    const std::string game = overlay_game(box);
    std::filesystem::create_directories(box.user_dir());
    // addu v0,a0,a1; jr ra; nop
    std::ofstream(box.user_dir() + "/overlay_captures.json")
        << vt_test::capture_store(0x80101000u, {0x00851021u, 0x03E00008u, 0u}, {"0x80101000"});
    std::vector<std::string> args = live_run();
    args.insert(args.end(), {"--game", game});
    const int pid = box.start(args, "run");
    const int port = listening_port(box, "run");
    ASSERT_GT(port, 0);
    wait_for_drawn_frame(box, port);

    // The set-up on its thread and start-up's wait for it, among the launch timings.
    const nlohmann::json timings = ask_json(box, port, {"host_launch_timings"});
    std::set<std::string> stages;
    for (const nlohmann::json& e : timings["entries"])
        if (e["ok"] == 1) stages.insert(e["stage"].get<std::string>());
    EXPECT_TRUE(stages.count("overlay_worker") && stages.count("overlay_join")) << timings.dump();

    const nlohmann::json run = ask_json(box, port, {"autocompile_run"});
    EXPECT_EQ(run["started"], 1) << run.dump();
    EXPECT_EQ(run["backend"], "gcc");
    nlohmann::json compile;
    for (int i = 0; i < 1500; ++i) {
        compile = ask_json(box, port, {"autocompile_status"})["compile"];
        if (compile["state"] == "idle" && compile["runs"] == 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(compile["runs"], 1) << compile.dump(1);
    EXPECT_EQ(compile["fails"], 0) << compile.dump(1);
    EXPECT_EQ(compile["shard_ok"], 1);
    EXPECT_EQ(compile["publish_prepare_count"], 1);
    const std::string tail = compile["output_tail"];
    const std::string published = "PSX_SHARD_PUBLISHED " + box.user_dir() + "/cache/SLUS-99999/gcc/linux-x64/";
    EXPECT_NE(tail.find(published), std::string::npos) << tail;
    EXPECT_EQ(debug_client(box, port, {"write_ram", "addr=0x80000FA0", "val=1"}).exit_code, 0);
    const startup_test::ProgramResult r = box.wait(pid, "run");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("morvelant: overlay autocompile enabled (gcc); cache=" + box.user_dir() + "/cache"),
              std::string::npos)
        << r.out;
}

// Both halves start as one: the capture store named, the worker enabled over it, and the
// status showing the capture's own trigger state (its automatic snapshots switched on by
// the set-up, the host frame's tick running) beside the worker's.
TEST(DebugProgram, CaptureAndAutocompileStartTogether) {
    startup_test::Sandbox box;
    std::vector<std::string> args = live_run();
    args.insert(args.end(), {"--game", overlay_game(box)});
    const int pid = box.start(args, "run");
    const int port = listening_port(box, "run");
    ASSERT_GT(port, 0);
    wait_for_drawn_frame(box, port, 3);
    const nlohmann::json status = ask_json(box, port, {"autocompile_status"});
    // Values only the capture gives: a zero-filled stand-in would say 0, 0 and "none".
    EXPECT_EQ(status["autocapture_enabled"], 1) << status.dump(1);
    EXPECT_EQ(status["backoff_mult"], 1);
    // The tick has run and found nothing armed (no DMA into RAM since the game's entry).
    EXPECT_EQ(status["autocapture"]["gate"], "disabled");
    EXPECT_EQ(status["autocapture"]["capture_active"], 0);
    EXPECT_EQ(status["compile"]["configured"], 1);
    EXPECT_EQ(debug_client(box, port, {"write_ram", "addr=0x80000FA0", "val=1"}).exit_code, 0);
    const startup_test::ProgramResult r = box.wait(pid, "run");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string data = box.user_dir();
    for (const std::string& line :
         {"morvelant: additive overlay capture store = " + data + "/overlay_captures.json (+ .d history)\n",
          "morvelant: overlay autocompile enabled (gcc); cache=" + data + "/cache; captures=" + data +
              "/overlay_captures.json\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
}

}  // namespace
