/* The neighbours that start-up calls and whose subsystems are not built yet, in their
 * inactive or plainest form: the game
 * layer's bindings and save hooks, achievements, mods, overlays and the
 * language disc. Their own issues replace this file. */
#ifndef MORVELANT_HOST_STANDINS_H
#define MORVELANT_HOST_STANDINS_H
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

struct user_settings;

void vantorque_apply_bindings(const user_settings& settings);
bool vantorque_start_language_disc();
/* The game layer's reset after a state load: nothing to reset without one. */
void vantorque_state_loaded();
/* The game layer's save hooks: no save waits, nothing to prepare or note. */
int vantorque_save_must_wait();
void vantorque_before_state_save();
void vantorque_state_saved(int success);
/* The achievements layer's answer: without one every load is allowed. */
bool achievements_state_load_allowed();

/* The host settings the mod plan selects. */
bool host_apply_mod_settings(bool netplay);
/* 1 when no title netplay profile is active or it allows rollback: none is registered
 * without the mod runtime's title profiles. */
int netplay_profile_allows_rollback();

#endif
