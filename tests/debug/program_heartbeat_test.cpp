// The freeze watchdog's view of the running demo: the demo's code is interpreted, so
// the heartbeat file and the freeze check count dirty-RAM blocks, instructions and
// the interpreter's entry polls.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <thread>

#include "files.h"
#include "program_client.h"

using namespace debug_test;
using nlohmann::json;

namespace {

TEST(FreezeWatch, TheHeartbeatCountsTheInterpretedDemo) {
    startup_test::Sandbox box;
    int port = 0;
    const int pid = start_live(box, &port);
    ASSERT_GT(port, 0);
    // The watchdog writes its file every 100 ms: wait for one that counts instructions.
    json beat;
    for (int i = 0; i < 500; ++i) {
        beat = json::parse(vt_test::read_file(box.user_dir() + "/psx_freeze_heartbeat.json"), nullptr, false);
        if (beat.is_object() && beat.value("dirty_ram_insns", 0ull) > 0 && beat.value("dirty_pump_count", 0ull) > 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(beat.is_object());
    EXPECT_GT(beat.value("dirty_ram_blocks", 0ull), 0u) << beat.dump();
    EXPECT_GT(beat.value("dirty_ram_insns", 0ull), beat.value("dirty_ram_blocks", 0ull)) << beat.dump();
    EXPECT_GT(beat.value("dirty_pump_count", 0ull), 0u) << beat.dump();
    EXPECT_GT(beat.value("dirty_pump_max_gap_insns", 0ull), 0u) << beat.dump();
    ASSERT_FALSE(beat["ring"].empty());
    EXPECT_GT(beat["ring"].back().value("dirty_insns", 0ull), 0u) << beat.dump();

    const json check = ask_json(box, port, {"freeze_check"});
    EXPECT_GE(check.value("dirty_ram_insns", 0ull), beat.value("dirty_ram_insns", 0ull)) << check.dump();

    EXPECT_EQ(debug_client(box, port, {"quit"}).exit_code, 0);
    EXPECT_EQ(box.wait(pid, "run").exit_code, 0);
}

}  // namespace
