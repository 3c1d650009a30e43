// sigaction-based handlers. The callbacks run inside signal handlers: they are the
// fatal path's last words, and the process ends right after them.
#include "platform/crash_handlers.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

platform_crash_callbacks callbacks;
bool installed;
constexpr unsigned kStopGraceSeconds = 3;
volatile sig_atomic_t stopping;
alignas(16) char fault_stack[64 * 1024];

void reraise_default(int sig) {
    signal(sig, SIG_DFL);
    raise(sig);
}

volatile sig_atomic_t pending_stop;  // the signal a safe point is to serve, 0 when none

void stop_now(int sig) {
    if (callbacks.stop_request) callbacks.stop_request(sig);
    std::exit(0);
}

// Exiting from inside the handler runs the exit handlers over whatever lock the
// interrupted code held (a GL driver's, say) and can hang there. The stop is handed to
// the program's next safe point; only if none comes in time does the handler's exit run.
void on_stop(int sig) {
    if (stopping) _exit(0);
    stopping = 1;
    if (!callbacks.defer_stop) stop_now(sig);
    pending_stop = sig;
    alarm(kStopGraceSeconds);
}

void on_stop_overdue(int) {
    if (pending_stop) stop_now(pending_stop);
}

void on_abort(int sig) {
    if (callbacks.abort_signal) callbacks.abort_signal(sig);
    reraise_default(sig);
}

void on_fault(int sig, siginfo_t* info, void* context) {
    if (callbacks.fault) callbacks.fault(sig, info, context);
    reraise_default(sig);
}

void on_hangup(int) {
    if (stopping) _exit(0);
    stopping = 1;
    if (callbacks.terminal_closed) callbacks.terminal_closed();
    std::exit(0);
}

void at_exit() {
    if (callbacks.at_exit) callbacks.at_exit();
}

void mask_stop_signals(int how) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(how, &set, nullptr);
}

void install(int sig, void (*handler)(int), int flags) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sa.sa_flags = flags;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

}  // namespace

extern "C" {

int platform_install_crash_handlers(const platform_crash_callbacks* cb) {
    callbacks = cb ? *cb : platform_crash_callbacks{};
    if (installed) return 0;
    installed = true;
    install(SIGALRM, on_stop_overdue, 0);
    install(SIGINT, on_stop, 0);
    install(SIGTERM, on_stop, 0);
    install(SIGABRT, on_abort, 0);
    install(SIGHUP, on_hangup, 0);

    stack_t alt{};
    alt.ss_sp = fault_stack;
    alt.ss_size = sizeof fault_stack;
    const bool alt_ok = sigaltstack(&alt, nullptr) == 0;
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) {
        struct sigaction sa {};
        sa.sa_sigaction = on_fault;
        sa.sa_flags = SA_SIGINFO | SA_RESETHAND | (alt_ok ? SA_ONSTACK : 0);
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
    const int rc = std::atexit(at_exit) == 0 ? 0 : -1;
    mask_stop_signals(SIG_UNBLOCK);  // a held stop is handled from here, with its report
    return rc;
}

void platform_hold_stop_signals(void) { mask_stop_signals(SIG_BLOCK); }
void platform_release_stop_signals(void) { mask_stop_signals(SIG_UNBLOCK); }

int platform_take_stop_signal(void) {
    const int sig = pending_stop;
    if (!sig) return 0;
    alarm(0);
    pending_stop = 0;
    if (callbacks.stop_request) callbacks.stop_request(sig);
    return sig;
}

void platform_process_exit(int code) {
    std::fflush(nullptr);
    _exit(code);
}

void platform_process_exit_normal(int code) { std::exit(code); }

}  // extern "C"
