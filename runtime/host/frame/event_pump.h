/* The host's event pump: window and mouse events to their owners, then the keyboard
 * hotkeys (save-state slots on F1-F12, the hotkey map's actions, disc reinsert, volume
 * and the fullscreen toggle) and gamepads added or removed. */
#ifndef MORVELANT_HOST_EVENT_PUMP_H
#define MORVELANT_HOST_EVENT_PUMP_H
#include <cstdint>

struct platform_sdl_event;

/* The owners the pump hands to; an empty entry does nothing (and consumes nothing). */
struct host_event_hooks {
    /* The game layer's key hook: true consumes a press. */
    bool (*game_key)(int scancode, int32_t keycode, bool pressed, bool modifier_free);
    /* The host hooks' event filter and menu provider: true consumes the event. */
    bool (*filter)(const platform_sdl_event* event);
    void (*toggle_rewind)(void);
    bool (*rewind_open)(void);
    bool (*savestate_menu_open)(void);
    void (*savestate_menu_close)(void);
    void (*savestate_menu_open_by_key)(int32_t keycode);
    void (*reinsert_disc)(const char* reason);
    /* Save and load requests for slots 0..11. */
    void (*request_save)(int slot);
    void (*request_load)(int slot);
};
void host_set_event_hooks(const host_event_hooks* hooks);

/* What the pump toggles that the renderer and the window code read. */
struct host_event_state {
    bool scanlines_on = false;
    int configured_fullscreen = 0;  // 1 borderless, 2 exclusive; 0 none configured
    uint32_t window_id = 0;         // 0: events of any window
};
host_event_state& host_events();

/* Drains the queue; answers false (a quit ends the process in order). */
bool host_pump_events();
/* Runs one event through the pump's rules. */
void host_handle_event(const platform_sdl_event& event);
/* The Fullscreen hotkey: windowed from a fullscreen mode, else the configured one. */
bool host_toggle_fullscreen();
/* The window mode in force: 0 windowed, 1 borderless, 2 exclusive. */
int host_window_mode_in_force();

#endif
