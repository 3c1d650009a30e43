/* The host's keyboard hotkeys: eleven actions with up to four bindings each, read from
 * the [KeyMap] section of config.ini over built-in defaults, and the one gamepad shortcut
 * a game description may name. */
#ifndef MORVELANT_INPUT_HOST_KEYMAP_H
#define MORVELANT_INPUT_HOST_KEYMAP_H
#include <stddef.h>
#include <stdint.h>

enum {
    HOTKEY_FULLSCREEN = 0,
    HOTKEY_TURBO,
    HOTKEY_VOLUME_UP,
    HOTKEY_VOLUME_DOWN,
    HOTKEY_DISPLAY_PERF,
    HOTKEY_REWIND,
    HOTKEY_SAVE_STATE_MENU,
    HOTKEY_SCANLINES,
    HOTKEY_TURBO_TOGGLE,
    HOTKEY_CAPTURE_MARK,
    HOTKEY_OPEN_LAUNCHER,
    HOTKEY_COUNT, /* also "no action" */
};
enum { HOTKEY_MAX_BINDINGS = 4 };
enum { HOTKEY_MOD_SHIFT = 0x0003, HOTKEY_MOD_CTRL = 0x00C0, HOTKEY_MOD_ALT = 0x0300 };

typedef struct host_key_binding {
    int32_t keycode, scancode;
    uint32_t modifiers;
} host_key_binding;

typedef struct host_hotkey {
    host_key_binding bindings[HOTKEY_MAX_BINDINGS];
    int32_t count;
    uint8_t unbound;
} host_hotkey;

/* Pad hotkey actions, shared with the game description's direct shortcut. */
enum { PAD_HOTKEY_REWIND = 0, PAD_HOTKEY_SAVE_STATE_MENU, PAD_HOTKEY_FAST_FORWARD, PAD_HOTKEY_FAST_FORWARD_TOGGLE,
       PAD_HOTKEY_COUNT };

#ifdef __cplusplus
extern "C" {
#endif

const host_hotkey* host_keymap_table(void); /* HOTKEY_COUNT records */
/* Clears the table, reads the file when given and it opens, then fills the defaults. */
void host_keymap_load(const char* path);
/* config.ini beside the program, else in the working folder, else none. */
void host_keymap_load_default(void);
void host_keymap_defaults(void);
int host_keymap_action_from_name(const char* name);
/* Adds the bindings of a comma list ("Alt+Return, Ctrl+F") to an action. */
void host_keymap(int action, const char* text);
int host_keymap_matches(int action, int32_t keycode, int32_t scancode, uint32_t modifiers);
int host_keymap_held(int action, const uint8_t* keyboard, int keyboard_size, uint32_t modifiers);
const char* host_keymap_describe(int action, char* buffer, size_t size);

/* The gamepad shortcut values, 1000 + a mask of buttons; 0 while none is set. */
int32_t* host_pad_shortcut_values(void);
/* The direct shortcut chosen by the game description: action (-1 none) and button. */
int host_pad_shortcut_action(void);
int host_pad_shortcut_button(void);
void host_pad_shortcut_reset(void);
void parse_pad_hotkey_action(const char* shortcut, const char* button);

#ifdef __cplusplus
}
#endif
#endif
