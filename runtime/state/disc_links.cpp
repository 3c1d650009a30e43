// What a disc change asks of the save states: an empty rewind ring (its snapshots belong
// to the other disc), a fresh save-state menu picture and the slot names' disc token;
// and the menu's picture itself, which the overlays take through the roster.
#include "devices/cdrom/cdrom_roster.h"
#include "state/menu/savestate_menu.h"
#include "state/rewind/rewind.h"
#include "state/savestate.h"

extern "C" void savestate_fill_disc_links(disc_roster_links* links) {
    if (!links) return;
    links->rewind_clear = rewind_clear;
    links->menu_invalidate = savestate_menu_invalidate;
    links->set_disc_token = savestate_set_disc_token;
    links->menu_image = savestate_menu_image;
}
