// What the host calls for each request of the in-game mod menu: edits of the player's
// selection, written to state.toml and resolved again for the next start, and options
// of plugins with a live callback changed at once.
#pragma once

extern "C" {
int mod_menu_set_feature_enabled(const char* package_id, const char* feature_id, int enabled);
int mod_menu_set_feature_option(const char* package_id, const char* feature_id, const char* option,
                                const char* value);
// 1 applied at once, 0 not (nothing changed), -1 refused during a netplay session.
int mod_menu_apply_option_live(const char* package_id, const char* feature_id, const char* option,
                               const char* value);
int mod_save_catalog_state(void);
// Whether a netplay session runs now; the host sets it (none: no session).
void mod_menu_set_session_query(int (*running)(void));
// A netplay session only takes a request that changes an option of a feature the
// committed plan has on.
int mod_menu_netplay_option_allowed(const char* package_id, const char* feature_id, const char* option);
}
