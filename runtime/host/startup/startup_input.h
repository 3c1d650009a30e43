/* The host input's start-up: both slots from the game description and the settings,
 * the ports plugged in, and with a window the mapping file and the gamepads. */
#ifndef MORVELANT_HOST_STARTUP_INPUT_H
#define MORVELANT_HOST_STARTUP_INPUT_H
#include <string>

#include "host/startup/startup_state.h"

/* What the two slots start with: the players in use (1..2), each slot's device, pad
 * mode and deadzone (the player's over the title's, the title's modes when it locks
 * them), and the multitap's analog switch. */
struct pad_slot_choice {
    int players = 1;
    std::string device[2];
    int32_t mode[2] = {1, 1};
    int32_t deadzone[2] = {3277, 3277};
    bool multitap_analog = true;
};
pad_slot_choice startup_pad_choice(const game_config* game, const user_settings& settings);

void startup_host_input(const startup_state& s, bool with_window);

#endif
