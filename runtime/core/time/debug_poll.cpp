#include "core/time/debug_poll.h"

namespace {
debug_poll_fn installed;
}

extern "C" {

void debug_poll_install(debug_poll_fn fn) { installed = fn; }

void debug_poll(void) {
    if (installed) installed();
}

}  // extern "C"
