/*
 * Links two runs of the program through kVariable: the old one starts a copy as it exits, and the
 * copy waits for it to end.
 */
#include "game/glue/restart.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/restart.h"

namespace vantorque::restart {

int request() {
    static std::once_flag once;
    static bool registered = false;
    // Registered once however often it is requested; a second registration would start a second
    // copy at exit.
    std::call_once(once, [] { registered = std::atexit([] { start_again(); }) == 0; });
    return registered ? 1 : 0;
}

void start_again() {
    const int error = platform_start_copy_of_self(kVariable);
    if (error) std::fprintf(stderr, "vantorque: the game could not be started again (error %lu)\n", (unsigned long)error);
}

void wait_for_previous(int wait_ms) {
    const int result = platform_wait_for_process_in(kVariable, wait_ms);
    // Any other result, such as the wait running out, ends this copy.
    if (result == PLATFORM_WAIT_NONE || result == PLATFORM_WAIT_ENDED) return;
    std::fprintf(stderr, "vantorque: the game before this one has not closed, so this one does not start beside it\n");
    std::exit(1);
}

}  // namespace vantorque::restart
