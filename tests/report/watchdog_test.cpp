// The watchdog's ticks, episodes and dumps, and its thread sampling a blocked main
// thread. Ticks are driven directly or by a thread with a 1 ms period; nothing here
// depends on how long anything takes.
#include <atomic>
#include <regex>
#include <set>

#include "child_process.h"
#include "core/cpu/cpu_state.h"
#include "core/report/freeze_watchdog.h"
#include "core/report/report_paths.h"
#include "core/report/report_sources.h"
#include "core/report/run_report.h"
#include "platform/clock.h"
#include "report_fixture.h"

using report_test::json;
using report_test::ReportTest;

namespace {

// Atomic because the frame source may be read from a thread other than the one that advances it.
std::atomic<uint64_t> frames{0};

uint64_t frame_source() { return frames.load(); }

// Healthy ticks move frames and the current function; a frozen tick moves nothing.
void ticks(int n, int frames_every, bool moving) {
    for (int i = 0; i < n; ++i) {
        // Static, so the pattern runs on across calls: a call with frames_every 4 may gain its
        // first frame on any of its first four ticks.
        static uint32_t step;
        ++step;
        // A frames_every of 0 means no frames at all; testing it first also avoids a division by
        // zero.
        if (frames_every && step % frames_every == 0) frames.fetch_add(1);
        // Steps through 64 addresses, more than a window of 20 samples holds, so a moving window
        // has no repeated function and is not a spin.
        if (moving) current_func = 0x80010000u + (step % 64) * 4;
        heartbeat_tick();
    }
}

// The captured second number is the dump's sequence number within its process, starting at 0.
const std::regex kDumpName("psx_freeze_dump_psx-runtime_[0-9]+_([0-9]+)\\.json");

class WatchdogTest : public ReportTest {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        // These globals outlive a test, so each test starts them from the same values.
        frames = 1;
        current_func = 0x80010000u;
        report_source.frame_count = frame_source;
    }
    std::vector<std::string> dumps() const {
        return report_test::files_with_prefix(dir_.path(), "psx_freeze_dump_");
    }
    // at() throws when the dump is absent, so a missing file ends the test instead of reading past
    // the vector.
    json dump(size_t i) const { return report_test::read_json(path(dumps().at(i))); }
};

}  // namespace

TEST_F(WatchdogTest, OneDumpPerEpisodeClassAndANewEpisodeAfterRecovery) {
    ticks(19, 0, false);
    EXPECT_TRUE(dumps().empty()) << "fewer than 20 samples never classify";
    // The first of these ticks is the twentieth sample and writes the dump; the other 39 belong to
    // the same episode and add nothing.
    ticks(40, 0, false);
    ASSERT_EQ(dumps().size(), 1u) << "a long freeze writes one dump";
    EXPECT_EQ(dump(0)["wedge_kind_name"], "hard_freeze");
    EXPECT_EQ(dump(0)["main_stack"], json::array()) << "no main thread was recorded";

    // At a frame a tick the window holds ten new frames by the tenth tick and stops being slow,
    // which leaves 35 ticks for the 20 clean ones.
    ticks(45, 1, true);  // recovered: the episode ends after 20 clean ticks
    EXPECT_EQ(freeze_episode_state().episode_active, 0);
    // A window of 20 samples spans 19 steps, so a frame every fourth tick gains 4 or 5 frames,
    // under the ten that count as healthy. The extra ticks let the fast frames leave the window
    // first.
    ticks(60, 4, true);  // slow frames: a new episode of the other class
    ASSERT_EQ(dumps().size(), 2u);
    std::smatch m;
    // Index 1 is taken as the later dump, which relies on the names coming back in order; the
    // sequence number below confirms it.
    const std::string second = dumps()[1];
    ASSERT_TRUE(std::regex_match(second, m, kDumpName)) << second;
    EXPECT_EQ(m[1], "1");
    EXPECT_EQ(report_test::read_json(path(second))["wedge_kind_name"], "slow_frames");

    ticks(60, 0, false);  // hard freeze again: its class has had its dump
    EXPECT_EQ(dumps().size(), 2u);
    const freeze_episode_counts counts = freeze_episode_state();
    EXPECT_EQ(counts.dumps_written, 2u);
    EXPECT_GE(counts.events_suppressed, 1u);

    const json hb = report_test::read_json(path("psx_freeze_heartbeat.json"));
    EXPECT_EQ(hb["automatic_freeze_dumps"], 2);
    EXPECT_EQ(hb["automatic_freeze_dump_limit"], 2);
    EXPECT_TRUE(hb["fatal"].is_null());
    // The ring keeps 64 samples at most, and the 224 ticks of this test have long filled it.
    EXPECT_EQ(hb["ring"].size(), 64u);
    EXPECT_EQ(hb["cpu"]["gpr"].size(), 32u);
}

TEST_F(WatchdogTest, APauseClearsTheRing) {
    // 15 samples here and 19 after the pause would make 34, enough to classify, so a ring that
    // survived the pause would show up as an early dump.
    ticks(15, 0, false);
    watchdog_set_paused(1);
    ticks(30, 0, false);
    // Ticks during the pause leave no samples either, not just the ones from before it.
    EXPECT_EQ(heartbeat_ring_count(), 0u);
    EXPECT_TRUE(dumps().empty());
    watchdog_set_paused(0);
    ticks(19, 0, false);
    EXPECT_TRUE(dumps().empty()) << "the samples before the pause do not count";
    ticks(1, 0, false);
    EXPECT_EQ(dumps().size(), 1u);
}

TEST_F(WatchdogTest, AFailedDumpCountsAndThreeFailuresEndTheClass) {
    // The folder does not exist, so each attempt to write a dump fails.
    report_set_data_dir((dir_.path() + "/missing").c_str());
    // No healthy tick lies between the rounds, so this is one unbroken freeze of 80 ticks. A
    // failed dump therefore does not use up the episode as a written one does: attempts go on
    // until the third failure, and later events are only counted as suppressed.
    for (int episode = 0; episode < 4; ++episode) ticks(20, 0, false);
    const freeze_episode_counts counts = freeze_episode_state();
    EXPECT_EQ(counts.dumps_written, 0u);
    EXPECT_EQ(counts.dumps_failed, 3u);
    EXPECT_GE(counts.events_suppressed, 1u);
}

TEST_F(WatchdogTest, FatalDumpAfterAnAutomaticOneAndNoneAutomaticAfterIt) {
    // The fatal text survives watchdog_reset, so it is set in a child process where it cannot
    // reach the tests that follow.
    const auto child = vt_test::run_in_child([&] {
        ticks(20, 0, false);
        freeze_dump_fatal("GPU: \"stuck\"");
        // The second call neither writes another dump nor replaces the first text; both are
        // checked below.
        freeze_dump_fatal("again");
        watchdog_reset();  // episodes start over; the fatal text stays
        // After a reset, 40 frozen ticks would normally be enough for a new automatic dump, so the
        // total of two shows that the fatal text holds it back.
        ticks(40, 0, false);
    });
    ASSERT_EQ(child.exit_code, 0) << child.err;
    ASSERT_EQ(dumps().size(), 2u);
    std::vector<std::string> kinds;
    for (size_t i = 0; i < 2; ++i) kinds.push_back(dump(i)["wedge_kind_name"]);
    // Sorted so that the check does not depend on which of the two file names comes first.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::string>{"fatal", "hard_freeze"}));
    const json hb = report_test::read_json(path("psx_freeze_heartbeat.json"));
    // The quotes in the text must come back unchanged through the parser, which needs them escaped
    // in the file.
    EXPECT_EQ(hb["fatal"], "GPU: \"stuck\"");
}

// The frames of one stack sample: innermost first, each with its address.
void expect_stack(const json& stack) {
    // A failed ASSERT leaves only this helper; the calling test carries on with its next check.
    ASSERT_TRUE(stack.is_array());
    ASSERT_FALSE(stack.empty()) << "the main thread's stack was sampled";
    bool any_module = false;
    for (size_t i = 0; i < stack.size(); ++i) {
        EXPECT_EQ(stack[i]["depth"], i);
        // "0x" and 16 hex digits make 18 characters, so addresses are padded to full 64-bit width.
        EXPECT_EQ(stack[i]["addr"].get<std::string>().size(), 18u);
        any_module = any_module || stack[i].contains("module");
    }
    // One frame with a module is enough, as some addresses may belong to none.
    EXPECT_TRUE(any_module);
}

// The thread samples this process's main thread, which makes no frame progress (or
// very little) until the watchdog has ticked well past its window.
TEST_F(WatchdogTest, TheThreadSamplesTheBlockedMainThread) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture. The slow case derives its
        // frames from the tick count, which keeps the rate at one frame in four ticks however fast
        // the thread runs.
        uint64_t (*frames)(void);
        const char* kind;
        // 0 means that a single stack is expected in main_stack instead. The two members exclude
        // each other: the one that is not used stays an empty array.
        size_t samples;  // entries of main_stack_samples
    } cases[] = {
        {"hard_freeze", [] { return uint64_t(5); }, "hard_freeze", 0},
        {"slow_frames", [] { return watchdog_ticks() / 4; }, "slow_frames", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vt_test::TempDir dir;
        // The watchdog's thread, its settings and its counters live and die with the child, so the
        // cases do not affect each other.
        const auto child = vt_test::run_in_child([&] {
            report_set_data_dir(dir.path().c_str());
            report_source.frame_count = c.frames;
            watchdog_config config = watchdog_default_config();
            // Set before the start, so that the thread runs at 1 ms from its first tick and 90
            // ticks pass quickly.
            config.period_ns = 1000000;
            watchdog_configure(&config);
            start_freeze_watchdog("");
            // The main thread serves the watchdog's samples as a running guest does.
            while (watchdog_ticks() < 90) {
                watchdog_serve();
                platform_sleep_ns(1000000);
            }
        });
        ASSERT_EQ(child.exit_code, 0) << child.err;
        const auto names = report_test::files_with_prefix(dir.path(), "psx_freeze_dump_");
        ASSERT_EQ(names.size(), 1u);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(names[0], m, kDumpName)) << names[0];
        EXPECT_EQ(m[1], "0");
        const json d = report_test::read_json(dir.path() + "/" + names[0]);
        EXPECT_EQ(d["wedge_kind_name"], c.kind);
        EXPECT_EQ(d["backend"], "psx-runtime");
        // The dump holds the 20 samples that classification needs, although the run goes on to 90
        // ticks.
        EXPECT_EQ(d["heartbeat_ring"].size(), 20u);
        if (c.samples == 0) {
            expect_stack(d["main_stack"]);
            EXPECT_EQ(d["main_stack_samples"], json::array());
        } else {
            EXPECT_EQ(d["main_stack"], json::array());
            ASSERT_EQ(d["main_stack_samples"].size(), c.samples);
            for (const json& sample : d["main_stack_samples"]) expect_stack(sample);
        }
        // No source feeds these rings here; their members must still be present, as empty arrays.
        for (const char* ring : {"wtrace_all", "wtrace", "frame_history", "sio_pc_trace",
                                 "thread_trace", "restore_trace", "fn_entry", "dirty_block"})
            EXPECT_EQ(d[ring], json::array()) << ring;
        EXPECT_EQ(d["caps"]["frames"], 3600);
        const json hb = report_test::read_json(dir.path() + "/psx_freeze_heartbeat.json");
        EXPECT_EQ(hb["automatic_freeze_dumps"], 1);
    }
}

TEST_F(WatchdogTest, HeartbeatAndDumpListTheirMembersInOrderWithTheSourcesValues) {
    report_source.serial_counters = [](watchdog_counters* c) {
        c->sio_stat = 0x1234;
        c->mc_max_state = 5;
    };
    report_source.delivery_counters = [](watchdog_counters* c) {
        c->exception_reentry_blocks = 99;
        // 0x0310 has bits 8 and 9 set, which read as clock source 3, and bit 4 set, which reads as
        // 1 for the IRQ on target.
        c->t1_mode = 0x0310;  // clock source 3, IRQ on target
    };
    report_source.presenter_counters = [](watchdog_counters* c) { c->present_slow_count = 4; };
    // Exactly one full window: the newest sample is at index 19 and the only dump has just been
    // written.
    ticks(20, 0, false);
    const json hb = report_test::read_json(path("psx_freeze_heartbeat.json"));
    // The order is compared too, so a new heartbeat member has to be entered here at the place
    // where it is written.
    const std::vector<std::string> heartbeat_members = {
        "backend", "wall_clock_epoch", "frame_count", "psx_cycle_count", "current_func",
        "last_store_pc", "total_checks", "dispatch_count", "in_exception",
        "post_exception_cooldown", "exception_entries", "exception_reentry_blocks",
        "sio_irq_pending", "sio_irq_countdown", "sio_stat", "sio_ctrl", "sio_card_active",
        "i_stat", "i_mask", "mc_max_state", "tx_writes", "dirty_ram_blocks", "dirty_ram_insns",
        "dirty_pump_max_gap_insns", "dirty_pump_count", "t1_count", "t1_target", "t1_mode",
        "t1_clock_src", "t1_irq_on_target", "t1_irq_fired", "bail_top_site_ra",
        "bail_top_wild_pc", "bail_top_site_sp", "bail_top_guest_sp", "bail_top_count",
        "bail_unique_keys", "bail_first_site_ra", "bail_first_wild_pc", "bail_first_frame",
        "bail_first_in_exc", "ra_tw_latched", "ra_tw_site", "ra_tw_pc", "ra_tw_prev_ra",
        "ra_tw_frame", "ra_tw_in_exc", "ra_tw_sp", "vblank_raise_count", "vblank_deliver_count",
        "vblank_ack_count", "irq_deliver_count", "tcp_send_stall_ms", "tcp_clients_dropped",
        "bail_first", "bail_resolved", "bail_flattened", "bail_anomaly",
        "automatic_freeze_dumps", "failed_freeze_dumps", "suppressed_freeze_events",
        "automatic_freeze_dump_limit", "fatal", "ring", "cpu", "scratchpad", "ram_peeks"};
    EXPECT_EQ(report_test::keys_of(hb), heartbeat_members);
    EXPECT_EQ(hb["sio_stat"], "0x1234");
    EXPECT_EQ(hb["t1_clock_src"], 3);
    EXPECT_EQ(hb["t1_irq_on_target"], 1);
    // Each sample carries 99, so the window gains no re-entries and the value cannot turn this
    // into a storm.
    EXPECT_EQ(hb["ring"][19]["exc_re"], 99);
    EXPECT_EQ(hb["ring"][19]["mc_max"], 5);
    EXPECT_EQ(report_test::keys_of(hb["ram_peeks"]),
              (std::vector<std::string>{"ra", "s0", "jal_target", "overlay_80165000"}));

    ASSERT_EQ(dumps().size(), 1u);
    const json d = dump(0);
    const std::vector<std::string> dump_members = {
        "backend", "wall_clock_epoch", "frame_count", "psx_cycle_count", "current_func",
        "last_store_pc", "total_checks", "dispatch_count", "in_exception", "exception_entries",
        "exception_reentry_blocks", "sio_stat", "sio_ctrl", "sio_card_active", "i_stat",
        "i_mask", "mc_max_state", "tx_writes", "dirty_ram_blocks", "dirty_ram_insns",
        "dirty_pump_max_gap_insns", "dirty_pump_count", "tcp_send_stall_ms",
        "tcp_clients_dropped", "bail_first", "bail_resolved", "bail_flattened", "bail_anomaly",
        "present_slow_count", "present_vsync_disabled", "wedge_kind", "wedge_kind_name", "caps",
        "heartbeat_ring", "wtrace_all", "wtrace", "frame_history", "sio_pc_trace",
        "thread_trace", "restore_trace", "fn_entry", "dirty_block", "main_stack",
        "main_stack_samples", "cpu", "scratchpad", "ram_peeks"};
    EXPECT_EQ(report_test::keys_of(d), dump_members);
    EXPECT_EQ(d["present_slow_count"], 4);
    EXPECT_EQ(d["caps"], (json{{"wtrace_all", 262144}, {"wtrace", 65536}, {"frames", 3600},
                               {"sio_pc", 65536}, {"thread", 65536}, {"restore", 65536},
                               {"fn_entry", 65536}, {"dirty_block", 262144}}));
}

// Exits at any moment of a tick leave the heartbeat but never its temporary, and a start
// removes the temporaries a killed earlier run left (not those of a running process).
TEST_F(WatchdogTest, ExitsLeaveNoHeartbeatTemporaryAndAStartClearsStaleOnes) {
    vt_test::TempDir dir;
    const std::string stale = std::string(HEARTBEAT_FILE) + ".tmp.999999999.0";  // above any pid
    const std::string live = std::string(HEARTBEAT_FILE) + ".tmp.1.0";          // init runs
    dir.write(stale, "left by a kill");
    dir.write(live, "in use");
    // Run n waits for n + 1 ticks, and the wait polls at half the tick period, so the twelve exits
    // fall at different moments of the thread's work.
    for (int run = 0; run < 12; ++run) {
        const auto child = vt_test::run_in_child([&] {
            report_set_data_dir(dir.path().c_str());
            watchdog_config config = watchdog_default_config();
            config.period_ns = 100000;
            watchdog_configure(&config);
            start_freeze_watchdog("");
            while (watchdog_ticks() < uint64_t(1 + run)) platform_sleep_ns(50000);
            // Unlike _exit, this runs the exit handlers, while the watchdog's thread may be in the
            // middle of a tick.
            std::exit(0);
        });
        ASSERT_EQ(child.exit_code, 0) << child.err;
    }
    const auto names = report_test::files_with_prefix(dir.path(), HEARTBEAT_FILE);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{HEARTBEAT_FILE, live}));
}

TEST_F(WatchdogTest, TheMainThreadCannotSampleItself) {
    const auto child = vt_test::run_in_child([&] {
        watchdog_config config = watchdog_default_config();
        // With one tick there are never 20 samples, so the single file found below must come from
        // the direct call.
        config.period_ns = 3600ull * 1000000000ull;  // one tick at the start, then none
        watchdog_configure(&config);
        start_freeze_watchdog("bench-01");
        watchdog_counters counters;
        watchdog_gather(&counters);
        // Exit code 3 carries the failure to the parent, whose check of the exit code then reports
        // it.
        if (!write_freeze_dump(FREEZE_HARD, &counters)) _exit(3);
    });
    ASSERT_EQ(child.exit_code, 0) << child.err;
    const auto names = report_test::files_with_prefix(dir_.path(), "psx_freeze_dump_bench-01_");
    ASSERT_EQ(names.size(), 1u);
    const json d = report_test::read_json(path(names[0]));
    EXPECT_EQ(d["backend"], "bench-01");
    EXPECT_EQ(d["main_stack"], json::array());
}
