// Fatal stops in a child process: the crash text, the exit code, and the halt that
// serves debug commands only while a transport is up.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <unistd.h>

#include "child_process.h"
#include "core/bus/mem.h"
#include "core/dispatch/bios_dispatch.h"
#include "core/dispatch/run_loop.h"
#include "core/report/fault.h"
#include "core/report/report_paths.h"
#include "platform/crash_handlers.h"
#include "temp_dir.h"
#include "test_module.h"

using namespace dispatch_test;

namespace {

// A file that cannot be opened gives the same empty string as an empty one, because inserting the
// buffer of a failed stream adds no characters. Checks that expect "" therefore pass whether the
// file is missing or holds nothing.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One way to die. The trigger runs on the child's own machine state, and crash_text is compared
// only as a prefix, so the crash file may go on with further details after it.
struct FatalCase {
    const char* name;
    std::function<void(cpu_state&)> trigger;
    std::string crash_text;  // expected start of psx_crash.txt
};

// The UTF-8 bytes of an em dash. Written as escapes they stay the same whatever encoding the
// compiler assumes for the source.
const std::string kDash = "\xE2\x80\x94";

TEST_F(DispatchTest, FatalConditionsWriteTheCrashTextAndExitWithOne) {
    const FatalCase cases[] = {
        {"break", [](cpu_state& c) { report_guest_break(&c, 0x12345, 0x80010000); },
         "BREAK @ PC=0x80010000, code=0x12345\n"},
        {"failed-boot break outside the boot ROM",
         [](cpu_state& c) { report_guest_break(&c, FAULT_BREAK_BOOT_FAILED, 0x80010000); },
         "BREAK @ PC=0x80010000, code=0xB0000\n"},
        {"overflow",
         [](cpu_state& c) {
             // The overflow report takes no pc argument, unlike the break report above, so the
             // address expected in the text has to be put into the cpu state first.
             c.pc = 0x80010004;
             report_guest_overflow(&c);
         },
         "OVERFLOW @ PC=0x80010004\n"},
        {"system call without a handler",
         [](cpu_state& c) {
             // Register 4 carries the call number. Numbers 1 to 3 are handled directly, as the run
             // loop tests show, while 7 needs a guest handler, and this case writes no handler
             // words at 0x80.
             c.r[4] = 7;
             c.pc = 0x80004440;
             hle_syscall(&c);
         },
         "SYSCALL 7 with no handler @ PC=0x80004440\n"},
        {"sentinel saved as a resume pc", [](cpu_state& c) { save_context_to_tcb(&c, kTcbA, 0x80000048); },
         "fatal: exception sentinel 0x80000048 persisted in TCB 0x00010100 resume PC (save_context_to_tcb)\n"},
        {"restart at 0", [](cpu_state&) { sched_restart_at(0); },
         "savestate restore: non-dispatchable resume PC 0x00000000\n"},
        {"restart at the sentinel", [](cpu_state&) { sched_restart_at(0x80000048); },
         "savestate restore: non-dispatchable resume PC 0x80000048\n"},
        {"thread without a resume pc",
         [](cpu_state& c) {
             // The current thread is in use but has 0 as its saved pc, so the run loop finds
             // nowhere to start. The expected text names kTcbA as 0x00010100.
             seed_threads(2, kTcbA);
             seed_tcb(kTcbA, TCB_IN_USE, 0);
             sched_run(&c);
         },
         "scheduler: TCB 0x00010100 has non-dispatchable resume PC 0x00000000\n"},
        {"33rd fiber thread",
         [](cpu_state& c) {
             // Fiber mode has to be chosen before the run, since only there does a guest thread
             // take a slot in the fiber table.
             hle_scheduler_set_default(0);
             // With 40 threads the TCB table is still not exhausted when the 33rd thread asks for
             // a fiber, so the fiber table is the limit that is hit.
             seed_threads(40, kTcbA);
             // TCBs lie 192 bytes apart, and each one is made runnable here with the same resume
             // pc.
             for (uint32_t i = 0; i < 40; ++i) seed_tcb(kTcbA + 192 * i, TCB_IN_USE, kChain);
             sched_run(&c);
         },
         "BIOS thread fiber table full\n"},
        {"unknown dispatch, fail-fast",
         [](cpu_state& c) {
             // The return address and the two arguments get different values, so a report that
             // mixed up ra, a0 and a1 would fail the comparison.
             c.r[31] = 0x80001234;
             c.r[4] = 1;
             c.r[5] = 2;
             bios_call(&c, 0x80006000);
         },
         "FAIL-FAST unknown dispatch: addr=0x80006000 phys=0x00006000 ra=0x80001234 a0=0x00000001 "
         "a1=0x00000002 " + kDash + " see psx_last_run_report.json\n(recompiler discovery gap: if addr is BIOS "
         "ROM, seed it " + kDash + " recompiler/seeds/ " + kDash + " and regen; PSX_FAIL_FAST_UNKNOWN_DISPATCH=0 "
         "to survive-and-log instead)\n"},
        {"address error",
         [](cpu_state& c) {
             // Only the return address is set. The zeros expected for v0, a0 and t9 are what
             // reset_machine leaves, and "hit #1" holds because each case reports from a new
             // child.
             c.r[31] = 0x80003000;
             report_address_error(&c, 0x80001001, 0x80002000);
         },
         "ADEL: addr=0x80001001 PC=0x80002000 ra=0x80003000 v0=0x00000000 a0=0x00000000 t9=0x00000000 (hit #1)\n"
         "  Callback table at 0x800DFEE0: [0]=0x00000000"},
    };
    // Each case has its own directory and child: a fatal stop ends its process, and files left by
    // one case must not satisfy the checks of the next.
    for (const FatalCase& c : cases) {
        vt_test::TempDir dir;
        const vt_test::ChildResult r = vt_test::run_in_child([&] {
            reset_machine();
            // The directory has to be set before the trigger runs, because both files are looked
            // for there once the child has ended.
            report_set_data_dir(dir.path().c_str());
            c.trigger(machine.cpu);
        });
        EXPECT_EQ(r.exit_code, 1) << c.name << "\n" << r.err;
        const std::string text = slurp(dir.path() + "/psx_crash.txt");
        // When the file is shorter than expected, substr returns what there is, so a missing or
        // cut-off text fails as a plain mismatch and does not throw.
        EXPECT_EQ(text.substr(0, c.crash_text.size()), c.crash_text) << c.name;
        // The run report names the first line of the fatal text as its reason.
        const std::string report = slurp(dir.path() + "/psx_last_run_report.json");
        // At most 24 characters of the reason are compared, or fewer if the line ends earlier. The
        // first case gives "BREAK @ PC=0x80010000, c". The limit also holds if a text had no
        // newline, because find then returns the largest size_t.
        const std::string first_line = c.crash_text.substr(0, std::min(c.crash_text.find('\n'), size_t(24)));
        // The pattern has no closing quote, since the reason in the report may go on past the
        // compared part.
        EXPECT_NE(report.find("\"reason\": \"" + first_line), std::string::npos) << c.name << "\n"
                                                                                 << report.substr(0, 200);
    }
}

TEST_F(DispatchTest, MisalignedDispatchReportsBothFormsInTheRamScan) {
    vt_test::TempDir dir;
    const vt_test::ChildResult r = vt_test::run_in_child([&] {
        reset_machine();
        report_set_data_dir(dir.path().c_str());
        // Plants the misaligned address once in RAM, at physical 0x100, which the scan must report
        // as 0x80000100. The aligned form 0x80006000 is not planted, so its scan must come back
        // empty.
        mem_write32(0x100, 0x80006002);
        machine.cpu.r[31] = 0x80001234;
        bios_call(&machine.cpu, 0x80006002);
    });
    EXPECT_EQ(r.exit_code, 1);
    const std::string text = slurp(dir.path() + "/psx_crash.txt");
    // Calling rfind with position 0 can only match at the very start, so a result of 0 means that
    // the text begins with these lines.
    EXPECT_EQ(text.rfind("DISPATCH FATAL: misaligned target 0x80006002\n  aligned form: 0x80006000\n"
                         "  physical:     0x00006002\n",
                         0),
              0u);
    EXPECT_NE(text.find("  $ra:          0x80001234\n"), std::string::npos);
    // The call is made directly after a reset, without the run loop, so there are no earlier
    // dispatches to list.
    EXPECT_NE(text.find("\n  dispatch_tail (last 0 of 0):\n"), std::string::npos);
    EXPECT_NE(text.find("\n  RAM scan for 0x80006002:\n    RAM[0x80000100] = 0x80006002\n"), std::string::npos);
    EXPECT_NE(text.find("\n  RAM scan for 0x80006000:\n    (not found in live PSX RAM)\n"), std::string::npos);
    EXPECT_NE(r.err.find("DISPATCH FATAL: misaligned target 0x80006002"), std::string::npos);
}

// Globals, because the server callbacks below are lambdas that capture nothing. Both are set
// before fatal_halt is called in the child.
int listening_answers;
bool second_fatal_pending;

TEST_F(DispatchTest, HaltServesDebugCommandsOnlyWhileTheTransportIsUp) {
    struct Case {
        const char* name;
        int answers;  // how many times the transport still listens
        int fatal_lines;
        const char* crash_text;
    } const cases[] = {
        {"no transport", 0, 0, ""},
        {"transport goes away", 3, 1, ""},
        {"second fatal while halted keeps the first text", 5, 2, "second\n"},
    };
    for (const Case& c : cases) {
        vt_test::TempDir dir;
        listening_answers = c.answers;
        // Only the case that expects two halt lines raises another fatal from inside the service
        // callback.
        const bool second = c.fatal_lines == 2;
        const vt_test::ChildResult r = vt_test::run_in_child([&] {
            report_set_data_dir(dir.path().c_str());
            fatal_debug_server server{};
            server.listening = [](int32_t* port) {
                *port = 4370;
                // The old value is tested and then decremented: with 3 the transport answers 1
                // three times and then 0. With 0 even the first question is answered no, so the
                // halt line is not printed.
                return int32_t(listening_answers-- > 0);
            };
            second_fatal_pending = second;
            server.service = [] {
                if (!second_fatal_pending) return;
                // Cleared before the call, because a halt entered by the second fatal may serve
                // commands through this same callback, which would then raise a fatal again and
                // again.
                second_fatal_pending = false;
                fatal_crash("second");
            };
            fatal_set_debug_server(&server);
            // A halt alone leaves no crash text, as the first two cases expect. The text "second"
            // in the last case comes from fatal_crash.
            fatal_halt("first");
        });
        EXPECT_EQ(r.exit_code, 1) << c.name;
        // The line names "first" in every case: a second fatal during the halt prints this line
        // again with the original reason, although the crash file holds the later text.
        const std::string line = "FATAL: first " + kDash +
                                 " emulation halted; TCP debug server stays live on port 4370 for post-mortem "
                                 "ring queries.\n";
        int lines = 0;
        // Counts the occurrences by searching on from one character past each match until none is
        // left.
        for (size_t at = r.err.find(line); at != std::string::npos; at = r.err.find(line, at + 1)) ++lines;
        EXPECT_EQ(lines, c.fatal_lines) << c.name << "\n" << r.err;
        EXPECT_EQ(slurp(dir.path() + "/psx_crash.txt"), c.crash_text) << c.name;
    }
}

TEST(CrashHandlers, StopRequestsExitCleanlyAndFaultsStillEndTheProcess) {
    // A child that ends normally has end_signal 0. One that is killed by a signal has exit_code -1
    // and the signal's number in end_signal.
    struct Case {
        const char* name;
        int sig;
        int exit_code;
        int end_signal;
        const char* origin;
    } const cases[] = {
        {"SIGTERM", SIGTERM, 0, 0, "signal_sigterm"},
        {"SIGINT", SIGINT, 0, 0, "signal_sigint"},
        {"SIGHUP", SIGHUP, 0, 0, "console_close"},
        {"SIGABRT", SIGABRT, -1, SIGABRT, "unknown"},
        {"SIGSEGV", SIGSEGV, -1, SIGSEGV, "unknown"},
    };
    for (const Case& c : cases) {
        vt_test::TempDir dir;
        const vt_test::ChildResult r = vt_test::run_in_child([&] {
            report_set_data_dir(dir.path().c_str());
            install_crash_handlers();
            // raise returns only after the handler has run, so reaching the next line means that
            // the handler came back. _exit skips the exit hooks, so that way out would not write
            // the "atexit" report either.
            std::raise(c.sig);
            _exit(99);  // the handler must not return into the program
        });
        EXPECT_EQ(r.exit_code, c.exit_code) << c.name;
        EXPECT_EQ(r.signal, c.end_signal) << c.name;
        // Every way out leaves a run report: the exit hook's, or the signal's.
        const std::string report = slurp(dir.path() + "/psx_last_run_report.json");
        // SIGSEGV is tested first because its end_signal is nonzero as well and would otherwise
        // fall into the "signal_6" branch, which is meant for SIGABRT. The stop requests end with
        // signal 0 and so expect "atexit".
        const std::string reason = c.end_signal == SIGSEGV ? "seh" : c.end_signal ? "signal_6" : "atexit";
        EXPECT_NE(report.find("\"reason\": \"" + reason + "\""), std::string::npos) << c.name;
        EXPECT_NE(report.find("\"exit_origin\": \"" + std::string(c.origin) + "\""), std::string::npos) << c.name;
    }
}

// Once the host frame runs, a stop waits for it (an exit from inside the handler can
// hang on a lock the interrupted code holds); without a safe point the grace ends it.
TEST(CrashHandlers, DeferredStopsEndAtTheSafePointOrAfterTheGrace) {
    // The first pass polls for the signal as a host frame would; the second never polls, so only
    // the grace period can end the child.
    for (const bool safe_point : {true, false}) {
        vt_test::TempDir dir;
        const vt_test::ChildResult r = vt_test::run_in_child([&] {
            report_set_data_dir(dir.path().c_str());
            defer_stop_signals();
            std::raise(SIGTERM);
            // Printed after the raise, this shows that the handler returned and did not exit by
            // itself. stderr is unbuffered, so the text gets out however the process ends.
            std::fputs("held\n", stderr);
            // pause returns whenever a handled signal arrives, hence the loop around it.
            if (!safe_point)
                for (;;) pause();
            // Taking the signal also clears it: the first call must give SIGTERM and the second 0,
            // and && guarantees that order. std::exit then runs the exit hooks, while a wrong
            // answer falls through to code 98.
            if (platform_take_stop_signal() == SIGTERM && platform_take_stop_signal() == 0) std::exit(0);
            _exit(98);
        });
        EXPECT_EQ(r.exit_code, 0) << safe_point;
        EXPECT_NE(r.err.find("held\n"), std::string::npos) << safe_point;
        const std::string report = slurp(dir.path() + "/psx_last_run_report.json");
        EXPECT_NE(report.find("\"exit_origin\": \"signal_sigterm\""), std::string::npos) << safe_point;
    }
}

}  // namespace
