// The mod slots of the host services' neighbours: the in-game menu's requests become
// the mod menu's edits.
#include "host/menu/service_table.h"
#include "host/startup/mod_arming.h"
#include "mods/mod_menu.h"

void startup_mod_menu_slots() {
    // The in-game menu's mod requests, drained once per host frame.
    host_service_neighbours menu = host_service_neighbours_in_use();
    menu.netplay_option_allowed = [](const char* mod, const char* key, const char* choice, const char*) {
        return mod_menu_netplay_option_allowed(mod, key, choice) != 0;
    };
    menu.set_choice_option = [](const char* mod, const char* key, const char* choice, const char* value) {
        mod_menu_set_feature_option(mod, key, choice, value);
    };
    menu.set_option_value = [](const char* mod, const char* key, const char* choice, const char* value) {
        mod_menu_apply_option_live(mod, key, choice, value);
    };
    menu.set_bool_option = [](const char* mod, const char* key, bool on) {
        mod_menu_set_feature_enabled(mod, key, on);
    };
    menu.save_catalog = [] { mod_save_catalog_state(); };
    host_set_service_neighbours(&menu);
}
