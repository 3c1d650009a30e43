/* The host side of the save-state menu: opening and closing, the modal loop that runs
 * instead of the guest while it is open, its keys and pad controls, acting on the chosen
 * slot and the status line. The picture and the slot files belong to state/. Main thread
 * only. */
#ifndef MORVELANT_HOST_SAVESTATE_MENU_HOST_H
#define MORVELANT_HOST_SAVESTATE_MENU_HOST_H
#include <stdint.h>

#define SAVESTATE_MENU_UNAVAILABLE "SAVE STATES ARE UNAVAILABLE IN THIS GAME MODE"
#define SAVESTATE_MENU_NETPLAY_GUEST "ONLY THE NETPLAY HOST CAN SAVE OR LOAD"

enum { HOST_KEY_MOD_SHIFT = 1 };

/* The key or 0 (pad binding) that opened it: toggles, unless the rewind overlay is open. */
void savestate_menu_open(int key);
void savestate_menu_close();
void savestate_menu_publish();
void savestate_menu_loop();
/* A key-down (key code, scancode, HOST_KEY_MOD_* bits, auto-repeat). */
void savestate_menu_key(int32_t keycode, int scancode, int modifiers, int repeat);
/* A key-up: the opening key's key-down events count again. */
void savestate_menu_key_up(int32_t keycode);
void savestate_menu_pad_step(uint64_t now_ms);
void savestate_menu_act(bool save);
bool savestate_menu_is_open();
int savestate_menu_slot();
/* The status line, or null for none. */
const char* savestate_menu_status_text();

/* Game mode and netplay as the menu sees them; empty entries: unlocked, ready, no
 * netplay. */
struct savestate_menu_gates {
    bool (*mode_locked)(void);
    bool (*title_netplay_on)(void);
    bool (*title_netplay_ready)(void);
    bool (*netplay_active)(void);
    bool (*netplay_host)(void);
    /* The netplay layer's save or load of a slot (true accepted). */
    bool (*netplay_request)(bool save, int slot);
};
void savestate_menu_set_gates(const savestate_menu_gates* gates);

/* Tests: closed, slot 0, no guards. */
void savestate_menu_host_reset();

#endif
