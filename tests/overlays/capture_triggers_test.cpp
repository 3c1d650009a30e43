// The capture triggers on a headless machine: arming and the DMA entry table, outgoing
// evidence, the periodic writer with the offer to the compiler and its back-offs, and the
// shutdown that still writes a failed snapshot.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/interp/code_evidence.h"
#include "headless_machine.h"
#include "host/frame/perf_report.h"
#include "overlays/capture/capture_store.h"
#include "overlays/capture/overlay_capture.h"
#include "files.h"
#include "platform/clock.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kFunc = 0x80100000, kJrRa = 0x03E00008;

uint64_t fake_ms;
uint64_t now_ms() { return fake_ms; }

// The compiler's control object: busy never, start as the test says, each start's tick.
bool start_ok;
std::vector<uint64_t> start_ticks;
uint64_t ticks;
int never_busy() { return 0; }
int start_compile() {
    start_ticks.push_back(ticks);
    return start_ok;
}

class CaptureTriggers : public ::testing::Test {
protected:
    cpu_state cpu{};
    vt_test::TempDir dir;
    std::string store;
    void SetUp() override {
        overlay_capture_reset();
        overlay_capture_store_reset();
        vt_test::reset_core_modules(cpu);
        vt_test::install_run_hooks();
        bios_backend_register(bios_interp_backend());
        bios_backend_select(bios_interp_backend());
        mem_host_write32(kFunc, 0);
        mem_host_write32(kFunc + 4, kJrRa);
        mem_host_write32(kFunc + 8, 0);
        store = dir.path() + "/overlay_captures.json";
        ASSERT_TRUE(overlay_capture_set_store_path(store.c_str()));
        overlay_capture_set_enabled(1);
        overlay_capture_set_clock(now_ms);
        const capture_compile_provider provider{never_busy, start_compile};
        overlay_capture_set_provider(&provider);
        fake_ms = 1000000;
        start_ok = false;
        start_ticks.clear();
        ticks = 0;
        dispatch_set_game_entry_reached(0);
    }
    void TearDown() override {
        overlay_capture_reset();
        overlay_capture_store_reset();
        dispatch_set_game_entry_reached(0);
    }
    void arm() {
        dispatch_set_game_entry_reached(1);
        const uint8_t block[4] = {1, 2, 3, 4};
        overlay_capture_record(0x00180000, 4, block);
    }
    // 128 dispatcher entries into the overlay area: enough pressure for a trigger.
    void pressure() {
        for (int i = 0; i < 128; ++i) {
            cpu.r[31] = 0;
            ASSERT_EQ(vt_test::interpret_blocks(cpu, kFunc, 10), 0u);
        }
    }
    void tick() {
        ++ticks;
        overlay_capture_tick();
    }
    int write_state() {
        int state = 0, pending = 0;
        overlay_capture_writer_state(nullptr, &state, &pending, nullptr, nullptr, nullptr);
        return state || pending;
    }
    // Ticks with pressure before each until a periodic write starts; its tick.
    uint64_t tick_until_fire(uint64_t limit) {
        for (uint64_t i = 0; i < limit; ++i) {
            pressure();
            tick();
            if (write_state()) return ticks;
        }
        return 0;
    }
    // Ticks until the write is joined and its digest handed on; that tick.
    uint64_t settle() {
        for (int i = 0; i < 5000 && write_state(); ++i) {
            platform_sleep_ns(1000000);
            tick();
        }
        return ticks;
    }
    size_t history_files() const {
        std::error_code ec;
        size_t n = 0;
        for (const auto& e : fs::directory_iterator(store + ".d", ec)) n += e.is_regular_file();
        return n;
    }
};

TEST_F(CaptureTriggers, DmaBeforeTheEntryPointNeitherRecordsNorArms) {
    const uint8_t block[8] = {};
    overlay_capture_record(0x00100000, 8, block);
    int armed = 1;
    overlay_capture_writer_state(&armed, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(armed, 0);
    EXPECT_EQ(overlay_capture_entry_count(), 0u);
    EXPECT_EQ(overlay_capture_write_now("x", 0, 0x200000, 0), 0u) << "nothing is written before arming";
}

TEST_F(CaptureTriggers, TheEntryTableKeeps4096Addresses) {
    arm();
    EXPECT_EQ(overlay_capture_entry_count(), 1u);
    std::vector<uint8_t> bytes(16, 7);
    for (uint32_t i = 1; i < CAPTURE_ENTRY_LIMIT + 1; ++i) overlay_capture_record(0x00100000 + 16 * i, 16, bytes.data());
    EXPECT_EQ(overlay_capture_entry_count(), CAPTURE_ENTRY_LIMIT) << "the 4097th address is not kept";
    overlay_capture_record(0x00100010, 16, bytes.data());  // the same bytes again
    bytes[0] = 9;
    overlay_capture_record(0x00100020, 8, bytes.data());  // new bytes at a known address
    EXPECT_EQ(overlay_capture_entry_count(), CAPTURE_ENTRY_LIMIT);
    overlay_capture_record(0x00100000, 0, bytes.data());  // empty: ignored
    EXPECT_EQ(overlay_capture_entry_count(), CAPTURE_ENTRY_LIMIT);
}

TEST_F(CaptureTriggers, OutgoingEvidenceIsPreservedThenDiscarded) {
    arm();
    pressure();
    const code_evidence_view v = code_evidence_maps();
    // Into a page without executed code: nothing written, nothing cleared.
    overlay_capture_dma(0x80140000, 2048);
    overlay_capture_shutdown();
    EXPECT_EQ(history_files(), 0u);
    EXPECT_NE(v.pages[0x100 / 32], 0u);
    // Over the code: the preserve writer keeps it, the page loses its evidence.
    ASSERT_TRUE(overlay_capture_preserve_writer_start());
    overlay_capture_dma(kFunc, 2048);
    EXPECT_EQ(v.pages[0x100 / 32], 0u);
    EXPECT_EQ(v.executed[0x100000 / 128], 0u);
    overlay_capture_shutdown();
    EXPECT_EQ(history_files(), 1u);
    EXPECT_NE(std::filesystem::file_size(store), 5u);
}

TEST_F(CaptureTriggers, FailedCompileStartsBackOff) {
    overlay_capture_set_auto(1);
    arm();
    ASSERT_NE(tick_until_fire(10), 0u);
    settle();
    for (int i = 0; i < 2000 && start_ticks.size() < 12; ++i) tick();
    ASSERT_EQ(start_ticks.size(), 12u);
    std::vector<uint64_t> waits;
    for (size_t i = 1; i < start_ticks.size(); ++i) waits.push_back(start_ticks[i] - start_ticks[i - 1]);
    EXPECT_EQ(waits, (std::vector<uint64_t>{6, 12, 18, 24, 30, 36, 42, 48, 54, 60, 60}));
    int pending = 0;
    uint32_t attempts = 0;
    overlay_capture_writer_state(nullptr, nullptr, nullptr, nullptr, &pending, &attempts);
    EXPECT_EQ(pending, 1);
    EXPECT_EQ(attempts, 12u);
    EXPECT_STREQ(overlay_capture_gate_name(), "provider-pending");
}

TEST_F(CaptureTriggers, FutileSnapshotsPushTheNextTriggerOut) {
    overlay_capture_set_auto(1);
    start_ok = true;
    arm();
    uint64_t from = tick_until_fire(10);
    ASSERT_NE(from, 0u);
    settle();
    ASSERT_EQ(start_ticks.size(), 1u);
    uint32_t triggers = 0;
    overlay_capture_trigger_stats(nullptr, &triggers, nullptr);
    EXPECT_EQ(triggers, 1u);
    // The same code again gives the same snapshot: after the trigger's own 300 frames each
    // skip doubles the wait (a sample comes every 120 frames).
    for (const uint64_t wait : {300ull, 600ull, 1200ull}) {
        SCOPED_TRACE(wait);
        const uint64_t fired = tick_until_fire(2000);
        ASSERT_NE(fired, 0u);
        EXPECT_GE(fired - from, wait);
        EXPECT_LT(fired - from, wait + 125);
        from = settle();
    }
    uint32_t multiplier = 0, futile = 0;
    overlay_capture_backoff(&multiplier, &futile);
    EXPECT_EQ(futile, 3u);
    EXPECT_EQ(multiplier, 8u);
    EXPECT_EQ(start_ticks.size(), 1u);
}

// What the bench window and the cadence report count of the capture: taken offers and
// new entries as growths, the last sample's dispatch pressure as it stands.
TEST_F(CaptureTriggers, PerfSnapshotsCarryTheCapturesCounts) {
    overlay_capture_set_auto(1);
    start_ok = true;
    arm();
    const perf_snapshot_record before = perf_snapshot(0);
    const uint8_t block[4] = {5, 6, 7, 8};
    overlay_capture_record(0x00190000, 4, block);
    ASSERT_NE(tick_until_fire(10), 0u);
    settle();
    const perf_snapshot_record after = perf_snapshot(0);
    EXPECT_EQ(after.capture_triggers - before.capture_triggers, 1u);
    EXPECT_EQ(after.capture_entries - before.capture_entries, 1u);
    EXPECT_EQ(before.capture_last_dispatch, 0u);
    EXPECT_GE(after.capture_last_dispatch, 128u) << "the 128 entries before the firing sample";
}

TEST_F(CaptureTriggers, ShutdownStillWritesAFailedPeriodicSnapshot) {
    const std::string folder = dir.path() + "/later";
    store = folder + "/overlay_captures.json";
    ASSERT_TRUE(overlay_capture_set_store_path(store.c_str()));
    overlay_capture_set_auto(1);
    arm();
    ASSERT_NE(tick_until_fire(10), 0u);
    for (int i = 0; i < 5000; ++i) {  // the folder is missing: the write fails and waits
        int pending = 0;
        uint32_t attempts = 0;
        overlay_capture_writer_state(nullptr, nullptr, &pending, &attempts, nullptr, nullptr);
        if (pending && attempts) break;
        platform_sleep_ns(1000000);
        tick();
    }
    fs::create_directory(folder);
    overlay_capture_join_writer();
    overlay_capture_shutdown();
    EXPECT_TRUE(fs::exists(store));
    EXPECT_EQ(history_files(), 1u);
}

// Code that last ran just before a periodic snapshot (its epoch cleared, the compile it
// was offered to killed or never started) is still in the store shutdown leaves, unless
// its page has changed since.
TEST_F(CaptureTriggers, TheShutdownStoreKeepsTheLastPeriodicEpoch) {
    struct Case {
        const char* name;
        bool joined_by_tick, rewritten;
        bool kept;
    };
    for (const Case& c : {Case{"still being written at shutdown", false, false, true},
                          Case{"written and offered", true, false, true},
                          Case{"its page rewritten since", true, true, false}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        overlay_capture_set_auto(1);
        start_ok = true;
        arm();
        ASSERT_NE(tick_until_fire(10), 0u);
        if (c.joined_by_tick) {
            settle();
            ASSERT_EQ(start_ticks.size(), 1u);
        }
        if (c.rewritten) mem_host_write32(kFunc + 8, 0x24020001);
        overlay_capture_join_writer();
        overlay_capture_shutdown();
        ASSERT_NE(overlay_capture_flush_shutdown(), 0u);
        const nlohmann::json store_now = nlohmann::json::parse(vt_test::read_file(store), nullptr, false);
        ASSERT_TRUE(store_now.is_array());
        bool entry = false, executed = false;
        for (const nlohmann::json& rec : store_now) {
            for (const nlohmann::json& pc : rec["dispatch_entry_pcs"]) entry |= pc == "0x80100000";
            for (const nlohmann::json& pc : rec["executed_pcs"]) executed |= pc == "0x80100000";
        }
        EXPECT_EQ(entry, c.kept) << store_now.dump();
        EXPECT_EQ(executed, c.kept);
        TearDown();
    }
}

TEST_F(CaptureTriggers, QuietTicksSayWhy) {
    tick();
    EXPECT_STREQ(overlay_capture_gate_name(), "disabled");
    overlay_capture_set_auto(1);
    arm();
    tick();
    EXPECT_STREQ(overlay_capture_gate_name(), "none") << "no pressure: sampled, not fired";
    tick();
    EXPECT_STREQ(overlay_capture_gate_name(), "interval");
    fake_ms += 2000;
    tick();
    EXPECT_STREQ(overlay_capture_gate_name(), "none");
    EXPECT_EQ(overlay_capture_ms_since_sample(), 0u);
    fake_ms += 31000;
    char text[1024];
    overlay_capture_status_fields(text, sizeof text);
    EXPECT_NE(std::string(text).find("\"autocapture\":{\"wedged\":1,\"gate\":\"none\",\"ms_since_sample\":31000,"),
              std::string::npos)
        << text;
}

}  // namespace
