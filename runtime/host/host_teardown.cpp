/*
 * Releases what the host side holds by running a replaceable table of steps, then ends the texture
 * pack session and lets the front end go. The shared record of what is still owed steers it:
 * start-up arms the shutdown and marks the cards as loaded, and each mark is cleared before its
 * work is done. An explicit teardown followed by the exit handler therefore runs the steps just
 * once, while the lines after them in host_teardown run on each call.
 */
#include "host/host_teardown.h"

#include <cstdlib>

#include "core/dispatch/run_loop.h"
#include "debug/server/debug_server.h"
#include "devices/input/host_pads.h"
#include "devices/input/mouse_capture.h"
#include "devices/sio/memcard.h"
#include "host/audio/audio_output.h"
#include "host/audio/host_audio.h"
#include "host/frame/front_end_state.h"
#include "host/menu/ingame_menu.h"
#include "host/menu/menu_provider.h"
#include "overlays/capture/overlay_capture.h"
#include "state/rewind/rewind.h"
#include "texpacks/session/texpack_session.h"

namespace {

struct Held {
    bool armed;
    bool cards;
    bool at_exit;
};
Held held;

void menu_detach() {
    host_menu_detach();
    ingame_menu_shutdown();
}

void cards_flush() {
    if (!held.cards) return;
    // Cleared before the write, so a second pass cannot flush the same cards again.
    held.cards = false;
    memcard_flush_on_exit();
}

// The capture's periodic writer joined, its pending snapshot and the preserve writer's
// queue written, then one last snapshot (the compile child is not built yet).
void overlays_stop() {
    overlay_capture_join_writer();
    overlay_capture_shutdown();
    overlay_capture_flush_shutdown();
}

void audio_stream_close() {
    if (!host_audio_open_now()) return;
    host_audio_clear();
    host_audio_close();
}

// Filled by position, so the entries must follow the field order of host_shutdown_steps. The order
// of running is set separately, by the list in host_shutdown.
const host_shutdown_steps kReal = {menu_detach,        host_mouse_reset,       rewind_shutdown,
                                   cards_flush,        overlays_stop,          audio_stream_close,
                                   audio_output_shutdown, host_input_close_slots, shutdown_debug_transport};
host_shutdown_steps steps = kReal;

}  // namespace

void host_set_shutdown_steps(const host_shutdown_steps* table) { steps = table ? *table : kReal; }

void host_shutdown() {
    if (!held.armed) return;
    // Disarmed before the first step, so a step that leads back here returns at once instead of
    // starting the release again.
    held.armed = false;
    for (void (*step)(void) : {steps.menu_detach, steps.mouse_reset, steps.rewind_free, steps.cards_flush,
                               steps.overlays_stop, steps.audio_stream_close, steps.audio_bridge_down,
                               steps.controllers_close, steps.debug_transport_close})
        if (step) step();
}

void host_teardown() {
    host_shutdown();
    // Pending texture dumps reach the disk before the program ends.
    texpack_session_destroy();
    host_front_end_release();
    sched_clear_exit_request();
}

void host_shutdown_arm() { held.armed = true; }

void host_teardown_hold_cards() {
    // Both marks are needed: without the arming, host_shutdown would return before it reached the
    // card step.
    held.cards = true;
    held.armed = true;
}

void host_teardown_at_exit() {
    if (held.at_exit) return;
    held.at_exit = true;
    std::atexit(host_teardown);
}
