/* The keyboard (and mouse button) binds of the five pad players, read from and written
 * to keybinds.ini. Key codes: 0 none, 1..511 a scancode, 513..517 mouse buttons 1..5. */
#ifndef MORVELANT_INPUT_KEYBINDS_H
#define MORVELANT_INPUT_KEYBINDS_H
#include <stdint.h>

#define KEYBINDS_ACTIONS 24
#define KEYBINDS_PLAYERS 5
#define KEYBINDS_CODES 518
#define KEYBINDS_MOUSE_FIRST 513

typedef struct keybinds_player {
    int32_t keys[KEYBINDS_ACTIONS];
} keybinds_player;

#ifdef __cplusplus
extern "C" {
#endif

/* Sets the path from the folder and loads the file, or writes it when it cannot be read. */
void keybinds_init(const char* folder);
void keybinds_load_file(const char* path);
/* 1 when the file holds the current keys; a failed write keeps the old file and says why
 * on standard error. */
int keybinds_write_file(const char* path);
int keybinds_save(void);
const char* keybinds_path(void);

int32_t keybinds_primary_key(int player, int action);
int32_t keybinds_secondary_key(int player, int action);
void keybinds_set_primary(int player, int action, int32_t code);
void keybinds_set_secondary(int player, int action, int32_t code);
void keybinds_reset_player(int player);
/* Every player back to the defaults, with no marks (for a fresh start). */
void keybinds_reset_all(void);

int32_t keybinds_parse_key(const char* name);
/* "Mouse1".."Mouse5", the scancode's name, or "None". */
const char* keybinds_key_name(int32_t code);
const char* keybinds_action_name(int action);
const char* keybinds_action_label(int action);

/* `state` is the 512-entry keyboard state indexed by scancode. */
int keybinds_code_down(const uint8_t* state, int32_t code, int player_index);
int keybinds_action_down(const uint8_t* state, int player, int action);
uint16_t keybinds_buttons(const uint8_t* state, int player);
void keybinds_sticks(const uint8_t* state, int player, uint8_t sticks[4]);
int keybinds_dpad_down(const uint8_t* state, int player);
void keybinds_filtered_keys(const uint8_t* state, uint8_t out[512]);

void keybinds_mark_release(int player, int32_t code);
void keybinds_clear_release(int player, int32_t code);
int keybinds_release_pending(int player, int32_t code);

#ifdef __cplusplus
}
#endif
#endif
