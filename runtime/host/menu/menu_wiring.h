/* Start-up's one call into the menus once the front end is open: the frame's modal loops
 * and menu work, the settings-menu provider's attach and the overlay menu's start. */
#ifndef MORVELANT_HOST_MENU_WIRING_H
#define MORVELANT_HOST_MENU_WIRING_H

void host_menu_start(const char* argv0, const char* title);

#endif
