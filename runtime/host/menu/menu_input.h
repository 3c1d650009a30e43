/* What the modal loops read of the host: the clock, keys, player 1's pad word, the left
 * stick, held inputs, events, the sleep and the paused redraw. One table, filled from the
 * platform by default; tests give their own. Also the two hold-off timers (mouse capture
 * and the guest-pad input guard) that a closed overlay or a load arms. */
#ifndef MORVELANT_HOST_MENU_INPUT_H
#define MORVELANT_HOST_MENU_INPUT_H
#include <stdint.h>

struct platform_sdl_event;

/* Scancodes (USB usage numbers, as SDL numbers them). */
enum {
    HOST_KEY_A = 4, HOST_KEY_L = 15, HOST_KEY_S = 22, HOST_KEY_1 = 30, HOST_KEY_0 = 39,
    HOST_KEY_RETURN = 40, HOST_KEY_ESCAPE = 41, HOST_KEY_BACKSPACE = 42, HOST_KEY_SPACE = 44,
    HOST_KEY_MINUS = 45, HOST_KEY_EQUALS = 46, HOST_KEY_F7 = 64, HOST_KEY_F8 = 65,
    HOST_KEY_RIGHT = 79, HOST_KEY_LEFT = 80, HOST_KEY_DOWN = 81, HOST_KEY_UP = 82,
    HOST_KEY_KP_ENTER = 88, HOST_KEY_LSHIFT = 225, HOST_KEY_RSHIFT = 229,
};
/* The hotkeys the loops know. */
enum { HOST_HOTKEY_REWIND = 5, HOST_HOTKEY_SAVESTATE_MENU = 6 };

/* PlayStation button bits (active low in a button word). */
enum {
    PS_BTN_SELECT = 1u << 0, PS_BTN_R3 = 1u << 2, PS_BTN_UP = 1u << 4, PS_BTN_RIGHT = 1u << 5,
    PS_BTN_DOWN = 1u << 6, PS_BTN_LEFT = 1u << 7, PS_BTN_CIRCLE = 1u << 13, PS_BTN_CROSS = 1u << 14,
    PS_BTN_SQUARE = 1u << 15,
};

struct host_menu_input_ops {
    uint64_t (*now_ms)(void);
    int (*key_down)(int scancode);
    /* Player 1's button word, active low (0xFFFF without a pad). */
    uint16_t (*pad1_word)(void);
    /* The open gamepad's left stick X, 0 without one. */
    int (*pad1_stick_x)(void);
    /* A confirm key, a keyboard-bound pad 1 button or any gamepad button held. */
    int (*confirm_held)(void);
    /* Any key, mouse button or pad button held. */
    int (*any_held)(void);
    /* The save-state-menu pad binding held. */
    int (*menu_binding_held)(void);
    /* Whether a key-down (key code, scancode, with the modifiers held now) is the hotkey. */
    int (*is_hotkey)(int hotkey, int32_t keycode, int scancode);
    int (*poll_event)(struct platform_sdl_event* out);
    void (*sleep_ms)(int ms);
    void (*redraw)(void);
    /* A modal loop's entry stops the pads' motors. */
    void (*stop_haptics)(void);
    /* A closing menu keeps the keys and buttons held now from the game until released. */
    void (*hold_back_held)(void);
};
/* Null puts back the platform's table. */
void host_menu_set_input(const host_menu_input_ops* ops);
const host_menu_input_ops& host_menu_input();

/* The platform's pad word of player 1 (the keyboard binds or the slot's gamepad mapping;
 * stick axes 0..3 never count, triggers past the dead zone do, and a button hidden by
 * the pad hotkeys does not). */
uint16_t host_menu_platform_pad1_word();

/* Hold-off: at least `short` ms and, while an input stays held, up to `long` ms. */
struct host_hold_off {
    uint64_t short_deadline = 0, long_deadline = 0;
};
void host_hold_off_arm(host_hold_off* h, uint64_t now_ms);
/* True while held off; once false both deadlines are cleared. */
bool host_hold_off_active(host_hold_off* h, uint64_t now_ms, bool input_held);

/* The mouse recapture hold-off and the guest-pad input guard. */
host_hold_off& host_mouse_hold_off();
host_hold_off& host_input_guard();
/* Arms the mouse hold-off from now. */
void host_mouse_hold_off_arm();
/* True while the guard holds guest pad input back. */
bool host_input_guard_active();

#endif
