/* Hotkeys on the first slot's gamepad: chords of held buttons (Back plus a button or a
 * stick direction, or a mask of buttons) and the buttons hidden from the guest while
 * they serve as hotkeys. */
#ifndef MORVELANT_HOST_PAD_HOTKEYS_H
#define MORVELANT_HOST_PAD_HOTKEYS_H
#include <cstdint>

struct pad_hotkey_record {
    /* rewind, save-state menu, fast forward, fast-forward toggle */
    int32_t bindings[4] = {1272, 2040, 1528, 0};
    uint32_t direct_mask = 0;         // bit per action: single buttons work without Back
    bool rewind_direct_allowed = false;
    bool (*rewind_capture_suspended)(void) = nullptr;
    uint32_t reserved = 0, hidden_now = 0, hidden_held = 0;
};
pad_hotkey_record& host_pad_hotkeys();

bool host_pad_chord_pressed(int action, int32_t code);
void host_update_pad_hotkey_masks();
/* The slot's configured pad mode (0 none, 1 keyboard, 2 gamepad); 0 out of range. */
int host_pad_slot_mode(int slot);
/* The settings' code kept when it names a binding, else the default. */
int32_t validate_pad_hotkey_code(int32_t code, int32_t fallback);

#endif
