// The transport's side of the processor while no transport is built: it never listens,
// so the dispatcher has no mailbox and every poll returns at once.
#include "debug/debug_internal.h"

extern "C" {

int debug_transport_start(int32_t) { return 0; }
void shutdown_debug_transport(void) { debug_detail::mailbox_close(); }

void debug_server_status(int32_t* listening, int32_t* port) {
    if (listening) *listening = 0;
    if (port) *port = DEBUG_DEFAULT_PORT;
}

int debug_client_connected(void) { return 0; }
int32_t debug_server_clients_dropped(void) { return 0; }
int64_t debug_server_send_stall_ms(void) { return 0; }

}  // extern "C"
