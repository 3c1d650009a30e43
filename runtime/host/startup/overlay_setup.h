/* Start-up's overlay step: the loader wired in, and with game.toml's overlay cache on the
 * overlay set-up run on a thread that start-up waits for. -1 to go on, else the exit
 * status ("morvelant: overlay cache init failed: ..." printed). */
#ifndef MORVELANT_HOST_OVERLAY_SETUP_H
#define MORVELANT_HOST_OVERLAY_SETUP_H
#include "host/startup/startup_state.h"
#include "overlays/autocompile/autocompile_setup.h"

int start_overlay_setup(const startup_state& s);
/* What the set-up is given: game.toml's overlay keys, the folders, the build's mark. */
OverlaySetupInputs overlay_setup_inputs(const startup_state& s);

#endif
