/* The modal loops that hold the guest inside a host frame while the window stays alive:
 * the host pause (while the pause stack is held) and the rewind overlay. Both pump events
 * (a quit ends the run in order with status 0), redraw the last picture and sleep 8 ms a
 * pass (1 ms headless, where nothing is pumped or drawn); on leaving, mouse recapture is
 * held off so the input that closed them does not reach the game. */
#ifndef MORVELANT_HOST_PAUSE_LOOPS_H
#define MORVELANT_HOST_PAUSE_LOOPS_H
#include <stdint.h>

void host_pause_loop();
void rewind_pause_loop();
void rewind_menu_read_input(uint64_t now_ms);
/* Whether the mouse may stay captured; every caller passes -1. */
bool host_mouse_capture_mode(int argument);

/* One event of a modal loop: the mouse capture first, then the host event filter when
 * `filtered`; quit and window close end the run; gamepads are rescanned. Answers true
 * when the event is the loop's to handle further. */
struct platform_sdl_event;
bool host_modal_event(const platform_sdl_event& e, bool filtered);
/* The exit of a quit in a modal loop: the origin recorded, the orderly end, status 0. */
[[noreturn]] void host_modal_quit();
/* The end of every modal loop pass: a stop signal ends the run in order, and the debug
 * commands are served, so input they inject reaches the open menu. */
void host_modal_pass_end();

/* One hook per pause-loop pass (null: none); the debug commands may serve through it. */
void host_pause_set_pass_hook(void (*hook)(void));

/* The pause loop's effects on its neighbours; tests record them. Null puts back the
 * real ones (audio device, freeze watchdog, audio resynchronisation). */
struct host_pause_effects {
    void (*audio_paused)(bool paused);
    void (*watchdog_paused)(int flag);
    void (*audio_reset)(void);
};
void host_set_pause_effects(const host_pause_effects* effects);

#endif
