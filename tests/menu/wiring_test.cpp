// Start-up's menu wiring as the event pump meets it: the hotkeys reach their owners.
#include <gtest/gtest.h>

#include "devices/cdrom/cdrom_roster.h"
#include "host/frame/event_pump.h"
#include "host/frame/host_frame.h"
#include "host/menu/menu_provider.h"
#include "host/menu/menu_wiring.h"
#include "platform/sdl/sdl_events.h"

namespace {

TEST(MenuWiring, CtrlCReinsertsTheDisc) {
    disc_roster_reset();
    host_menu_start("VantorqueNative", "Vantorque");
    platform_sdl_event e{};
    e.kind = PLATFORM_SDL_EVENT_KEY_DOWN;
    e.keycode = 'c';
    e.scancode = 6;
    e.modifiers = 0x0040;  // left Ctrl
    host_handle_event(e);
    disc_change_record records[DISC_CHANGE_HISTORY];
    ASSERT_EQ(disc_roster_history(records), 1u);
    EXPECT_EQ(records[0].reason, DISC_CHANGE_HOTKEY_REINSERT);
    host_set_event_hooks(nullptr);
    host_set_frame_neighbours(nullptr);
    host_menu_reset();
    disc_roster_reset();
}

}  // namespace
