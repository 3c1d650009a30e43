// Native execution through the interpreter: a shard loads when interpreted code calls a
// function the cache has, runs in its place and leaves the machine as the interpreter
// would; a store into a running function, or changed code, keeps it from running.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/dispatch/run_loop.h"
#include "core/time/sched.h"
#include "core/time/slice.h"
#include "core/time/xprobe.h"
#include "host/frame/perf_report.h"
#include "overlay_machine.h"
#include "overlays/overlay_services.h"

namespace {

using namespace overlay_test;

class NativeShards : public OverlayMachine {
protected:
    NativeShards() : OverlayMachine(code_ab()) {}
    uint32_t word(uint32_t addr) const {
        uint32_t w;
        std::memcpy(&w, mem_ram() + (addr & 0x1FFFFFu), 4);
        return w;
    }
    // The good shard in the cache and the loader started with a switch on.
    void start_good_with(const char* name) {
        cache_.put("gcc", "good", "80100000_00000001.so", records_ab());
        setenv(name, "1", 1);
        start();
        unsetenv(name);
    }
    // A request for pc as the interpreter makes it, with the return address set.
    int request(uint32_t pc) {
        cpu_.r[31] = 0x80100010u;
        cpu_.pc = 0;
        return overlay_try_native_from_interp(&cpu_, pc);
    }
};

TEST_F(NativeShards, AShardLoadsWhenTheInterpreterCallsItAndEndsAsInterpreted) {
    run_main();
    const cpu_state interpreted = cpu_;
    ASSERT_EQ(interpreted.r[2], 12u);
    ASSERT_EQ(word(kTag), 0u);
    const struct {
        const char* what;
        bool gcc, tcc, ahead;  // which shards lie in the cache; loaded before the run
        uint32_t tag;
        const char* gcc_variant;
    } cases[] = {
        {"a gcc shard", true, false, false, 0x6CC, "good"},
        {"a tcc shard", false, true, false, 0x7CC, "good"},
        {"both: the gcc one is loaded", true, true, false, 0x6CC, "good"},
        {"both loaded: the gcc one runs", true, true, true, 0x6CC, "good"},
        // A normal return may leave pc 0: the caller goes on after its call all the same.
        {"a shard returning with pc 0", true, false, false, 0x6CC, "pc0"},
    };
    for (const auto& c : cases) {
        fresh();
        std::filesystem::remove_all(cache_.root());
        std::vector<std::string> paths;
        if (c.gcc) paths.push_back(cache_.put("gcc", c.gcc_variant, "80100000_00000001.so", records_ab()));
        if (c.tcc) paths.push_back(cache_.put("tcc", "tcc", "80100000_00000001.so", records_ab()));
        start();
        for (const std::string& p : paths) {
            if (c.ahead) {
                ASSERT_EQ(shard_load(p.c_str(), nullptr), 2) << overlay_last_message();
            }
        }
        run_main();
        EXPECT_EQ(word(kTag), c.tag) << c.what;
        EXPECT_EQ(counts().native_dispatches, 1u) << c.what;
        std::vector<char> ring(4096);
        overlay_native_ring_json(ring.data(), ring.size());
        const nlohmann::json calls = nlohmann::json::parse(ring.data());
        char crc[16];
        std::snprintf(crc, sizeof crc, "0x%08X", crc_of(kCodeA));
        EXPECT_EQ(calls["recent"], nlohmann::json::parse(std::string(R"([{"addr":"0x80101000","crc":")") + crc +
                                                         R"(","frame":0,"seq":1,"returned":1}])"))
            << c.what;
        if (!c.ahead) {
            EXPECT_EQ(overlay_last_message(), "loaded " + paths[0] + " -> 2 candidates (0 no-manifest)") << c.what;
        }
        for (int r = 1; r < 32; ++r) EXPECT_EQ(cpu_.r[r], interpreted.r[r]) << c.what << " r" << r;
        EXPECT_EQ(cpu_.hi, interpreted.hi) << c.what;
        EXPECT_EQ(cpu_.lo, interpreted.lo) << c.what;
    }
}

TEST_F(NativeShards, AStoreIntoTheRunningFunctionBlacklistsIt) {
    cache_.put("gcc", "good", "80100000_00000001.so", records_ab());
    start();
    cpu_.r[6] = kFuncB + 8;  // its own delay slot, rewritten with the same word
    cpu_.r[8] = 0;
    ASSERT_EQ(request(kFuncB), 1) << overlay_last_message();
    EXPECT_EQ(std::string(overlay_last_message()), "blacklist self-mod entry 0x80101010 (write 0x00101018)");
    EXPECT_EQ(counts().selfmod_blacklists, 1u);
    EXPECT_EQ(request(kFuncB), 0) << "never again";
    EXPECT_EQ(request(kFuncA), 1) << "the other function of the shard still runs";
}

TEST_F(NativeShards, AStoreIntoAFunctionThatIsNotRunningBlacklistsNothing) {
    cache_.put("gcc", "good", "80100000_00000001.so", records_ab());
    start();
    ASSERT_EQ(request(kFuncA), 1);
    cpu_.r[6] = kFuncA + 8;  // A's delay slot, from B
    cpu_.r[8] = 0;
    ASSERT_EQ(request(kFuncB), 1);
    EXPECT_EQ(counts().selfmod_blacklists, 0u) << overlay_last_message();
    EXPECT_EQ(request(kFuncA), 1) << "A is checked again and still matches";
}

TEST_F(NativeShards, RewrittenCodeIsCheckedOnceAndRunsWhileItMatches) {
    cache_.put("gcc", "good", "80100000_00000001.so", records_ab());
    start();
    ASSERT_EQ(request(kFuncA), 1);
    const overlay_loader_counts loaded = counts();
    ASSERT_EQ(request(kFuncA), 1);
    EXPECT_EQ(counts().crc_recomputes, loaded.crc_recomputes) << "an untouched candidate needs no CRC";

    mem_host_write32(kFuncA, kCodeA[0]);  // the same bytes again
    ASSERT_EQ(request(kFuncA), 1);
    EXPECT_EQ(counts().crc_recomputes, loaded.crc_recomputes + 1);
    ASSERT_EQ(request(kFuncA), 1);
    EXPECT_EQ(counts().crc_recomputes, loaded.crc_recomputes + 1);

    mem_host_write32(kFuncA, 0x00851023u);  // subu: not the compiled code
    EXPECT_EQ(request(kFuncA), 0);
    EXPECT_EQ(counts().valid, 1);
    mem_host_write32(kFuncA, kCodeA[0]);
    EXPECT_EQ(request(kFuncA), 1);
    EXPECT_EQ(counts().revalidations, 1u);
    EXPECT_EQ(counts().valid, 2);
}

TEST_F(NativeShards, AnInteriorEntryWithoutALabelDeclines) {
    cache_.put("gcc", "good", "80100000_00000001.so", records_ab());
    start();
    ASSERT_EQ(request(kFuncA), 1);
    const uint64_t ran = counts().native_dispatches;
    EXPECT_EQ(request(kFuncA + 4), 0);
    EXPECT_EQ(counts().native_dispatches, ran) << "the declined call is taken back";
    EXPECT_EQ(counts().decline_calls, 1u);
}

TEST_F(NativeShards, SwitchesKeepCodeInTheInterpreter) {
    cache_.put("gcc", "good", "80100000_00000001.so", records_ab());
    start();
    overlay_probe_set(kFuncA);
    overlay_set_native_exec(0);
    EXPECT_EQ(request(kFuncA), 0) << "the interpreter does not even ask";
    EXPECT_EQ(overlay_try_native_block(&cpu_, kFuncA), 0) << "the block loop asks";
    const overlay_probe_record off = overlay_probe_result();
    EXPECT_EQ(off.count, 1u);
    EXPECT_EQ(off.chosen_addr, kFuncA);
    EXPECT_EQ(off.outcome, 4) << "native execution off";
    EXPECT_EQ(off.cands_in_range, 1);
    overlay_set_native_exec(1);
    EXPECT_EQ(overlay_native_block_add(kFuncA), 1);
    EXPECT_EQ(request(kFuncA), 0);
    EXPECT_EQ(counts().block_hits, 1u);
    overlay_native_block_clear();
    EXPECT_EQ(request(kFuncA), 1);
    EXPECT_EQ(overlay_probe_result().outcome, 2) << "ran";
    EXPECT_EQ(overlay_probe_result().crc_matched, 1);
    overlay_set_load_frozen(1);
    EXPECT_EQ(overlay_load_on_demand(0x80000000u, kFuncB), 0) << "frozen";
}

}  // namespace

namespace {

using namespace overlay_test;

nlohmann::json text_of(int (*write)(uint32_t, char*, size_t), uint32_t pc) {
    std::vector<char> text(64 * 1024);
    write(pc, text.data(), text.size());
    return nlohmann::json::parse(text.data());
}

TEST_F(NativeShards, TheIndexAndTheCandidatesAsTheDebugCommandsShowThem) {
    cache_.put("gcc", "good", "80100000_00000001.so", records_ab());
    start();
    const nlohmann::json lazy = text_of(overlay_lazy_candidates_at, kFuncA);
    EXPECT_EQ(lazy["recovered_region"], "0x00100000");
    ASSERT_EQ(lazy["entries"].size(), 2u) << "the row of pc, then the other of its page: " << lazy.dump();
    EXPECT_EQ(lazy["entries"][1]["entry"], "0x80101010");
    EXPECT_EQ(lazy["entries"][1]["contains"], 0);
    EXPECT_EQ(lazy["entries"][0]["entry"], "0x80101000");
    EXPECT_EQ(lazy["entries"][0]["file"], "80100000_00000001.so");
    EXPECT_EQ(lazy["entries"][0]["funcs"], 2);
    EXPECT_EQ(lazy["entries"][0]["loaded"], 0);
    EXPECT_EQ(lazy["entries"][0]["match"], 1);
    EXPECT_EQ(lazy["entries"][0]["contains"], 1);
    ASSERT_EQ(request(kFuncA), 1);
    EXPECT_EQ(text_of(overlay_lazy_candidates_at, kFuncA)["entries"][0]["loaded"], 1);
    const nlohmann::json at = text_of(overlay_candidates_at, kFuncA + 4);
    ASSERT_EQ(at.size(), 1u) << at.dump();
    EXPECT_EQ(at[0]["addr"], "0x80101000");
    EXPECT_EQ(at[0]["seg"], "0x80000000");
    EXPECT_EQ(at[0]["state"], 0);
    EXPECT_EQ(at[0]["match"], 1);
    EXPECT_EQ(at[0]["device_touch"], 0);
}

}  // namespace

namespace {

using namespace overlay_test;

TEST_F(NativeShards, TheHistogramNamesTheHottestFunction) {
    start_good_with("PSX_RUNTIME_PERF_DIAG");
    cpu_.r[6] = 0x80180000u;  // B stores there
    for (uint32_t pc : {kFuncA, kFuncB, kFuncA, kFuncA}) ASSERT_EQ(request(pc), 1);
    uint64_t count = 0;
    EXPECT_EQ(overlay_hottest_pc(&count), kFuncA & 0x1FFFFFFFu);
    EXPECT_EQ(count, 3u);
    overlay_hottest_pc(&count);
    EXPECT_EQ(count, 0u) << "the counts start again";
}

TEST_F(NativeShards, TheFingerprintLogHoldsEachRequestWithItsRegisters) {
    start_good_with("PSX_OVERLAY_FP_LOG");
    run_main();
    vt_test::TempDir dir;
    const std::string path = dir.path() + "/fp.json";
    const int n = overlay_fp_log_write(path.c_str());
    const nlohmann::json log = nlohmann::json::parse(read_file(path));
    ASSERT_EQ(int(log.size()), n);
    ASSERT_GE(n, 1);
    nlohmann::json call;
    for (const auto& f : log)
        if (f["addr"] == "0x80101000") call = f;  // main's call of A, among the block entries
    ASSERT_TRUE(call.is_object()) << log.dump();
    EXPECT_EQ(call["native"], 1);
    EXPECT_EQ(call["in_regs"][4], "0x00000005");
    EXPECT_EQ(call["out_regs"][2], "0x0000000C");
    EXPECT_NE(call["in"], call["out"]);
    EXPECT_EQ(overlay_fp_log_write((dir.path() + "/no/such.json").c_str()), -1);
}

}  // namespace

namespace {

using namespace overlay_test;

// What the slice saw of the native-unit marker and the stepping mode when an interrupt
// check point delivered.
int32_t marker_seen = -1, stepped_seen = -1;

class UnitMarker : public NativeShards {
protected:
    void SetUp() override {
        NativeShards::SetUp();
        // The slice's save service stands for its work: it notes the marker, then takes the
        // interrupt away so that nothing is delivered into guest RAM the test has no handler in.
        slice_hooks extra{};
        extra.save_pending = [] { return int32_t(1); };
        extra.savestate_service = [](cpu_state*, uint32_t) {
            marker_seen = sched_native_unit_marker;
            stepped_seen = sched_state.stepped;
            irq_restore_registers(0, irq_mask());
        };
        run_loop_install_slice_hooks(&extra);
        marker_seen = -1;
    }
    void pend() {
        irq_restore_registers(1, 1);
        cpu_.cop0[COP0_SR] = 0x401;
    }
};

// A check point at the unit's return or inside the running unit holds idle skips off for
// its slice; one elsewhere does not.
TEST_F(UnitMarker, CheckPointsAtAReturnOrInsideTheUnitRaiseIt) {
    cache_.put("gcc", "good", "80100000_00000001.so", records_ab());
    start();
    struct Case {
        const char* what;
        uint32_t target;
        int32_t seen;
    } const cases[] = {{"at the return address", 0x80100010u, 1}, {"elsewhere, no unit running", 0x80180000u, 0}};
    for (const Case& c : cases) {
        pend();
        cpu_.r[31] = 0x80100010u;
        overlay_irq_check_at(&cpu_, c.target);
        EXPECT_EQ(marker_seen, c.seen) << c.what;
        EXPECT_EQ(sched_native_unit_marker, 0) << c.what << ": lowered after";
    }
    pend();
    marker_seen = -1;
    ASSERT_EQ(request(kFuncA), 1);
    EXPECT_EQ(marker_seen, 1) << "the shard's own check point at its return";
    EXPECT_EQ(sched_native_unit_marker, 0);
}

// Conservative event granularity steps every cycle while native code runs, and only then.
TEST_F(UnitMarker, ConservativeGranularityStepsNativeCode) {
    cache_.put("gcc", "good", "80100000_00000001.so", records_ab());
    start();
    for (const int32_t granularity : {0, 1}) {
        sched_native_event_granularity = granularity;
        pend();
        stepped_seen = -1;
        ASSERT_EQ(request(kFuncA), 1);
        EXPECT_EQ(stepped_seen, granularity) << "inside the shard's check point";
        EXPECT_EQ(sched_state.stepped, 0) << "after the call";
    }
    sched_native_event_granularity = 0;
}

// Requests for pcs of 0xA0000000 and above count their hits and misses, and the loader
// status shows them; others count in neither.
TEST_F(NativeShards, RequestsInKseg1CountTheirHitsAndMisses) {
    char records[96];
    std::snprintf(records, sizeof records, "S a0000000\nF A0101000 %08X\nR 80101000 c\n", crc_of(kCodeA));
    cache_.put("gcc", "kseg1", "80100000_00000001.so", records, true, "/seg-kseg1");
    start();
    struct Case {
        uint32_t pc;
        int ran;
        uint64_t hits, misses;
    } const cases[] = {{0xA0101000u, 1, 1, 0}, {0xA0180000u, 0, 1, 1}, {kFuncA, 0, 1, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(request(c.pc), c.ran) << std::hex << c.pc;
        EXPECT_EQ(counts().hits_high, c.hits) << std::hex << c.pc;
        EXPECT_EQ(counts().misses_high, c.misses) << std::hex << c.pc;
    }
}

}  // namespace

namespace {

using namespace overlay_test;

// A loop that calls A 300 times, run interpreted before the loader starts and again after:
// the runs the interpreter linked the first time still ask the loader at each call, and
// every call of the second round runs natively.
//   0x80100100: addiu sp,sp,-8; sw ra,0(sp); addiu s0,zero,300
//   loop: jal A; nop; addiu s0,s0,-1; bne s0,zero,loop; nop
//   lw ra,0(sp); addiu sp,sp,8; jr ra; nop
TEST_F(NativeShards, EveryCallOfAHotLoopRunsNatively) {
    put_code(0x80100100u, {0x27BDFFF8u, 0xAFBF0000u, 0x2410012Cu, 0x0C040400u, 0u, 0x2610FFFFu, 0x1600FFFCu, 0u,
                           0x8FBF0000u, 0x27BD0008u, 0x03E00008u, 0u});
    cache_.put("gcc", "good", "80100000_00000001.so", records_ab());
    const auto loop = [this] {
        cpu_.r[4] = 5;
        cpu_.r[5] = 7;
        cpu_.r[29] = 0x801FF000u;
        cpu_.r[31] = 0;
        ASSERT_EQ(vt_test::interpret_blocks(cpu_, 0x80100100u, 100000), 0u);
        EXPECT_EQ(cpu_.r[16], 0u);
        EXPECT_EQ(cpu_.r[2], 12u);
    };
    loop();
    start();
    loop();
    EXPECT_EQ(counts().native_dispatches, 300u);
}

}  // namespace

// The host's cadence report while the diagnostics are on: the native calls, the loads
// and the most called function since the report before come from the loader.
TEST_F(NativeShards, TheCadenceReportCountsTheLoadersWork) {
    cache_.put("gcc", "good", "80100000_00000001.so", records_ab());
    setenv("PSX_RUNTIME_PERF_DIAG", "1", 1);
    setenv("PSX_RUNTIME_PERF_DIAG_MS", "250", 1);
    perf_diag_reset();
    testing::internal::CaptureStdout();
    perf_diag_init();
    perf_cadence_report();  // the baseline
    start();
    cpu_.r[6] = 0x80180000u;  // B stores there
    for (uint32_t pc : {kFuncA, kFuncB, kFuncA}) ASSERT_EQ(request(pc), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(260));  // one report interval
    perf_cadence_report();
    const std::string out = testing::internal::GetCapturedStdout();
    unsetenv("PSX_RUNTIME_PERF_DIAG");
    unsetenv("PSX_RUNTIME_PERF_DIAG_MS");
    perf_diag_reset();
    const size_t at = out.find("; overlay native=+");
    ASSERT_NE(at, std::string::npos) << out;
    unsigned native = 0, interp = 0, hot = 0, calls = 0, shadow = 0, div = 0, first = 0, loads = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + at,
                          "; overlay native=+%u interp=+%u hot_native_owner=0x%08X/activations>=+%u shadow=+%u div=+%u "
                          "first_div=0x%08X loads=+%u",
                          &native, &interp, &hot, &calls, &shadow, &div, &first, &loads),
              8)
        << out;
    EXPECT_EQ(native, 3u);
    EXPECT_EQ(hot, kFuncA & 0x1FFFFFFFu);
    EXPECT_EQ(calls, 2u);
    EXPECT_EQ(loads, 1u) << "the shard was loaded on the first request";
    EXPECT_EQ(shadow + div + first, 0u);
}

namespace {

using namespace overlay_test;

// An entry a shard covers but the switches keep in the interpreter is logged with what
// interpreting it left; one that runs natively is logged once, as native.
TEST_F(NativeShards, TheFirstPassLogHoldsInterpretedEntriesWithTheirResult) {
    start_good_with("PSX_OVERLAY_FP_LOG");
    const struct {
        bool native_exec;
        int native;
    } cases[] = {{false, 0}, {true, 1}};
    for (const auto& c : cases) {
        overlay_set_native_exec(c.native_exec);
        cpu_.r[4] = 5;
        cpu_.r[5] = 7;
        cpu_.r[2] = 0;
        cpu_.r[31] = 0x80100010u;
        ASSERT_EQ(interpret_at(&cpu_, kFuncA, 0x80100010u), 1);
        EXPECT_EQ(cpu_.r[2], 12u);
    }
    vt_test::TempDir dir;
    const std::string path = dir.path() + "/fp.json";
    ASSERT_EQ(overlay_fp_log_write(path.c_str()), 2);
    const nlohmann::json log = nlohmann::json::parse(read_file(path));
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(log[i]["addr"], "0x80101000") << log.dump();
        EXPECT_EQ(log[i]["native"], cases[i].native) << log.dump();
        EXPECT_EQ(log[i]["in_regs"][2], "0x00000000") << log.dump();
        EXPECT_EQ(log[i]["out_regs"][2], "0x0000000C") << log.dump();
    }
}

}  // namespace

namespace {

using namespace overlay_test;

// Guest code a shard calls through slot 0 is watched by the execution probes: one event
// as the call starts, with a0, and one as it returns, with v0.
TEST_F(NativeShards, AGuestCallFromAShardIsProbedOnBothSides) {
    xprobe_reset();
    xprobe_set_watch("0x80101000");
    cpu_.r[4] = 5;
    cpu_.r[5] = 7;
    cpu_.r[31] = 0x80100010u;  // the shard's call sets its return address
    auto call_guest = reinterpret_cast<void (*)(cpu_state*, uint32_t, uint32_t)>(overlay_service_table()[0]);
    call_guest(&cpu_, kFuncA, 0x80100010u);
    EXPECT_EQ(cpu_.r[2], 12u);
    std::vector<char> text(1 << 20);
    xprobe_json(text.data(), text.size());
    const nlohmann::json j = nlohmann::json::parse(text.data());
    xprobe_reset();
    ASSERT_EQ(j["watched"].size(), 2u) << j.dump();
    EXPECT_EQ(j["watched"][0]["site"], 20);
    EXPECT_EQ(j["watched"][0]["src"], "0x80100010");
    EXPECT_EQ(j["watched"][0]["ds"], "0x00000005");
    EXPECT_EQ(j["watched"][1]["site"], 21);
    EXPECT_EQ(j["watched"][1]["ds"], "0x0000000C");
}

}  // namespace
