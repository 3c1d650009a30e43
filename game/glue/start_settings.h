/* What start-up asks of the game layer about the player's settings. */
#ifndef VANTORQUE_GAME_START_SETTINGS_H
#define VANTORQUE_GAME_START_SETTINGS_H

struct user_settings;

/* Completes the game layer's settings with their defaults and clamps the in-between
 * frame rate, in place. */
void vantorque_complete_settings(user_settings& settings);
/* Applies the game layer's start settings; true when they ask to skip the intro (the
 * settings' skip_intro, unless PSX_VANTORQUE_SKIP_INTRO decides alone). */
bool vantorque_apply_start_settings(const user_settings& settings);
/* After the save-state slots are configured: false when the language disc the launcher asked
 * for cannot be started (the language module printed why). */
bool vantorque_start_language_disc();
/* PSX_VANTORQUE_SKIP_INTRO set, non-empty and not starting with '0'. */
bool vantorque_skip_intro_requested();

#endif
