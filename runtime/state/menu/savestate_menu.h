/* The save-state menu's 640x480 image and the rewind strip's 640x176 image, drawn in
 * software and redrawn only when marked dirty; the host composes them over the picture. */
#ifndef MORVELANT_STATE_SAVESTATE_MENU_H
#define MORVELANT_STATE_SAVESTATE_MENU_H
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SAVESTATE_MENU_WIDTH 640
#define SAVESTATE_MENU_HEIGHT 480
#define REWIND_STRIP_WIDTH 640
#define REWIND_STRIP_HEIGHT 176
#define SAVESTATE_MENU_STATUS_MAX 95

void savestate_menu_set_open(int open, int slot);
void savestate_menu_set_status(const char* text);
void savestate_menu_invalidate(void);
int savestate_menu_image(const uint32_t** pixels, int* width, int* height);
void savestate_menu_state(int* open, int* slot, int* has_status);
void savestate_menu_draw(uint32_t* pixels);
/* Tests: closed, slot 0, no status. */
void savestate_menu_reset(void);

/* The strip from the ring's pictures, selection and keys. */
void rewind_strip_draw(uint32_t* pixels);

/* Host hotkey texts (hotkey 5 rewind, 6 save-state menu); null falls back to F8 / F7. */
void menu_set_hotkey_text(const char* (*describe)(int hotkey));

#ifdef __cplusplus
}
#endif
#endif
