// Start-up's hand-over to the mod runtime and the arming of its plan.
#pragma once
#include <string>

#include "core/time/slice.h"

struct startup_state;

// The mod runtime started from <data folder>/mods with the program's own packages and
// the session start's arming of the plan wired; false with the reason (the game then
// starts without mods).
bool startup_boot_mods(const startup_state& s, std::string* error);
// The chosen disc checked against the player's selection and the plan committed.
bool startup_check_mod_content(const startup_state& s, std::string* error);
/* With --netplay in place of the content check: the mods every player shares, or none;
 * false after its line when the plan cannot be had. */
bool startup_netplay_mods(const startup_state& s);
/* Fills the mod slots of the host services' neighbours with the mod menu's operations. */
void startup_mod_menu_slots();
// The save-state scope of the committed plan; false (the text printed) stops start-up.
bool startup_mods_save_scope(std::string* scope);

// Fills the slice's mod entries and installs the bus's and the GPU's.
void startup_mod_hooks(slice_hooks* extra);
// The plan the session start armed, handed to the dispatch tables the guest execution set
// up: its function overrides and the game-entry hook that writes its patches.
void startup_install_armed_plan();
// The game's own package in the armed plan, unless waived (netplay: the other player's
// plan); false (the text printed and shown) ends the run.
bool startup_check_game_package(bool waived);
