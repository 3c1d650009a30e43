// The run report a guest program leaves on each way a run can end: the real exit
// paths (the exit hook, the fatal stop's exit code 1, the fail-fast dispatch
// failure) in a child process, the report read back with a JSON parser.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../guest/bootrom/bootrom.h"
#include "../guest/report_exits/report_exits.h"
#include "child_process.h"
#include "core/bus/mem.h"
#include "core/dispatch/run_loop.h"
#include "core/report/fault.h"
#include "core/report/report_paths.h"
#include "core/report/report_sources.h"
#include "machine.h"
#include "platform/crash_handlers.h"
#include "report_fixture.h"
#include "temp_dir.h"

using report_test::json;
using namespace interp_test;

namespace {

std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

struct GuestExit {
    const char* name;
    const char* rom;
    uint32_t jump_target;     // the address report_jump goes to
    const char* fail_fast;    // PSX_FAIL_FAST_UNKNOWN_DISPATCH, null: unset
    int exit_code;
    std::string reason;       // the whole reason, or its start when `reason_prefix`
    bool reason_prefix;
    const char* exit_origin;
    uint64_t frame;
    bool marks;               // $s0/$s1 hold the ROMs' marks
};

// Boots `rom` through the run loop with the crash handlers in place, the guest
// context registered for the report, and the report folder in `dir`. A run that
// comes back ends the way the front end's quit does: origin set, normal exit.
void run_guest(const GuestExit& c, const std::string& dir) {
    reset_machine();
    if (c.fail_fast) setenv("PSX_FAIL_FAST_UNKNOWN_DISPATCH", c.fail_fast, 1);
    else unsetenv("PSX_FAIL_FAST_UNKNOWN_DISPATCH");
    report_set_data_dir(dir.c_str());
    install_crash_handlers();
    report_source.cpu = [] { return &machine.cpu; };
    load_bios_image((std::string(VT_GUEST_DIR) + "/" + c.rom).c_str());
    put_ram_word(REPORT_JUMP_SLOT, c.jump_target);
    cpu_state_enter_reset(&machine.cpu);
    sched_run(&machine.cpu);
    fatal_set_exit_origin("menu_quit");
    platform_process_exit_normal(0);
}

TEST(GuestExitReport, EachEndOfARunLeavesItsReasonOriginAndState) {
    const GuestExit cases[] = {
        {"normal_end", "bootrom.rom", 0, nullptr, 0, "atexit", false, "menu_quit", BOOT_FRAMES, false},
        {"break", "report_break.rom", 0, nullptr, 1, "BREAK @ PC=0xBFC00010, code=0x00123", false, "unknown", 0,
         true},
        {"fail_fast_unknown_dispatch", "report_jump.rom", 0x80000F00u, nullptr, 1,
         "FAIL-FAST unknown dispatch: addr=0x80000F00 phys=0x00000F00", true, "unknown", 0, true},
        // Fail-fast off: the unknown target ends the run as PC 0 would, and logs it.
        {"survive_unknown_dispatch", "report_jump.rom", 0x80000F00u, "0", 0, "atexit", false, "menu_quit", 0,
         true},
    };
    for (const GuestExit& c : cases) {
        SCOPED_TRACE(c.name);
        vt_test::TempDir dir;
        const auto child = vt_test::run_in_child([&] { run_guest(c, dir.path()); });
        ASSERT_EQ(child.signal, 0) << child.err;
        EXPECT_EQ(child.exit_code, c.exit_code) << child.err;
        const json r = report_test::read_json(dir.path() + "/psx_last_run_report.json");
        ASSERT_TRUE(r.is_object());
        const std::string reason = r.value("reason", "");
        EXPECT_EQ(c.reason_prefix ? reason.substr(0, c.reason.size()) : reason, c.reason);
        EXPECT_EQ(r["exit_origin"], c.exit_origin);
        EXPECT_EQ(r["frame"], c.frame);
        // A stop inside the guest still stands in the dispatcher; a finished run has left it.
        EXPECT_EQ(r["dispatch_depth"], c.exit_code ? 1 : 0);
        ASSERT_TRUE(r["cpu"].is_object()) << "the registered context is reported";
        ASSERT_EQ(r["cpu"]["gpr"].size(), 32u);
        if (c.marks) {
            EXPECT_EQ(r["cpu"]["gpr"][16], hex(REPORT_MARK_S0));
            EXPECT_EQ(r["cpu"]["gpr"][17], hex(REPORT_MARK_S1));
        }
        if (c.jump_target) {
            EXPECT_EQ(r["cpu"]["gpr"][9], hex(c.jump_target)) << "$t1 holds the jump's target";
        }
        // The second write finished: the native stack and the dispatch histories follow.
        EXPECT_TRUE(r["native_stack"].is_object());
        const auto keys = report_test::keys_of(r);
        ASSERT_FALSE(keys.empty());
        EXPECT_EQ(keys.back(), "dirty_block_tail");

        const bool fatal = c.exit_code != 0;
        // The user sees why on the console: the reason's first line.
        EXPECT_EQ(child.err.find("FATAL: " + c.reason) != std::string::npos, fatal) << child.err;
        const std::string crash = report_test::read_file(dir.path() + "/psx_crash.txt");
        EXPECT_EQ(crash.empty(), !fatal);
        if (fatal) {
            EXPECT_EQ(crash.substr(0, c.reason.size()), c.reason);
        }
        const auto dumps = report_test::files_with_prefix(dir.path(), "psx_freeze_dump_psx-runtime_");
        ASSERT_EQ(dumps.size(), fatal ? 1u : 0u);
        if (fatal) {
            const json d = report_test::read_json(dir.path() + "/" + dumps[0]);
            EXPECT_EQ(d["wedge_kind_name"], "fatal");
        }
    }
}

}  // namespace
