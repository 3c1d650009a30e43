// The real program (a test copy with one plugin built in) on demo-live: start-up arms the
// plugin's group, its entry hook fires at each of the demo's calls of project_turned
// while the interpreter runs the demo, and the debug commands show the counts and the
// launch timings.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "guest_symbols.h"
#include "program_client.h"
#include "program_run.h"

using nlohmann::json;
using namespace debug_test;

namespace {

uint64_t counted(const json& counters, const std::string& name) {
    if (!counters.is_object() || !counters.contains("counters")) return 0;
    for (const json& c : counters["counters"])
        if (c["name"] == name) return c["count"].get<uint64_t>();
    return 0;
}

TEST(ModProgram, APluginsEntryHookFiresInTheRunningDemo) {
    startup_test::Sandbox box;
    box.program = VT_PLUGIN_PROGRAM;
    const uint32_t draw = vt_test::read_guest_symbols(guest_file("demo-live.sym"))["project_turned"];
    ASSERT_NE(draw, 0u);
    char pc[16];
    std::snprintf(pc, sizeof pc, "%08X", draw);
    box.env["VT_TEST_HOOK_PC"] = pc;
    int port = 0;
    const int pid = start_live(box, &port);
    ASSERT_GT(port, 0);
    json counters;
    for (int i = 0; i < 200 && counted(counters, "test.hook_entries") < 3; ++i)
        counters = ask_json(box, port, {"mod_counters"});
    EXPECT_GE(counted(counters, "test.hook_entries"), 3u) << counters;
    EXPECT_EQ(counted(counters, "test.activations"), 1u) << counters;
    const json timings = ask_json(box, port, {"host_launch_timings"});
    bool activation = false, callback = false;
    for (const json& e : timings["entries"]) {
        activation = activation || (e["stage"] == "plugin_activation" && e["ok"] == 1);
        callback = callback || (e["stage"] == "plugin_callback" && e["package"] == "test-package" &&
                                e["feature"] == "entry-counter" && e["ok"] == 1);
    }
    EXPECT_TRUE(activation) << timings;
    EXPECT_TRUE(callback) << timings;
    EXPECT_EQ(debug_client(box, port, {"quit"}).exit_code, 0);
    EXPECT_EQ(box.wait(pid, "run").exit_code, 0);
}

}  // namespace
