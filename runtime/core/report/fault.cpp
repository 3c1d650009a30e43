// The fatal stop, the crash text and the process handlers.
#include "core/report/fault.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/report/report_paths.h"
#include "core/report/report_sources.h"
#include "core/report/run_report.h"
#include "platform/crash_handlers.h"
#include "platform/native_fault.h"
#include "platform/sleep.h"

namespace {

struct FaultState {
    const char* origin = "unknown";
    fatal_debug_server debug;
    int32_t address_errors;
    int defer_stop;
    int32_t boot_failed;
    uint32_t boot_result;
};

FaultState F;

void on_stop_request(int sig) {
    F.origin = sig == SIGINT ? "signal_sigint" : sig == SIGTERM ? "signal_sigterm" : "signal_soft";
}

void on_abort(int sig) { run_report_signal(sig, nullptr); }

// Unlike on_abort, which passes no fault record, this decodes the signal's info and context first;
// the record lives only until the handler returns.
void on_fault(int sig, const void* info, const void* context) {
    platform_native_fault record;
    platform_native_fault_from_signal(&record, sig, info, context);
    run_report_signal(sig, &record);
}

void on_terminal_closed() { F.origin = "console_close"; }

}  // namespace

extern "C" {

void fatal_crash(const char* text) {
    char path[REPORT_PATH_MAX];
    // The file comes first because fatal_halt does not return; if it cannot be opened, the stop
    // goes ahead without it.
    if (FILE* f = std::fopen(data_path("psx_crash.txt", path, sizeof path), "w")) {
        std::fprintf(f, "%s\n", text ? text : "(fatal)");
        std::fclose(f);
    }
    fatal_halt(text);
}

void fatal_crashf(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fatal_crash(text);
}

void fatal_halt(const char* text) {
    run_report_fatal_stop(text);  // the first time only: report and fatal dump
    // Takes the recorded reason, not the argument, with "(fatal)" when none is recorded.
    const char* first = report_fatal_text() ? report_fatal_text() : "(fatal)";
    int32_t port = 0;
    if (!F.debug.listening || !F.debug.listening(&port)) {
        // The reason's first line on the console too: an exit code alone does not say why.
        std::fprintf(stderr, "FATAL: %.*s\n", int(std::strcspn(first, "\n")), first);
        std::fflush(stderr);
    } else {
        std::fprintf(stderr,
                     "FATAL: %s \xE2\x80\x94 emulation halted; TCP debug server stays live on port %d for "
                     "post-mortem ring queries.\n",
                     first, port);
        std::fflush(stderr);
        // Serve only while the transport stays up: a stop must never hang the process.
        while (F.debug.listening(&port)) {
            if (F.debug.service) F.debug.service();
            // Without the 1 ms sleep, waiting for commands would keep a host core busy.
            host_sleep_us(1000);
        }
    }
    platform_process_exit(1);
}

void fatal_set_exit_origin(const char* name) {
    if (name) F.origin = name;
}

const char* fatal_exit_origin(void) { return F.origin; }

const char* guest_exit_origin(uint32_t v0) {
    if (v0 == GUEST_EXIT_PAD_START) return "pad_start";
    if (v0 == GUEST_EXIT_FRAME_LIMIT) return "frame_limit";
    return "guest_return";
}

// The reasons of the project's boot ROM, by its result code (the first two let it run
// its own body instead, so they never end a boot).
const char* boot_failure_text(uint32_t code) {
    static const char* const texts[] = {
        nullptr,
        "no CD-ROM controller answers",
        "the drive reports no disc or an open shell",
        "a drive command failed or went unanswered",
        "no ISO 9660 volume at sector 16 of the disc",
        "a malformed directory record or extent",
        "no SYSTEM.CNF in the disc's root folder",
        "SYSTEM.CNF has no usable BOOT line",
        "the boot file SYSTEM.CNF names is not on the disc",
        "no PS-X EXE named by SYSTEM.CNF: the boot file does not begin with \"PS-X EXE\"",
        "the PS-X EXE's text or BSS lies outside the loadable RAM or the file",
    };
    // The code is the index, so the order of the texts matters: 10 is the last entry and 11 gives
    // null, as does 0 through its null slot.
    return code < sizeof texts / sizeof texts[0] ? texts[code] : nullptr;
}

void fatal_set_debug_server(const fatal_debug_server* server) {
    // Copies the callbacks, so the caller's struct need not live on; null clears them, and
    // fatal_halt then takes its plain console path.
    F.debug = server ? *server : fatal_debug_server{};
}

void install_crash_handlers(void) {
    platform_crash_callbacks cb{};
    cb.defer_stop = F.defer_stop;
    cb.stop_request = on_stop_request;
    cb.abort_signal = on_abort;
    cb.fault = on_fault;
    cb.terminal_closed = on_terminal_closed;
    cb.at_exit = run_report_at_exit;
    report_source.exit_origin = fatal_exit_origin;  // a held stop is served inside the install
    platform_install_crash_handlers(&cb);
}

void defer_stop_signals(void) {
    // The flag must be set before the install, which copies it into the callbacks; after an
    // earlier install_crash_handlers this installs them again with deferral on.
    F.defer_stop = 1;
    install_crash_handlers();
}

void report_address_error(cpu_state* cpu, uint32_t address, uint32_t pc) {
    if (F.address_errors >= 3) return;
    char text[1024];
    size_t n = 0;
    auto add = [&](const char* format, auto... args) {
        // snprintf returns the length it wanted, not what it wrote, so n can pass the buffer size;
        // this test then skips further pieces and keeps sizeof text - n from wrapping.
        if (n < sizeof text) {
            const int k = std::snprintf(text + n, sizeof text - n, format, args...);
            if (k > 0) n += size_t(k);
        }
    };
    add("ADEL: addr=0x%08X PC=0x%08X ra=0x%08X v0=0x%08X a0=0x%08X t9=0x%08X (hit #%d)\n  Callback table at 0x800DFEE0:",
        address, pc, cpu->r[31], cpu->r[2], cpu->r[4], cpu->r[25], F.address_errors + 1);
    // Eleven words: i = 10 reads 0x800DFF08, right before the mask word at 0x800DFF0C.
    for (uint32_t i = 0; i <= 10; ++i) add(" [%u]=0x%08X", i, cpu->read32(0x800DFEE0u + 4 * i));
    add("\n  Mask=0x%08X s0=0x%08X s1=0x%08X s2=0x%08X", cpu->read32(0x800DFF0Cu), cpu->r[16], cpu->r[17],
        cpu->r[18]);
    ++F.address_errors;
    fatal_crash(text);
}

void report_guest_break(cpu_state* cpu, uint32_t code, uint32_t pc) {
    // The ROM counts through any segment: 0xBFC00180 becomes 0x1FC00180, offset 0x180, below
    // 0x80000. A RAM address lies under the base, wraps to a large value and fails.
    const bool in_rom = (pc & 0x1FFFFFFFu) - 0x1FC00000u < 0x80000u;
    // Both tests are needed: the same code run from RAM is an ordinary guest BREAK and stops the
    // program.
    if (code == FAULT_BREAK_BOOT_FAILED && in_rom) {
        F.boot_failed = 1;
        F.boot_result = cpu->r[4];
        return;
    }
    // BREAK carries a 20-bit code, hence the mask.
    fatal_crashf("BREAK @ PC=0x%08X, code=0x%05X", pc, code & 0xFFFFF);
}

int32_t fault_boot_failed(uint32_t* result_code) {
    // *result_code is written only after a recorded failure, so callers must check the return
    // value first.
    if (F.boot_failed && result_code) *result_code = F.boot_result;
    return F.boot_failed;
}

void report_guest_overflow(cpu_state* cpu) { fatal_crashf("OVERFLOW @ PC=0x%08X", cpu->pc); }

void fault_reset(void) {
    // Also drops the debug server, the exit origin and the deferral flag, but does not reinstall
    // the process handlers.
    F = FaultState{};
    fault_dispatch_reset();
}

}  // extern "C"
