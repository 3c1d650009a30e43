// The run report of every exit path, read back with a JSON parser.
#include <csignal>
#include <cstring>
#include <functional>

#include "child_process.h"
#include "core/bus/mem.h"
#include "core/cpu/cpu_state.h"
#include "core/report/freeze_watchdog.h"
#include "core/report/report_paths.h"
#include "core/report/report_sources.h"
#include "core/report/run_report.h"
#include "platform/native_fault.h"
#include "report_fixture.h"

using report_test::json;
using report_test::ReportTest;

namespace {

// In file order, because keys_of keeps it and the comparisons are exact. A member added to the
// report or moved within it must be changed here too.
const std::vector<std::string> kFirstWriteMembers = {
    "reason", "exit_origin", "autocompile_degraded", "autocompile_degraded_reason", "build",
    "timestamp", "frame", "dispatch_depth", "last_func_addr", "last_store_pc",
    "interp_unsupported", "cpu", "ram_peeks", "overlay_loader", "recursion_func", "recent_fn",
    "native_stack"};

// Index 11 puts "seh" between "interp_unsupported" and "cpu". The four histories come after
// native_stack, since the second write adds them at the end.
std::vector<std::string> full_members(bool with_seh) {
    std::vector<std::string> keys = kFirstWriteMembers;
    if (with_seh) keys.insert(keys.begin() + 11, "seh");
    keys.insert(keys.end(),
                {"dispatch_tail", "unknown_dispatch_tail", "segment_misses", "dirty_block_tail"});
    return keys;
}

// These are globals of the running process. The exit path test sets them inside its child, so they
// do not leak into other tests.
void set_guest_markers() {
    dispatch_depth = 3;
    current_func = 0x80012340u;
    last_store_pc = 0x80056780u;
}

// A context whose return address follows a JAL, so every peek has something to show.
void fill_cpu(cpu_state& cpu) {
    std::memset(&cpu, 0, sizeof cpu);
    for (int i = 0; i < 32; ++i) cpu.r[i] = 0x1000u * uint32_t(i);
    // A JAL leaves its own address plus 8 in the return register, skipping the delay slot, so this
    // value points back to a JAL at 0x80001000.
    cpu.r[31] = 0x80001008u;
    cpu.r[16] = 0x80002000u;
    cpu.pc = 0x80001000u;
    cpu.hi = 0x11u;
    cpu.lo = 0x22u;
    // Bit 0 is the current interrupt enable and bit 10 an interrupt mask bit; the report shows
    // them as iec and im2.
    cpu.cop0[COP0_SR] = 0x401u;
    cpu.cop0[COP0_CAUSE] = 0x400u;
    cpu.cop0[COP0_EPC] = 0x80001004u;
    // Opcode 3 in the top six bits and the target as a word index: 0x3000 >> 2 is 0xC00, giving
    // 0x0C000C00. The upper four address bits come from the JAL's own location, so the target is
    // 0x80003000.
    const uint32_t jal = (3u << 26) | ((0x00003000u >> 2) & 0x03FFFFFFu);
    std::memcpy(mem_ram() + 0x1000, &jal, 4);
    // A marker at the jump target, which shows that the peek read the right place.
    mem_ram()[0x3000] = 0xAB;
}

const char* origin_menu_quit() { return "menu_quit"; }

// `reason` is the text as escaped in the file, not as passed in, because it is matched against the
// raw bytes. `fatal_dump` says whether a freeze dump must appear beside the report.
struct ExitCase {
    const char* name;
    std::function<void()> exit_path;
    std::string reason;
    bool fatal_dump;
};

}  // namespace

TEST_F(ReportTest, EveryExitPathWritesItsReasonOriginAndState) {
    const ExitCase cases[] = {
        {"normal_end", [] { run_report_at_exit(); }, "atexit", false},
        {"fatal_stop", [] { run_report_fatal_stop("GTE: unknown command\n\"0x3F\""); },
         "GTE: unknown command\\\"0x3F\\\"", true},
        {"fail_fast", [] { run_report_fail_fast(); }, "fail_fast_unknown_dispatch", false},
        // The fail-fast report is followed by the fatal stop of its message, which
        // replaces it: the message's newline goes, its UTF-8 dash stays.
        {"fail_fast_then_fatal_stop",
         [] {
             run_report_fail_fast();
             run_report_fatal_stop("FAIL-FAST unknown dispatch: addr=0x80123456 \xE2\x80\x94 see "
                                   "psx_last_run_report.json\n(recompiler discovery gap)\n");
         },
         "FAIL-FAST unknown dispatch: addr=0x80123456 \xE2\x80\x94 see "
         "psx_last_run_report.json(recompiler discovery gap)",
         true},
        {"abort_signal", [] { run_report_signal(SIGABRT, nullptr); }, "signal_6", true},
    };
    // Each case runs in its own process, because the first fatal stop is kept for the rest of a
    // process and would hide the reasons of later cases.
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so that the dump count below covers this case alone.
        vt_test::TempDir dir;
        const auto child = vt_test::run_in_child([&] {
            report_set_data_dir(dir.path().c_str());
            fill_cpu(cpu_);
            report_test::registered_cpu = &cpu_;
            report_source.exit_origin = origin_menu_quit;
            report_source.frame_count = [] { return uint64_t(4242); };
            set_guest_markers();
            // Runs last, once the context, sources and markers it reports are in place.
            c.exit_path();
        });
        // The fatal paths write their report and return to the caller here, so the child still
        // ends with 0.
        ASSERT_EQ(child.exit_code, 0) << child.err;
        const json r = report_test::read_json(dir.path() + "/psx_last_run_report.json");
        ASSERT_TRUE(r.is_object());
        // The raw text holds the escaped reason byte for byte.
        EXPECT_NE(report_test::read_file(dir.path() + "/psx_last_run_report.json")
                      .find("\"reason\": \"" + c.reason + "\""),
                  std::string::npos);
        EXPECT_EQ(report_test::keys_of(r), full_members(false));
        EXPECT_EQ(r["exit_origin"], "menu_quit");
        EXPECT_EQ(r["frame"], 4242);
        EXPECT_EQ(r["dispatch_depth"], 3);
        EXPECT_EQ(r["last_func_addr"], "0x80012340");
        EXPECT_EQ(r["last_store_pc"], "0x80056780");
        EXPECT_EQ(r["interp_unsupported"]["reason"], "(none)");
        EXPECT_EQ(r["cpu"]["pc"], "0x80001000");
        EXPECT_EQ(r["cpu"]["sr"], "0x00000401");
        EXPECT_EQ(r["cpu"]["iec"], 1);
        EXPECT_EQ(r["cpu"]["im2"], 1);
        ASSERT_EQ(r["cpu"]["gpr"].size(), 32u);
        EXPECT_EQ(r["cpu"]["gpr"][31], "0x80001008");
        EXPECT_TRUE(r["native_stack"].is_object());
        EXPECT_EQ(r["overlay_loader"]["loads_allowed"], 1);
        const auto dumps =
            report_test::files_with_prefix(dir.path(), "psx_freeze_dump_psx-runtime_");
        // The plain exit and the fail-fast report write no dump. The fail-fast case followed by a
        // fatal stop gets one, from the stop.
        EXPECT_EQ(dumps.size(), c.fatal_dump ? 1u : 0u);
        if (c.fatal_dump && dumps.size() == 1) {
            const json d = report_test::read_json(dir.path() + "/" + dumps[0]);
            EXPECT_EQ(d["wedge_kind_name"], "fatal");
            EXPECT_EQ(d["main_stack"], json::array());
        }
    }
}

TEST_F(ReportTest, LaterExitPathsKeepTheFirstFatalStop) {
    const auto child = vt_test::run_in_child([&] {
        // The first fatal stop wins: the second stop, the direct dump and the normal exit that
        // follow change neither the reason nor the number of dumps.
        run_report_fatal_stop("first");
        run_report_fatal_stop("second");
        freeze_dump_fatal("third");
        run_report_at_exit();
    });
    ASSERT_EQ(child.exit_code, 0) << child.err;
    EXPECT_EQ(report_test::read_json(path("psx_last_run_report.json"))["reason"], "first");
    EXPECT_EQ(report_test::files_with_prefix(dir_.path(), "psx_freeze_dump_").size(), 1u);
}

TEST_F(ReportTest, WithoutAContextCpuIsNullAndRegisterPeeksReadAddressZero) {
    // A marker at address 0, where the peeks end up when there are no registers to follow.
    mem_ram()[0] = 0x5A;
    write_run_report("", nullptr);
    const json r = report_test::read_json(path("psx_last_run_report.json"));
    EXPECT_EQ(r["reason"], "(unknown)");
    EXPECT_TRUE(r["cpu"].is_null());
    const json& p = r["ram_peeks"];
    EXPECT_EQ(report_test::keys_of(p),
              (std::vector<std::string>{"ra", "s0", "jal_target", "overlay_80165000",
                                        "scratchpad"}));
    // With a context this peek starts 0x20 bytes before ra. Without one the address stays 0 and
    // does not wrap round to 0xFFFFFFE0, so the marker is the first byte.
    EXPECT_EQ(p["ra"]["addr"], "0x00000000");
    EXPECT_EQ(p["ra"]["len"], 64);
    EXPECT_EQ(p["ra"]["hex"].get<std::string>().substr(0, 2), "5a");
    EXPECT_EQ(p["s0"]["addr"], "0x00000000");
    EXPECT_EQ(p["s0"]["len"], 48);
    // Without a JAL to decode, the member stays in place with length 0 and no bytes, so the key
    // order is the same in both cases.
    EXPECT_EQ(p["jal_target"], (json{{"addr", "0x00000000"}, {"len", 0}, {"hex", ""}}));
    EXPECT_EQ(p["scratchpad"]["len"], 1024);
}

TEST_F(ReportTest, PeeksFollowTheRegistersAndTheJalBeforeTheReturnAddress) {
    fill_cpu(cpu_);
    report_test::registered_cpu = &cpu_;
    mem_scratchpad()[1023] = 0x7F;
    write_run_report("peeks", nullptr);
    const json p = report_test::read_json(path("psx_last_run_report.json"))["ram_peeks"];
    // 0x80001008 less 0x20. The 64 bytes therefore cover the code on both sides of the return
    // address.
    EXPECT_EQ(p["ra"]["addr"], "0x80000FE8");
    // 0x80002000 less 0x10, so the 48 bytes also show what lies just before s0.
    EXPECT_EQ(p["s0"]["addr"], "0x80001FF0");
    // The JAL sits 8 bytes before ra; its target is in the JAL's own 256 MiB segment.
    EXPECT_EQ(p["jal_target"]["addr"], "0x80003000");
    EXPECT_EQ(p["jal_target"]["len"], 64);
    EXPECT_EQ(p["jal_target"]["hex"].get<std::string>().substr(0, 2), "ab");
    EXPECT_EQ(p["overlay_80165000"]["addr"], "0x80165000");
    // 1024 bytes make 2048 hex digits, so the last byte, 0x7F, is the pair at 2046.
    EXPECT_EQ(p["scratchpad"]["hex"].get<std::string>().substr(2046), "7f");
}

TEST_F(ReportTest, HistoriesKeepTheirLimitsOldestFirst) {
    // The source fills the whole array it is offered and reports a larger total, so the file must
    // show 1000 as `total` but 256 as `count`.
    report_source.dispatch_tail = [](uint32_t* out, uint32_t max, uint64_t* total) {
        *total = 1000;
        for (uint32_t i = 0; i < max; ++i) out[i] = 0x80000000u + i;
        return max + 10;  // a source that claims more than asked is clamped
    };
    // Fewer entries than asked for: the list ends after three and is not padded to the limit.
    report_source.recent_functions = [](uint32_t* out, uint32_t max, uint32_t* total) {
        *total = 3;
        for (uint32_t i = 0; i < 3 && i < max; ++i) out[i] = 0x80010000u + i;
        return uint32_t(3);
    };
    report_source.dirty_block = [](report_dirty_block* out, uint64_t* total) {
        *out = report_dirty_block{7, 0x80020000u, 1, 2, 3, 9};
        *total = 7;
        return int32_t(1);
    };
    report_source.segment_misses = [](report_segment_miss* out, uint32_t, uint64_t* total,
                                      uint32_t* unique) {
        out[0] = report_segment_miss{0xBFC00100u, 0xBFC00000u, 5, 1};
        *total = 5;
        *unique = 1;
        return uint32_t(1);
    };
    // The profile arrives as finished JSON and is placed in the report as an object, not as a
    // quoted string.
    report_source.stack_profile = [] { return "{\"samples\":[]}"; };
    write_run_report("histories", nullptr);
    const json r = report_test::read_json(path("psx_last_run_report.json"));
    EXPECT_EQ(r["dispatch_tail"]["total"], 1000);
    EXPECT_EQ(r["dispatch_tail"]["count"], 256);
    EXPECT_EQ(r["dispatch_tail"]["addrs"].size(), 256u);
    EXPECT_EQ(r["dispatch_tail"]["addrs"][0], "0x80000000");
    EXPECT_EQ(r["recent_fn"]["addrs"],
              (json{"0x80010000", "0x80010001", "0x80010002"}));
    EXPECT_EQ(r["dirty_block_tail"]["count"], 1);
    EXPECT_EQ(r["dirty_block_tail"]["entries"][0]["target"], "0x80020000");
    EXPECT_EQ(r["segment_misses"]["top"][0]["kind"], "bios");
    // This source was not set, and its member still appears, with an empty list.
    EXPECT_EQ(r["unknown_dispatch_tail"]["entries"], json::array());
    EXPECT_EQ(r["stack_profile"]["samples"], json::array());
}

TEST_F(ReportTest, FirstWriteIsCompleteBeforeTheStackScan) {
    // The dispatch history is read after the first write: a crash there leaves that one.
    const auto child = vt_test::run_in_child([&] {
        // Leaves at once, in the middle of the report, so the file holds just what the first write
        // had already put on disk.
        report_source.dispatch_tail = [](uint32_t*, uint32_t, uint64_t*) -> uint32_t {
            _exit(7);
        };
        write_run_report("crash during the scan", nullptr);
    });
    // The code 7 shows that the history source was really reached; a child that skipped it would
    // end with 0.
    ASSERT_EQ(child.exit_code, 7);
    const json r = report_test::read_json(path("psx_last_run_report.json"));
    // The histories are absent and native_stack is null, but the file is already complete, valid
    // JSON.
    EXPECT_EQ(report_test::keys_of(r), kFirstWriteMembers);
    EXPECT_TRUE(r["native_stack"].is_null());
}

TEST_F(ReportTest, ASecondWriterWhileOneIsBusyIsRefused) {
    // A report started while one is being built (here from inside it, as a crash in the
    // scan would) leaves the buffer alone.
    report_source.cpu = [] {
        // The cpu source runs while the outer report is being built. If the inner call were not
        // refused, it would ask for the cpu again and recurse without end.
        write_run_report("inner", nullptr);
        return report_test::registered_cpu;
    };
    write_run_report("outer", nullptr);
    // The inner report must not have replaced the outer one's reason, either in the buffer or in
    // the file.
    EXPECT_EQ(report_test::read_json(path("psx_last_run_report.json"))["reason"], "outer");
}

TEST_F(ReportTest, NativeFaultReportsTheRecordAndScansTheStack) {
    const auto child = vt_test::run_in_child([&] {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        // Makes the system pass the handler the siginfo and context from which the fault record is
        // built.
        action.sa_flags = SA_SIGINFO;
        action.sa_sigaction = [](int sig, siginfo_t* info, void* context) {
            platform_native_fault fault;
            platform_native_fault_from_signal(&fault, sig, info, context);
            run_report_signal(sig, &fault);
            // Returning would run the faulting store again and raise the same signal. The code 9
            // also tells the parent that the handler finished.
            _exit(9);
        };
        sigaction(SIGSEGV, &action, nullptr);
        // Volatile keeps the compiler from seeing a constant bad address and dropping or changing
        // the store. 0x10 lies in the unmapped first page and comes back as fault_addr.
        volatile uintptr_t unmapped = 0x10;
        *reinterpret_cast<volatile uint32_t*>(uintptr_t(unmapped)) = 1;
    });
    ASSERT_EQ(child.exit_code, 9) << child.err;
    const json r = report_test::read_json(path("psx_last_run_report.json"));
    // With a fault record the reason is "seh"; the abort case passes none and gets its signal
    // number, "signal_6".
    EXPECT_EQ(r["reason"], "seh");
    EXPECT_EQ(report_test::keys_of(r), full_members(true));
    const json& seh = r["seh"];
    // SIGSEGV is signal 11, 0x0B in hex.
    EXPECT_EQ(seh["code"], "0x0000000B");
    EXPECT_EQ(seh["access"], "write");
    EXPECT_EQ(seh["fault_addr"], "0x0000000000000010");
    // The faulting store is in the test program itself, so that is the module the address must
    // resolve to.
    EXPECT_NE(seh["module"].get<std::string>().find("test_report"), std::string::npos);
    EXPECT_FALSE(seh["stack_scan"].empty());
    const json& stack = r["native_stack"];
    EXPECT_GT(stack["total_frames"].get<int>(), 0);
    // total_frames counts frames, while the list length is checked against runs_emitted; the two
    // numbers need not agree.
    EXPECT_EQ(stack["frames"].size(), stack["runs_emitted"].get<size_t>());
    EXPECT_EQ(report_test::files_with_prefix(dir_.path(), "psx_freeze_dump_").size(), 1u);
}
