/* The mouse capture record: where a mouse-aiming client would take relative mode while a
 * control is held. No client exists, so relative mode is never taken; the record still
 * drops the press of a code marked must-release and clears the mark on its release. */
#ifndef MORVELANT_INPUT_MOUSE_CAPTURE_H
#define MORVELANT_INPUT_MOUSE_CAPTURE_H
#include <stdint.h>

enum {
    HOST_MOUSE_EVENT_OTHER = 0,
    HOST_MOUSE_EVENT_BUTTON_DOWN,
    HOST_MOUSE_EVENT_BUTTON_UP,
    HOST_MOUSE_EVENT_KEY_DOWN,
    HOST_MOUSE_EVENT_KEY_UP,
};

typedef struct host_mouse_event {
    int kind;
    int button;   /* mouse buttons 1..5 */
    int scancode; /* keys */
} host_mouse_event;

typedef struct host_mouse_capture {
    void* user;
    int (*set_relative)(void* user, int on);
    void (*mark_release)(void* user, int hold_kind);
    void (*message)(void* user, const char* text);
    int (*client_wants)(void* user);
    void (*client_event)(void* user, const host_mouse_event* event);
    void (*client_sticks)(void* user, uint8_t sticks[4]);
    void (*client_other)(void* user);
    int hold_kind;
    void* window;
    uint32_t window_id;
    uint16_t buttons;
    uint32_t flags;
    int relative_taken;
    uint64_t hold_started_ns, hold_changed_ns;
} host_mouse_capture;

#ifdef __cplusplus
extern "C" {
#endif

host_mouse_capture* host_mouse_record(void);
/* 1 means right mouse button, 2 Left Alt, anything else no hold. */
void host_mouse_set_hold_setting(int setting);
void host_mouse_reset(void);
void host_mouse_release(void);
void host_mouse_attach(void* window, int mode);
/* 1 when the host must drop the event. */
int host_mouse_handle_event(const host_mouse_event* event);
int host_mouse_capture_active(void);
void host_mouse_poll_pad(uint32_t flags, uint16_t* buttons, uint8_t sticks[4]);
/* The built-in relative-mode switch: on the attached window; without one it returns the
 * opposite of on. */
int host_mouse_set_relative(void* user, int on);
/* The built-in release marker: hold kinds 1..5 mouse buttons, 6 Escape, 7 Left Alt. */
void host_mouse_mark_release(void* user, int hold_kind);

#ifdef __cplusplus
}
#endif
#endif
