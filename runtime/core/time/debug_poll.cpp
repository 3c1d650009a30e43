/*
 * Keeps the one installed service that all polls test and call.
 */
#include "core/time/debug_poll.h"

extern "C" {

debug_poll_fn debug_poll_installed;

void debug_poll_install(debug_poll_fn fn) { debug_poll_installed = fn; }

void debug_poll(void) { debug_poll_inline(); }

}  // extern "C"
