// The compile script of the toolchain beside the program, run by the worker as a game
// run would: it compiles the captured overlay into the cache, announces the shard, and
// the worker installs it, so the next call of the code runs natively.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "capture_record.h"
#include "overlay_machine.h"
#include "overlays/autocompile/autocompile.h"
#include "overlays/autocompile/autocompile_setup.h"

namespace {

using namespace overlay_test;

// One overlay at 0x80101000 with two entry points, which is why the loader later reports 2
// candidates.
std::string capture_store() {
    return vt_test::capture_store(0x80101000u, kOverlayCode, {"0x80101000", "0x8010100C"});
}

class CompileScript : public OverlayMachine {
protected:
    CompileScript() : OverlayMachine(kOverlayCode) {}
    void TearDown() override {
        // The worker's state is global, so it is cleared here before the base class takes down the
        // machine.
        overlay_autocompile_reset();
        OverlayMachine::TearDown();
    }
    // Starts one run and drives it from the test's own thread until it is no longer busy, then
    // returns the status. The loop ends after 30000 polls of at least a millisecond, so a stuck
    // script fails the check below instead of hanging the test.
    nlohmann::json run_worker() {
        const AutocompileOps* ops = overlay_autocompile_ops();
        EXPECT_EQ(ops->start(), 1);
        for (int i = 0; i < 30000 && ops->busy(); ++i) {
            ops->poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(ops->busy(), 0);
        char text[8192];
        overlay_autocompile_status_json(text, sizeof text);
        return nlohmann::json::parse(text);
    }
    vt_test::TempDir work_;
};

TEST_F(CompileScript, ItsShardIsPublishedInstalledAndRun) {
    std::filesystem::create_directories(cache_.root());  // as the set-up makes it
    start();
    const std::string captures = work_.write("overlay_captures.json", capture_store());
    // The toolchain is looked up beside the built program, as in an installed game.
    OverlayToolchain tc = overlay_toolchain_at(std::filesystem::path(VT_NATIVE_PROGRAM).parent_path().string());
    tc.captures = captures;
    // The script writes into the same cache that the worker is told to use below; with two
    // different folders the shard would be compiled but not found.
    tc.out_dir = cache_.root();
    overlay_autocompile_set_paths(tc.out_dir.c_str(), captures.c_str());
    overlay_autocompile_set_identity(ShardCache::kGame, 0);
    // Keeps what the configuration prints out of the test's output.
    testing::internal::CaptureStdout();
    ASSERT_EQ(overlay_autocompile_configure_words(overlay_compile_command(tc, "gcc"), work_.path().c_str()), 1);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(overlay_autocompile_degraded_reason(), nullptr) << overlay_autocompile_degraded_reason();

    nlohmann::json s = run_worker();
    EXPECT_EQ(s["fails"], 0) << s.dump(1);
    EXPECT_EQ(s["last_exit"], 0);
    EXPECT_EQ(s["shard_ok"], 1);
    EXPECT_EQ(s["publish_prepare_count"], 1);
    // Just the start of the file name is fixed here: the load address and an underscore. The rest
    // is left open.
    const std::string library = cache_.folder("gcc") + "/80101000_";
    const std::string tail = s["output_tail"];
    EXPECT_NE(tail.find("PSX_SHARD_PUBLISHED " + library), std::string::npos) << tail;
    EXPECT_NE(std::string(overlay_last_message()).find("-> 2 candidates"), std::string::npos) << overlay_last_message();
    run_main();
    // The register value shows that the code ran, and this count that it ran natively rather than
    // in the interpreter.
    EXPECT_EQ(counts().native_dispatches, 1u);
    EXPECT_EQ(cpu_.r[2], 12u);

    // A second run finds the shard there and compiles nothing.
    s = run_worker();
    EXPECT_EQ(s["fails"], 0);
    // The shard counts describe the latest run, so shard_ok is back to 0, while runs adds up over
    // both.
    EXPECT_EQ(s["shard_ok"], 0);
    EXPECT_EQ(s["shard_skipped"], 1);
    EXPECT_EQ(s["runs"], 2);
}

TEST_F(CompileScript, AStoreItCannotReadFailsTheRun) {
    start();
    OverlayToolchain tc = overlay_toolchain_at(std::filesystem::path(VT_NATIVE_PROGRAM).parent_path().string());
    // JSON that breaks off after a key, so the script has a file to open but nothing it can parse.
    tc.captures = work_.write("overlay_captures.json", "[ {\"load_addr\": ");
    tc.out_dir = cache_.root();
    overlay_autocompile_set_identity(ShardCache::kGame, 0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(overlay_autocompile_configure_words(overlay_compile_command(tc, "gcc"), work_.path().c_str()), 1);
    testing::internal::GetCapturedStdout();
    const nlohmann::json s = run_worker();
    EXPECT_EQ(s["fails"], 1);
    EXPECT_EQ(s["last_exit"], 1);
    EXPECT_EQ(s["shard_fail"], 1);
    // The script still announces a result when it fails, so the worker counts a failed shard
    // besides the exit code.
    EXPECT_EQ(s["shard_result_seen"], 1);
}

}  // namespace
