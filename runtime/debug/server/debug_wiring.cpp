// Where the processor meets the running program: the guest context, the polls, the
// fatal halt's view of the server, the dispatch traces and quit.
#include <cstdlib>

#include "core/dispatch/dispatch_hooks.h"
#include "core/dispatch/run_loop.h"
#include "core/report/fault.h"
#include "core/time/debug_poll.h"
#include "core/time/slice.h"
#include "debug/machine/dispatch_logs.h"
#include "debug/server/debug_internal.h"

void debug_install_report_sources();

namespace debug_detail {

namespace {

cpu_state* context;
QuitRequest quit_request = QuitRequest::none;
bool halted;

// A quit ends the run only after its answer is marked, so the transport still sends it.
void finish_quit() {
    switch (take_quit_request()) {
    case QuitRequest::none: return;
    case QuitRequest::stop_transport: shutdown_debug_transport(); return;
    case QuitRequest::orderly:
        fatal_set_exit_origin("tcp_quit");
        sched_request_exit();
        return;
    }
}

void poll() {
    dispatch_debug_command();
    finish_quit();
}

int32_t halt_listening(int32_t* port) {
    int32_t listening = 0;
    debug_server_status(&listening, port);
    return listening;
}

void halt_service() {
    halted = true;
    poll();
}

void unknown_dispatch(uint32_t target, uint32_t phys, uint32_t ra, uint32_t a0, uint32_t a1, uint32_t) {
    dispatch_miss_log_add(target, phys, ra, a0, a1);
}

}  // namespace

void request_quit(QuitRequest kind) { quit_request = kind; }

QuitRequest take_quit_request() {
    const QuitRequest kind = quit_request;
    quit_request = QuitRequest::none;
    return kind;
}

bool in_fatal_halt() { return halted; }

}  // namespace debug_detail

using namespace debug_detail;

extern "C" {

// The guest cycle profile starts with the first remembered context.
void gcp_init(void);

void debug_set_context(cpu_state* cpu) {
    context = cpu;
    gcp_init();
}
cpu_state* debug_context(void) { return context; }
uint32_t debug_context_ra(void) { return context ? context->r[31] : 0; }

void debug_slice_service(cpu_state*, uint32_t) {
    if (!mailbox()) return;
    sched_slice_nesting_adjust(1);
    poll();
    sched_slice_nesting_adjust(-1);
}

void debug_install(void) {
    debug_poll_install(poll);
    static const fatal_debug_server server = {halt_listening, halt_service};
    fatal_set_debug_server(&server);
    dispatch_hooks hooks = *dispatch_get_hooks();
    hooks.segment_crossing = trace_segment_crossing;
    hooks.unknown_dispatch = unknown_dispatch;
    hooks.segment_lookup = trace_segment_lookup;
    dispatch_set_hooks(&hooks);
    debug_install_report_sources();
}

}  // extern "C"
