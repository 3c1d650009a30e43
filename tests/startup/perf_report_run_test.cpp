// The reports of how fast the game runs, on the four-frame demo run headless: the bench
// window, the refusals of bad switches and the frame report.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "program_run.h"

namespace startup_test {
namespace {

// Moves on by one character after each match, so overlapping matches count too: "aa" is found
// twice in "aaa". An empty what would match at every position and at the end, giving text.size() +
// 1.
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(PerfReports, SwitchesOnTheHeadlessDemo) {
    // A row with times 0 says that out_line must not appear at all, which is how the refused
    // switches are checked. An empty err_line skips the standard-error check.
    struct Case {
        const char* description;
        std::map<std::string, std::string> env;
        std::string out_line;  // expected on standard output
        std::string err_line;  // expected on standard error
        size_t times;          // of out_line
    };
    // Starts with the quote that closes the refused value, so each row ends its own text at the
    // value itself: ='0:5 and this tail join into ='0:5' (expected start:end and so on.
    const std::string bench_refusal = "' (expected start:end, start >= 1, end > start)\n";
    // The window's end is not counted: 2:4 covers 4 - 2 = 2 frames. 0:5 breaks the rule on the
    // start and 5:5 the rule on the end. An interval that cannot be read falls back to 5000 ms,
    // while a readable but short one, 100, is raised to 250.
    const Case cases[] = {
        {"bench window 2 to 4", {{"PSX_RUNTIME_PERF_DIAG", "1"}, {"PSX_BENCH_WINDOW", "2:4"}},
         "[BENCH] window=2:4 frames=2 ", "", 1},
        {"bench window from 0", {{"PSX_RUNTIME_PERF_DIAG", "1"}, {"PSX_BENCH_WINDOW", "0:5"}}, "[BENCH]",
         "morvelant: ignoring invalid PSX_BENCH_WINDOW='0:5" + bench_refusal, 0},
        {"bench window of no length", {{"PSX_RUNTIME_PERF_DIAG", "1"}, {"PSX_BENCH_WINDOW", "5:5"}}, "[BENCH]",
         "morvelant: ignoring invalid PSX_BENCH_WINDOW='5:5" + bench_refusal, 0},
        {"interval with letters", {{"PSX_RUNTIME_PERF_DIAG", "1"}, {"PSX_RUNTIME_PERF_DIAG_MS", "100x"}},
         "morvelant: runtime perf diagnostics enabled: interval=5000 ms\n",
         "morvelant: ignoring invalid PSX_RUNTIME_PERF_DIAG_MS='100x'\n", 1},
        {"short interval clamped", {{"PSX_RUNTIME_PERF_DIAG", "1"}, {"PSX_RUNTIME_PERF_DIAG_MS", "100"}},
         "morvelant: runtime perf diagnostics enabled: interval=250 ms\n", "", 1},
        {"frame report every ms", {{"PSX_FRAME_REPORT_MS", "1"}}, "morvelant: frame report every 1 ms\n", "", 1},
        {"negative frame report", {{"PSX_FRAME_REPORT_MS", "-5"}}, "morvelant: frame", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        Sandbox box;
        // Added over the sandbox's own folders, which must stay for the run to keep to its
        // temporary folder.
        for (const auto& [k, v] : c.env) box.env[k] = v;
        const ProgramResult r = box.run({"--headless", "--bios", boot_rom(), "--game",
                                         std::string(VT_GUEST_DIR) + "/demo.toml", "--disc",
                                         std::string(VT_GUEST_DIR) + "/demo.cue"});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(count(r.out, c.out_line), c.times) << r.out;
        if (!c.err_line.empty()) {
            EXPECT_NE(r.err.find(c.err_line), std::string::npos) << r.err;
        }
    }
    // The table only checks the line announcing the frame report; this run checks that reports
    // follow. Their number depends on the machine's speed, so the check asks for at least one.
    Sandbox box;
    box.env["PSX_FRAME_REPORT_MS"] = "1";
    const ProgramResult r = box.run({"--headless", "--bios", boot_rom(), "--game",
                                     std::string(VT_GUEST_DIR) + "/demo.toml", "--disc",
                                     std::string(VT_GUEST_DIR) + "/demo.cue"});
    EXPECT_GE(count(r.out, "morvelant: frames="), 1u) << r.out;
    EXPECT_NE(r.out.find(" emu_busy="), std::string::npos);
}

// The interpreter ran the demo between the window's frames: its counts are in the line.
TEST(PerfReports, TheBenchWindowCountsTheInterpretersWork) {
    Sandbox box;
    box.env["PSX_RUNTIME_PERF_DIAG"] = "1";
    box.env["PSX_BENCH_WINDOW"] = "1:3";
    const ProgramResult r = box.run({"--headless", "--bios", boot_rom(), "--game",
                                     std::string(VT_GUEST_DIR) + "/demo.toml", "--disc",
                                     std::string(VT_GUEST_DIR) + "/demo.cue"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const size_t at = r.out.find("[BENCH] window=1:3 ");
    ASSERT_NE(at, std::string::npos) << r.out;
    unsigned long long insns = 0, dispatches = 0;
    // The search begins at the bench line found above, so counts printed earlier in the output
    // cannot be taken for this window's.
    const size_t counts = r.out.find("dirty_insns=+", at);
    ASSERT_NE(counts, std::string::npos);
    // Both counts must be read before they are compared: a partial match would leave a zero behind
    // and blur the reason for the failure.
    ASSERT_EQ(std::sscanf(r.out.c_str() + counts, "dirty_insns=+%llu dirty_dispatches=+%llu", &insns, &dispatches), 2);
    EXPECT_GT(insns, 0u);
    EXPECT_GT(dispatches, 0u);
    // Holds because a dispatch runs at least one instruction, so the instruction count cannot be
    // the smaller of the two.
    EXPECT_LE(dispatches, insns);
}

}  // namespace
}  // namespace startup_test
