#include "host/host_teardown.h"

#include <cstdlib>

#include "core/dispatch/run_loop.h"
#include "debug/debug_server.h"
#include "devices/sio/memcard.h"

namespace {

struct Held {
    bool cards;
    bool at_exit;
};
Held held;

}  // namespace

void host_teardown() {
    shutdown_debug_transport();
    if (held.cards) {
        held.cards = false;
        memcard_flush_on_exit();
    }
    sched_clear_exit_request();
}

void host_teardown_hold_cards() { held.cards = true; }

void host_teardown_at_exit() {
    if (held.at_exit) return;
    held.at_exit = true;
    std::atexit(host_teardown);
}
