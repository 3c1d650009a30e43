/*
 * Keeps copies of the pause reasons in a fixed stack whose depth alone decides whether the hold
 * loop goes on. The loop can end only if its pass, the debug service or other code pops the stack
 * or requests an exit.
 */
#include "core/time/host_pause.h"

#include <cstring>

#include "core/dispatch/run_loop.h"
#include "core/report/freeze_watchdog.h"
#include "core/time/debug_poll.h"
#include "platform/sleep.h"

namespace {

struct PauseStack {
    char reasons[HOST_PAUSE_MAX][32];
    int depth;
    host_pause_veto_fn veto;
};
PauseStack stack;

}  // namespace

extern "C" {

void host_pause_set_veto(host_pause_veto_fn veto) { stack.veto = veto; }

int host_pause_push(const char* reason) {
    if (!reason) reason = "host";
    if (stack.depth >= HOST_PAUSE_MAX || (stack.veto && stack.veto(reason))) return 0;
    char* slot = stack.reasons[stack.depth++];
    // Copies at most 31 bytes; strncpy adds no terminator to a longer reason, hence the next line.
    std::strncpy(slot, reason, sizeof stack.reasons[0] - 1);
    slot[sizeof stack.reasons[0] - 1] = '\0';
    return 1;
}

void host_pause_pop(void) {
    if (stack.depth > 0) --stack.depth;
}

int host_pause_depth(void) { return stack.depth; }

const char* host_pause_reason(int index) {
    return index >= 0 && index < stack.depth ? stack.reasons[index] : nullptr;
}

void host_pause_hold(void (*pass)(void), unsigned sleep_us) {
    watchdog_set_paused(1);
    while (stack.depth > 0 && !sched_exit_requested()) {
        if (pass) pass();
        debug_poll();
        host_sleep_us(sleep_us);
    }
    watchdog_set_paused(0);
}

void host_pause_reset(void) { stack = PauseStack{}; }

}  // extern "C"
