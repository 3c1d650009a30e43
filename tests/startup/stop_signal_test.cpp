// Stop signals at any point of a run, from the first line of main to the running demo,
// leave a run report that parses.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "files.h"
#include "platform/spawn.h"
#include "program_run.h"

using namespace startup_test;

namespace {

// Until the line is there (a loaded machine may take long to start the program), while
// the program runs.
bool wait_for_line(const Sandbox& box, int pid, const std::string& line) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (platform_spawn_running(pid) && std::chrono::steady_clock::now() < until) {
        if (vt_test::read_file(box.root() + "/run.err").find(line) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return vt_test::read_file(box.root() + "/run.err").find(line) != std::string::npos;
}

TEST(StopSignals, EveryStopAfterMainLeavesAParseableReport) {
    const std::string disc = std::string(VT_GUEST_DIR) + "/demo-live.cue";
    for (const int sig : {SIGTERM, SIGINT}) {
        for (const int delay_ms : {0, 2, 5, 10, 20, 40, 80, 160, 320, 640}) {
            SCOPED_TRACE(std::to_string(sig) + " after " + std::to_string(delay_ms) + " ms");
            Sandbox box;
            const int pid = box.start({"--headless", "--bios", boot_rom(), "--disc", disc}, "run");
            ASSERT_TRUE(wait_for_line(box, pid, "morvelant: main() entered\n"));
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
            kill(pid, sig);
            const ProgramResult r = box.wait(pid, "run");
            EXPECT_EQ(r.signal, 0);
            EXPECT_EQ(r.exit_code, 0) << r.err;
            const std::string text = vt_test::read_file(box.user_dir() + "/psx_last_run_report.json");
            const nlohmann::json rep = nlohmann::json::parse(text, nullptr, false);
            ASSERT_FALSE(rep.is_discarded()) << r.err << text;
            EXPECT_EQ(rep.value("exit_origin", ""), sig == SIGTERM ? "signal_sigterm" : "signal_sigint");
        }
    }
}

}  // namespace
