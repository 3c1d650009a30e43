// The call trace, its freeze latch, the execution event ring and the freeze check,
// asked as a client would, with dispatches made through the core's entry hook.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "core/bus/mem.h"
#include "core/bus/mem_guards.h"
#include "core/cpu/cpu_state.h"
#include "core/dispatch/backend.h"
#include "core/dispatch/parity_trace.h"
#include "core/dispatch/site_tables.h"
#include "core/interp/callret_watch.h"
#include "core/report/host_spans.h"
#include "core/report/report_paths.h"
#include "core/time/event_ring.h"
#include "debug/server/debug_server.h"
#include "debug_fixture.h"
#include "temp_dir.h"

using debug_test::reply_of;
using nlohmann::json;

extern "C" {
// The tests feed the core's hooks and recorders directly, then read the resulting rings, latches
// and profiles back as JSON replies. Most recorders hold a fixed number of records, so many tests
// write more than fit and work out which record must be the oldest left. The recorders are shared
// by the whole process, so a test either resets them around its work or measures from the total it
// finds. Requests with zero or oversized counts check the clamping.
void gcp_init(void);
void gcp_reset(void);
void gcp_sampler(uint64_t cycle, uint32_t passed, uint32_t period);
}

namespace {

// Resetting the site tables on both sides keeps armed targets, trace records and the freeze latch
// from leaking between tests.
class CallTrace : public ::testing::Test {
protected:
    void SetUp() override { site_tables_reset(); }
    void TearDown() override { site_tables_reset(); }
    cpu_state cpu{};
    // The hook sees the registers as they stand at the call, so a0 (r4 in the MIPS convention) is
    // set first; other registers a test needs must be set before call().
    void call(uint32_t target, uint32_t a0 = 0) {
        cpu.r[4] = a0;
        function_entry_hook(&cpu, target);
    }
};

TEST_F(CallTrace, TargetSetKeepsFullAddressesUpTo32) {
    EXPECT_EQ(reply_of("fntrace_arm", "\"target\":\"0x80011208\"")["armed"], 1);
    EXPECT_EQ(reply_of("fntrace_arm", "\"target\":\"0x80011208\"")["armed"], 1) << "no duplicates";
    // The decimal digits are read back as hex: i = 10 gives "0x80020010". The 31 values are
    // distinct, and with the first target they fill the set to exactly 32.
    for (uint32_t i = 1; i < 32; ++i) reply_of("fntrace_arm", "\"target\":\"0x" + std::to_string(80020000 + i) + "\"");
    const json full = reply_of("fntrace_arm", "\"target\":\"0x80030000\"");
    EXPECT_EQ(full["armed"], 32) << "the 33rd target is not added";
    EXPECT_EQ(reply_of("fntrace_armed")["targets"][0], "0x80011208");
    EXPECT_EQ(reply_of("fntrace_arm")["error"], "missing target");

    // Exact comparison: the same physical address through another segment is not a target.
    call(0x80011208, 1);
    call(0x00011208, 2);
    call(0xA0011208, 3);
    const json d = reply_of("fntrace_dump");
    // Of the three calls only the one with a0 = 1 matches in all 32 bits.
    ASSERT_EQ(d["emitted"], 1);
    EXPECT_EQ(d["entries"][0]["a0"], "0x00000001");

    // Target 0 empties the set; the reply then has just two fields.
    const json cleared = reply_of("fntrace_arm", "\"target\":0");
    EXPECT_EQ(cleared.size(), 2u) << cleared.dump();
    // 0xFFFFFFFF switches on tracing of all calls and is not stored as a target, hence the count
    // of 0 below.
    reply_of("fntrace_arm", "\"target\":\"0xFFFFFFFF\"");
    EXPECT_EQ(reply_of("fntrace_armed")["count"], 0) << "all calls, no listed target";
    call(0x80050000);
    // Clearing the targets kept the earlier record, so the total is that one plus this call.
    EXPECT_EQ(reply_of("fntrace_dump")["total"], 2);
}

TEST_F(CallTrace, NullCallIsRecordedThenTheLatchStopsRecording) {
    reply_of("fntrace_arm", "\"target\":\"0xFFFFFFFF\"");
    call(0x80040000);
    // This call is itself recorded before the latch closes, so the total below is 2: the first
    // call and this one. The call after it is dropped.
    call(0x00000010);  // a call through a near-null pointer
    call(0x80040004);
    EXPECT_EQ(reply_of("insn_freeze_status")["frozen"], 1);
    json d = reply_of("fntrace_dump");
    EXPECT_EQ(d["total"], 2);
    EXPECT_EQ(d["entries"][0]["target"], "0x00000010") << "newest first";
    // The address is reported without its segment bits, so 0x80001000 comes back as 0x00001000.
    reply_of("insn_freeze", "\"addr\":\"0x80001000\",\"nth\":0");
    EXPECT_EQ(reply_of("insn_freeze_status")["freeze_addr"], "0x00001000");
    call(0x80040008);
    EXPECT_EQ(reply_of("fntrace_dump")["total"], 3) << "insn_freeze clears the latch";

    // The records are seq 0 (0x80040000), 1 (0x00000010) and 2 (0x80040008). seq_hi is exclusive
    // and falls back to the total, 3, when absent or 0; a seq_lo past the end is pulled back to 3.
    // The last row's address range leaves out seq 1, so two of the three are emitted.
    const struct {
        const char* args;
        int lo, hi, emitted;
    } windows[] = {
        {"\"seq_lo\":1", 1, 3, 2},
        {"\"seq_lo\":1,\"seq_hi\":2", 1, 2, 1},
        {"\"seq_lo\":99", 3, 3, 0},
        {"\"seq_hi\":0", 0, 3, 3},
        {"\"seq_lo\":0,\"target_lo\":\"0x80040000\",\"target_hi\":\"0x80040009\"", 0, 3, 2},
    };
    for (const auto& w : windows) {
        d = reply_of("fntrace_dump", w.args);
        EXPECT_EQ(d["seq_lo"], w.lo) << w.args;
        EXPECT_EQ(d["seq_hi"], w.hi) << w.args;
        EXPECT_EQ(d["emitted"], w.emitted) << w.args;
    }
    // A count of 0 is raised to 1.
    EXPECT_EQ(reply_of("fntrace_dump", "\"count\":0")["emitted"], 1);
    reply_of("fntrace_clear");
    EXPECT_EQ(reply_of("fntrace_dump")["total"], 0);
    call(0x8004000C, 7);
    EXPECT_EQ(reply_of("fntrace_dump")["entries"][0]["a0"], "0x00000007") << "recording starts again at slot 0";
}

TEST_F(CallTrace, FreezeOnTargetSnapshotsTheFirstDispatch) {
    // Even with no snapshot held, the reply lists all 32 registers, so a client can rely on its
    // shape.
    json s = reply_of("insn_freeze_snapshot");
    EXPECT_EQ(s["valid"], 0);
    EXPECT_EQ(s["regs"].size(), 32u);
    // Tracing the same address lets the dump show the order: the call is recorded first, then the
    // latch closes.
    reply_of("fntrace_arm", "\"target\":\"0x80012340\"");
    EXPECT_EQ(reply_of("insn_freeze_target", "\"target\":\"0x80012340\"")["freeze_on_target"], "0x80012340");
    cpu.r[31] = 0x80010008;
    call(0x80012340, 0x1F8003C0);
    // The second call differs only in a0, so the snapshot's 0x1F8003C0 proves that the first call
    // was the one taken.
    call(0x80012340, 0x1F8003C4);
    s = reply_of("insn_freeze_snapshot");
    EXPECT_EQ(s["valid"], 1);
    EXPECT_EQ(s["pc"], "0x80012340");
    EXPECT_EQ(s["target"], "0x80012340");
    EXPECT_EQ(s["regs"]["a0"], "0x1F8003C0");
    EXPECT_EQ(s["regs"]["ra"], "0x80010008");
    EXPECT_EQ(reply_of("fntrace_dump")["total"], 1) << "the target's own call is kept, later ones are not";
    EXPECT_EQ(reply_of("insn_freeze_target")["freeze_on_target"], "0x80012340") << "kept when absent";
    // The insn_freeze_target query just above, though it named no target, dropped the snapshot and
    // released the latch; only the target address survived.
    EXPECT_EQ(reply_of("insn_freeze_snapshot")["valid"], 0);
    EXPECT_EQ(reply_of("insn_freeze_status")["frozen"], 0);
}

TEST(EventRing, TailDumpAndClear) {
    vt_test::TempDir data;
    ASSERT_TRUE(report_set_data_dir(data.path().c_str()));
    debug_event_ring_clear();
    json r = reply_of("event_ring_tail");
    EXPECT_EQ(r["ring"]["total"], 0);
    EXPECT_TRUE(r["ring"]["events"].empty());
    // 70000 events overflow the 65536 slots. Each carries its own index as aux, and its kind
    // cycles through 0 to 11.
    for (uint32_t i = 0; i < 70000; ++i) debug_event_ring_tap_value(i % 12, 2, i);
    r = reply_of("event_ring_tail", "\"n\":0");
    // n = 0 is raised to 1, which yields the newest event: 69999, or 0x1116F.
    ASSERT_EQ(r["ring"]["events"].size(), 1u);
    EXPECT_EQ(r["ring"]["events"][0]["seq"], 69999);
    EXPECT_EQ(r["ring"]["events"][0]["aux"], "0x0001116F");
    EXPECT_EQ(r["ring"]["events"][0]["kind"], "ISTAT_RAISE");  // 69999 % 12 = 3
    r = reply_of("event_ring_tail", "\"n\":5000");
    // The tail is capped below the 5000 asked for; the test accepts a range rather than an exact
    // number.
    EXPECT_LE(r["ring"]["events"].size(), 4000u);
    EXPECT_GT(r["ring"]["events"].size(), 3000u);
    r = reply_of("event_ring_tail", "\"n\":12");
    // The last twelve events run from seq 69988 to 69999, so index 7 is 69995. A kind without a
    // name is shown as NONE.
    EXPECT_EQ(r["ring"]["events"][7]["kind"], "NONE") << "kind 11 (seq 69995)";
    EXPECT_EQ(r["ring"]["events"][7]["mode"], "STATIC");

    const json d = reply_of("event_ring_dump", "\"path\":\"ring.json\"");
    EXPECT_EQ(d["entries"], 65536);
    // A relative dump path lands in the debug folder under the data directory.
    std::ifstream in(data.path() + "/debug/ring.json");
    const json file = json::parse(in);
    ASSERT_EQ(file.size(), 65536u);
    // 70000 - 65536 = 4464 events were overwritten, so the file starts at that seq.
    EXPECT_EQ(file[0]["seq"], 4464);
    // A path that climbs out with ".." is refused.
    EXPECT_EQ(reply_of("event_ring_dump", "\"path\":\"../x.json\"")["ok"], false);

    EXPECT_EQ(reply_of("event_ring_clear")["cleared"], true);
    EXPECT_EQ(reply_of("event_ring_tail")["ring"]["total"], 0);
    report_set_data_dir("");
}

TEST(FreezeCheck, WindowIsClampedAndChainTraceIsEmpty) {
    // The window is held between 1 and 65536.
    EXPECT_EQ(reply_of("freeze_check", "\"window\":0")["window"], 1);
    const json r = reply_of("freeze_check", "\"window\":100000");
    EXPECT_EQ(r["window"], 65536);
    EXPECT_EQ(r["client_connected"], 0);
    EXPECT_TRUE(r["hist"].empty());
    const json c = reply_of("chain_trace");
    EXPECT_EQ(c["total"], 0);
    EXPECT_TRUE(c["entries"].empty());
}

TEST(KernelCalls, RepeatsSinceAndFunctionFilter) {
    bios_call_log_reset();
    cpu_state cpu;
    cpu_state_init(&cpu);
    // Pairs of kernel vector and function number. The number travels in r9 (t1), which must be
    // loaded before the hook runs. Only the second pair repeats its predecessor exactly; the third
    // has the same function but another vector and so gets its own record.
    const uint32_t calls[][2] = {{0xA0, 0x3F}, {0xA0, 0x3F}, {0xB0, 0x3F}, {0xB0, 0x09}, {0xC0, 0x3F}};
    for (const auto& c : calls) {
        cpu.r[9] = c[1];
        bios_call_hook(&cpu, c[0]);
    }
    EXPECT_EQ(reply_of("hle_dump")["total"], 4) << "the repeated call adds no record";
    json r = reply_of("hle_dump", "\"tail\":10");
    ASSERT_EQ(r["entries"].size(), 4u);
    EXPECT_EQ(r["entries"][0]["repeat"], 2);
    EXPECT_EQ(r["entries"][1]["repeat"], 1);
    // The filter is decimal: 63 is 0x3F. It matches one record on each of the three vectors and
    // leaves out 0x09.
    r = reply_of("hle_dump", "\"tail\":10,\"fn\":63");
    ASSERT_EQ(r["entries"].size(), 3u);
    for (const json& e : r["entries"]) EXPECT_EQ(e["fn"], "0x3F");
    // A since beyond the last record gives an empty list that does not count as truncated.
    r = reply_of("hle_dump", "\"tail\":1,\"since\":99");
    EXPECT_TRUE(r["entries"].empty());
    EXPECT_EQ(r["truncated"], 0);
    EXPECT_EQ(reply_of("hle_dump", "\"tail\":1")["entries"][0]["vec"], "0xC0");
    bios_call_log_reset();

    const json t = reply_of("thread_ctx_ring", "\"count\":1000");
    // Only the cap is checked, because the number of thread switches on record is not set up here.
    EXPECT_LE(t["entries"].size(), 256u);
    EXPECT_EQ(reply_of("guest_tty_dump")["hex"], "");
    EXPECT_TRUE(reply_of("bioscall_dump", "\"tail\":5")["entries"].empty());
    const json b = reply_of("bios_info");
    // The sum is printed as eight upper-case hex digits, zero padded and without 0x.
    EXPECT_EQ(b["loaded_wordsum"], (std::stringstream() << std::uppercase << std::hex << std::setw(8)
                                                        << std::setfill('0') << mem_bios_checksum())
                                       .str());
    // Compared through the reply's own two sums, so the check holds whether or not they agree.
    EXPECT_EQ(b["match"], b["loaded_wordsum"] == b["image_wordsum"] ? 1 : 0);
}

TEST_F(CallTrace, DispatchAndStackRings) {
    for (uint32_t i = 0; i < 200; ++i) {
        // The stack pointer alternates between 0x801F0000 for even i and 0x801E0000 for odd i, so
        // it changes at each call after the first.
        cpu.r[29] = 0x801F0000u - (i % 2) * 0x10000u;
        call(0x80010000u + 4 * i);
    }
    json r = reply_of("disp_ring", "\"count\":1000");
    ASSERT_EQ(r["entries"].size(), 128u);
    EXPECT_EQ(r["total"], 200);
    // The ring keeps 128 of the 200 dispatches, so the oldest is 200 - 128 = 72. The last target
    // is 0x80010000 + 4 * 199 = 0x8001031C.
    EXPECT_EQ(r["entries"][0]["seq"], 72);
    EXPECT_EQ(r["entries"][127]["target"], "0x8001031C");
    r = reply_of("sp_ring", "\"count\":2");
    ASSERT_EQ(r["entries"].size(), 2u);
    // The newest entry comes last; i = 199 is odd, which gives the lower stack.
    EXPECT_EQ(r["entries"][1]["new_sp"], "0x801E0000");
    mem_diag_reset();
    // Stores to this one address go to a ring of 32. Of 40 stores, seq 8 to 39 remain, and the
    // last replaces the value 38, shown as 0x26.
    for (uint32_t i = 0; i < 40; ++i) mem_write32(0x80079D44, i);
    r = reply_of("d44_ring");
    EXPECT_EQ(r["total"], 40);
    ASSERT_EQ(r["entries"].size(), 32u);
    EXPECT_EQ(r["entries"][0]["seq"], 8);
    EXPECT_EQ(r["entries"][31]["seq"], 39);
    EXPECT_EQ(r["entries"][31]["old"], "0x00000026");
    mem_diag_reset();
    r = reply_of("irqctx_ring", "\"count\":0,\"frame_lo\":10,\"frame_hi\":10");
    EXPECT_LE(r["entries"].size(), 1u);
}

TEST(MachineState, WordsIdleSkipAndInterrupts) {
    // The bytes go straight into RAM at 0x2000 and are read through 0x80002000. The lowest byte is
    // the least significant, so 10 11 12 13 reads as 0x13121110.
    for (int i = 0; i < 8; ++i) mem_ram()[0x2000 + i] = uint8_t(0x10 + i);
    json r = reply_of("mem_words", "\"addr\":\"0x80002000\",\"count\":0");
    ASSERT_EQ(r["words"].size(), 1u);
    EXPECT_EQ(r["words"][0], "0x13121110");
    // The word count is held between 1 and 256.
    EXPECT_EQ(reply_of("mem_words", "\"addr\":\"0x80002000\",\"count\":1000")["words"].size(), 256u);
    EXPECT_EQ(reply_of("mem_words")["error"], "missing addr");

    const int before = reply_of("idle_skip")["enabled"];
    EXPECT_EQ(reply_of("idle_skip", "\"enable\":2")["enabled"], before) << "2 only reports";
    EXPECT_EQ(reply_of("idle_skip", "\"enable\":1")["enabled"], 1);
    EXPECT_EQ(reply_of("idle_skip", "\"enable\":0")["enabled"], 0);

    // Without a CPU context the interrupt registers must read as zero instead of being fetched
    // through a null pointer.
    debug_set_context(nullptr);
    r = reply_of("irq_state");
    EXPECT_EQ(r["cop0_sr"], "0x00000000");
    EXPECT_EQ(r["IEc"], 0);
    EXPECT_EQ(reply_of("timers_state")["timers"].size(), 3u);
}

TEST(RegisterCallWatch, WindowRulesAndTheNewest64) {
    json r = reply_of("callret_watch", "\"lo\":\"0x80011208\",\"hi\":\"0x80011208\"");
    EXPECT_EQ(r["armed"], false);
    EXPECT_EQ(r["note"], "empty window (hi <= lo) - NOT recording");
    EXPECT_FALSE(callret_watched(0x80011208));
    r = reply_of("callret_watch", "\"lo\":\"0x80010000\",\"hi\":\"0x80020000\"");
    EXPECT_EQ(r["armed"], true);
    EXPECT_TRUE(callret_watched(0x80010000));
    EXPECT_FALSE(callret_watched(0x80020000)) << "hi is exclusive";
    // Half a window is refused, yet the error reply still carries the window in force.
    r = reply_of("callret_watch", "\"lo\":\"0x80011208\"");
    EXPECT_EQ(r["ok"], false);
    EXPECT_EQ(r["error"], "lo without hi");
    EXPECT_EQ(r["lo"], "0x80010000") << "the window is left unchanged";

    cpu_state cpu{};
    for (uint32_t i = 0; i < 70; ++i) {
        cpu.r[31] = 0x80010008 + 4 * i;
        callret_record* rec = callret_begin(&cpu, 0x80010000 + 4 * i, 0x80030000);
        // The result register changes between begin and end, so v0_a can hold i only if it is read
        // at the end.
        cpu.r[2] = i;
        callret_end(rec, &cpu, 1);
    }
    r = reply_of("callret_watch");
    EXPECT_EQ(r["total"], 70);
    ASSERT_EQ(r["entries"].size(), 64u);
    // Of 70 calls 64 are kept, so the oldest is call 6 at 0x80010000 + 24 = 0x80010018; the newest
    // is 69, or 0x45.
    EXPECT_EQ(r["entries"][0]["pc"], "0x80010018") << "call 6 is the oldest kept";
    EXPECT_EQ(r["entries"][63]["v0_a"], "0x00000045");
    EXPECT_EQ(r["entries"][63]["path"], 1);
    // Disarming accepts a JSON true as well as 1. The window is armed again for each form so that
    // the second has something to clear.
    for (const char* disarm : {"\"disarm\":true", "\"disarm\":1"}) {
        reply_of("callret_watch", "\"lo\":\"0x80010000\",\"hi\":\"0x80020000\"");
        EXPECT_EQ(reply_of("callret_watch", disarm)["armed"], false) << disarm;
        EXPECT_FALSE(callret_watched(0x80010000)) << disarm;
    }
    EXPECT_EQ(reply_of("s3_smear_watch")["valid"], 0);
    EXPECT_EQ(reply_of("ra_load_watch", "\"value\":\"0x1234\"")["watch"], "0x00001234");
}

TEST(HostTime, SpansOf50UsAndTheFrameWallWindow) {
    const uint64_t before = host_span_total();
    host_span_record_at(16, 1000, 1049, 1);
    EXPECT_EQ(host_span_total(), before) << "49 us is dropped";
    host_span_record_at(16, 1000, 1050, 2);
    // 5000000000 us does not fit in 32 bits, so the stored length must stop at 4294967295 rather
    // than wrap.
    host_span_record_at(15, 0, 5000000000ull, 3);
    // Starting from the earlier total hides spans recorded before this test.
    json r = reply_of("host_span_ring", "\"from\":" + std::to_string(before));
    ASSERT_EQ(r["events"].size(), 2u);
    EXPECT_EQ(r["events"][0][1], "disc_read");
    EXPECT_EQ(r["events"][0][3], 50);
    EXPECT_EQ(r["events"][1][3], 4294967295u) << "saturated";
    EXPECT_TRUE(reply_of("host_span_ring", "\"from\":99999999")["events"].empty() ||
                host_span_total() > 99999999);

    const uint64_t walls = frame_wall_total();
    // 140000 frames overflow the 131072 slots, whatever was recorded before.
    for (uint32_t f = 0; f < 140000; ++f) frame_wall_record(f, f * 2, 0);
    const uint64_t total = walls + 140000;
    r = reply_of("frame_wall_ring", "\"n\":2");
    EXPECT_EQ(r["total"], total);
    EXPECT_EQ(r["oldest"], total - 131072);
    EXPECT_EQ(r["stride"], 6);
    // Each frame takes six numbers in one flat array, so two frames make twelve.
    ASSERT_EQ(r["f"].size(), 12u);
    // Frame numbers here start at 0 while the ring's total starts at walls; subtracting it gives
    // 140000 - 131072 = 8928.
    EXPECT_EQ(r["f"][0], uint32_t(total - 131072 - walls)) << "the oldest held frame";
    EXPECT_EQ(reply_of("host_profile")["supported"], 0);
}

TEST(GuestCycleProfile, PeriodSharesAndCsv) {
    vt_test::TempDir data;
    ASSERT_TRUE(report_set_data_dir(data.path().c_str()));
    gcp_reset();
    // The period is read from the environment by gcp_init(), so it must be set before that call;
    // hex is accepted, and 0x800 is 2048. It is removed again at once so that it does not outlast
    // this setup.
    setenv("PSX_GCP_PERIOD", "0x800", 1);
    gcp_init();
    unsetenv("PSX_GCP_PERIOD");
    EXPECT_EQ(reply_of("gcp_ring")["period"], 2048);
    // The sampler charges its weight to whatever current_func holds at that moment, so this is set
    // before each sample.
    current_func = 0x80011000;
    gcp_sampler(100, 3, 2048);
    current_func = 0x80012000;
    gcp_sampler(200, 5, 2048);
    json r = reply_of("gcp_ring", "\"key\":\"fn\",\"top\":3");
    EXPECT_EQ(r["total"], 2);
    // The weights 3 and 5 add up to 8. The heavier function comes first with 5 / 8 = 0.625, and
    // asking for three entries yields only the two that exist.
    EXPECT_EQ(r["weight"], 8);
    ASSERT_EQ(r["top"].size(), 2u);
    EXPECT_EQ(r["top"][0]["addr"], "0x80012000");
    EXPECT_DOUBLE_EQ(r["top"][0]["share"].get<double>(), 0.625);
    r = reply_of("gcp_ring", "\"path\":\"p.csv\"");
    EXPECT_EQ(r["rows"], 2);
    std::ifstream in(data.path() + "/debug/p.csv");
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header, "seq,cycle,frame,weight,phase,flags,block,fn,ra,native,disp");
    gcp_reset();
    current_func = 0;
    report_set_data_dir("");
}

// The callback passed with each transition; answering 0 whatever it is asked keeps the contents of
// RAM out of the result.
uint32_t zero_word(void*, uint32_t) { return 0; }

TEST(ParityTrace, WatchedWritesTriggerAndDump) {
    const uint32_t words[] = {0x80001000};
    // One word is watched, and 0x80050000 is the dispatch target that triggers the freeze.
    parity_trace_configure(0, 0x80050000, 136, 0, words, 1);
    parity_trace_arm(1);
    parity_trace_reset();
    // This store covers 0xFFC to 0xFFF. It comes before the first transition, so a wrong overlap
    // test would show up in that entry.
    debug_parity_watch_write(0x00000FFC, 4, 0x80020000);  // ends just before the word
    debug_parity_trace_transition(PARITY_DISPATCH, 0, 0, 0, 0x80040000, zero_word, nullptr);
    // One byte at offset 3 still touches the four-byte word, so its writer, 0x80020004, is
    // credited in the next entry.
    debug_parity_watch_write(0x80001003, 1, 0x80020004);  // the word's last byte
    debug_parity_trace_transition(PARITY_DISPATCH, 0, 0, 0, 0x80050000, zero_word, nullptr);
    debug_parity_trace_transition(PARITY_DISPATCH, 0, 0, 0, 0x80060000, zero_word, nullptr);
    // A count of 0 gives one entry, the newest. That is the trigger, since the dispatch to
    // 0x80060000 came after the freeze.
    json r = reply_of("parity_dump", "\"count\":0");
    EXPECT_EQ(r["count"], 1);
    EXPECT_EQ(r["total"], 2) << "frozen after the trigger";
    EXPECT_EQ(r["frozen"], 1);
    EXPECT_EQ(r["entries"][0]["kind"], "trigger");
    EXPECT_EQ(r["entries"][0]["wwpc"][0], "0x80020004");
    r = reply_of("parity_dump", "\"count\":200000");
    ASSERT_EQ(r["count"], 2);
    EXPECT_EQ(r["entries"][0]["wwpc"][0], "0x00000000") << "the earlier store did not touch the word";
    // An arm value of 2 changes nothing and only reports the state.
    EXPECT_EQ(reply_of("parity_ctl", "\"arm\":2")["armed"], 1);
    r = reply_of("parity_ctl", "\"reset\":1");
    EXPECT_EQ(r["frozen"], 0);
    EXPECT_EQ(r["total"], 0);
    // A reset lifts the freeze while the trace stays armed, so this transition is recorded again.
    debug_parity_trace_transition(PARITY_DISPATCH, 0, 0, 0, 0x80060000, zero_word, nullptr);
    EXPECT_EQ(parity_trace_total(), 1u);
    EXPECT_EQ(reply_of("parity_ctl", "\"arm\":0")["armed"], 0);
    parity_trace_reset();
}

TEST(DeviceEventTrace, OverwritesTheOldest) {
    device_event_trace_arm(1);
    device_event_trace_reset();
    // One event more than the ring holds, so seq 0 is lost and the copy runs from seq 1 to
    // DEVICE_EVENT_RING_SIZE. The sources cycle through 0 to 10, the last one with a name.
    for (uint32_t i = 0; i < DEVICE_EVENT_RING_SIZE + 1; ++i) debug_irq_parity_note(i % 11, i);
    std::vector<device_event_record> copy(DEVICE_EVENT_RING_SIZE);
    ASSERT_EQ(device_event_trace_copy(copy.data(), DEVICE_EVENT_RING_SIZE), DEVICE_EVENT_RING_SIZE);
    EXPECT_EQ(copy[0].seq, 1u);
    EXPECT_EQ(copy.back().detail, DEVICE_EVENT_RING_SIZE);
    EXPECT_STREQ(device_event_trace_source_name(10), "pio");
    EXPECT_STREQ(device_event_trace_source_name(11), "?");
    device_event_trace_arm(0);
    device_event_trace_reset();
}

}  // namespace
