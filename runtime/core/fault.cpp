// The fatal stop, the crash text, the report folder and the process handlers.
#include "core/fault.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/freeze_watchdog.h"
#include "core/run_report.h"
#include "platform/crash_handlers.h"
#include "platform/sleep.h"

namespace {

// Ends the run on a fatal error and leaves reports behind. The guest error reporters format a text
// and pass it to fatal_crash, which writes the crash file and goes on to fatal_halt; that writes
// the run report and freeze dump once, serves the debug server while it listens, then exits. The
// platform's signal, fault and exit callbacks share the same state F, in which the first fatal
// text is kept and later ones do not replace it.
struct FatalState {
    char data_dir[REPORT_DATA_DIR_MAX + 1];
    bool reported;
    const char* text;      // the first fatal message
    char text_copy[16384 + 1];
    const char* origin = "unknown";
    fatal_debug_server debug;
    int32_t address_errors;
};

FatalState F;

// The first fatal message is the one the reports keep.
void record_first(const char* text) {
    if (F.text) return;
    std::snprintf(F.text_copy, sizeof F.text_copy, "%s", text ? text : "(fatal)");
    // Points into F's own buffer, so the caller's text may go away; a non-null pointer is also the
    // mark that a fatal was recorded.
    F.text = F.text_copy;
}

void on_stop_request(int sig) {
    // 2 and 15 are SIGINT and SIGTERM. Only the origin is noted here; nothing is stopped or
    // written.
    F.origin = sig == 2 ? "signal_sigint" : sig == 15 ? "signal_sigterm" : "signal_soft";
}

void on_abort(int sig) {
    char reason[32];
    std::snprintf(reason, sizeof reason, "signal_%d", sig);
    write_run_report(reason, nullptr);
    record_first(reason);
    // Passes F.text rather than the reason, so an earlier fatal message is the one dumped.
    freeze_dump_fatal(F.text);
}

void on_fault(int, const void* info) {
    write_run_report("seh", info);
    record_first("seh");
    freeze_dump_fatal(F.text);
}

void on_terminal_closed() { F.origin = "console_close"; }

void on_exit() {
    // After a fatal the report is already written, and an ordinary exit report must not follow it.
    if (!F.text) write_run_report("atexit", nullptr);
}

}  // namespace

extern "C" {

int32_t report_set_data_dir(const char* path) {
    // A path that is too long is refused and the earlier folder stays in force.
    if (!path || std::strlen(path) > REPORT_DATA_DIR_MAX) return 0;
    std::snprintf(F.data_dir, sizeof F.data_dir, "%s", path);
    return 1;
}

char* data_path(const char* name, char* buf, size_t size) {
    if (!buf || !size) return buf;
    if (F.data_dir[0]) {
        const int n = std::snprintf(buf, size, "%s/%s", F.data_dir, name);
        // snprintf returns the length it wanted, so a cut path shows up here and the bare name is
        // used instead. With a 16-byte buffer, "reports/psx_crash.txt" needs 21 characters and
        // falls back to "psx_crash.txt".
        if (n >= 0 && size_t(n) < size) return buf;
    }
    std::snprintf(buf, size, "%s", name);
    return buf;
}

void fatal_crash(const char* text) {
    char path[4096];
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
    if (!F.reported) {
        // Set before the reports are written, so a second fatal raised while writing them does not
        // start them again.
        F.reported = true;
        record_first(text);
        write_run_report(F.text, nullptr);
        freeze_dump_fatal(F.text);
    }
    int32_t port = 0;
    if (F.debug.listening && F.debug.listening(&port)) {
        std::fprintf(stderr,
                     "FATAL: %s \xE2\x80\x94 emulation halted; TCP debug server stays live on port %d for "
                     "post-mortem ring queries.\n",
                     F.text, port);
        std::fflush(stderr);
        // Serve only while the transport stays up: a stop must never hang the process.
        while (F.debug.listening(&port)) {
            if (F.debug.service) F.debug.service();
            host_sleep_us(1000);
        }
    }
    platform_process_exit(1);
}

void fatal_set_exit_origin(const char* name) {
    // Only the pointer is kept, so the name must outlive its use, as a string literal does.
    if (name) F.origin = name;
}

const char* fatal_exit_origin(void) { return F.origin; }
const char* fatal_text(void) { return F.text; }
int32_t fatal_reported(void) { return F.reported; }

void fatal_set_debug_server(const fatal_debug_server* server) {
    F.debug = server ? *server : fatal_debug_server{};
}

void install_crash_handlers(void) {
    platform_crash_callbacks cb{};
    cb.stop_request = on_stop_request;
    cb.abort_signal = on_abort;
    cb.fault = on_fault;
    cb.terminal_closed = on_terminal_closed;
    cb.at_exit = on_exit;
    platform_install_crash_handlers(&cb);
}

void report_address_error(cpu_state* cpu, uint32_t address, uint32_t pc) {
    if (F.address_errors >= 3) return;
    char text[1024];
    size_t n = 0;
    auto add = [&](const char* format, auto... args) {
        // n grows by the length wanted, so it can pass the buffer's end once a piece is cut; later
        // pieces are then dropped and the text stays terminated.
        if (n < sizeof text) {
            const int k = std::snprintf(text + n, sizeof text - n, format, args...);
            if (k > 0) n += size_t(k);
        }
    };
    add("ADEL: addr=0x%08X PC=0x%08X ra=0x%08X v0=0x%08X a0=0x%08X t9=0x%08X (hit #%d)\n  Callback table at 0x800DFEE0:",
        address, pc, cpu->r[31], cpu->r[2], cpu->r[4], cpu->r[25], F.address_errors + 1);
    // Eleven words, 0x800DFEE0 to 0x800DFF08; the mask read below is the word right after them.
    for (uint32_t i = 0; i <= 10; ++i) add(" [%u]=0x%08X", i, cpu->read32(0x800DFEE0u + 4 * i));
    add("\n  Mask=0x%08X s0=0x%08X s1=0x%08X s2=0x%08X", cpu->read32(0x800DFF0Cu), cpu->r[16], cpu->r[17],
        cpu->r[18]);
    // Counted before fatal_crash, which ends in a process exit.
    ++F.address_errors;
    fatal_crash(text);
}

void report_guest_break(cpu_state*, uint32_t code, uint32_t pc) {
    // The BREAK instruction's code field is 20 bits wide.
    fatal_crashf("BREAK @ PC=0x%08X, code=0x%05X", pc, code & 0xFFFFF);
}

void report_guest_overflow(cpu_state* cpu) { fatal_crashf("OVERFLOW @ PC=0x%08X", cpu->pc); }

void fault_reset(void) {
    // This also drops the report folder and the debug server, which have to be set again.
    F = FatalState{};
    fault_dispatch_reset();
}

}  // extern "C"
