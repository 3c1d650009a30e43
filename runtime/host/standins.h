/* The neighbours that start-up calls and whose subsystems are not built yet, in their
 * inactive or plainest form: the game layer's bindings, mods and overlays.
 * Their own issues replace this file. */
#ifndef MORVELANT_HOST_STANDINS_H
#define MORVELANT_HOST_STANDINS_H
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

struct user_settings;

void vantorque_apply_bindings(const user_settings& settings);

/* The host settings the mod plan selects. */
bool host_apply_mod_settings(bool netplay);
/* 1 when no title netplay profile is active or it allows rollback: none is registered
 * without the mod runtime's title profiles. */
int netplay_profile_allows_rollback();

#endif
