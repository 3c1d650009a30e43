/* The host side's end, run on every way the game program ends: its returns from
 * host_main, the quits of the event loops and menus, the relaunch and, through the exit
 * handlers, the ends that call exit. host_shutdown is the ordered release; what it holds
 * is released once per run, so a second call frees nothing. */
#ifndef MORVELANT_HOST_TEARDOWN_H
#define MORVELANT_HOST_TEARDOWN_H

/* The orderly shutdown: menu provider and overlay, mouse, rewind store, memory cards,
 * overlays, audio stream, audio bridge, controllers, debug transport. */
void host_shutdown();
/* host_shutdown, then the front end (window, renderer, SDL) and the exit request. */
void host_teardown();

/* Start-up loaded the memory cards: the shutdown writes them back (and is armed). */
void host_teardown_hold_cards();
/* A run began: the next shutdown runs its steps. */
void host_shutdown_arm();

/* Registers host_teardown with the exit handlers (once). */
void host_teardown_at_exit();

/* The nine steps in order; tests record them. Null puts back the real ones. */
struct host_shutdown_steps {
    void (*menu_detach)(void);
    void (*mouse_reset)(void);
    void (*rewind_free)(void);
    void (*cards_flush)(void);
    void (*overlays_stop)(void);
    void (*audio_stream_close)(void);
    void (*audio_bridge_down)(void);
    void (*controllers_close)(void);
    void (*debug_transport_close)(void);
};
void host_set_shutdown_steps(const host_shutdown_steps* steps);

#endif
