// The host services the live-apply tests set up, kept apart from the menu's service table
// (whose display-settings record shares the host's name).
#pragma once
#include <cstdint>

namespace live_apply_test {

// The host as start-up leaves it on the OpenGL renderer with the player's request, and
// the live scale entry given (null: none).
void host_on_opengl(int32_t player_request);
void host_set_live(int (*live_scale)(int32_t scale));
// A new run: no request applied yet.
void host_new_run();
int32_t host_applied_request();
// The player picks an internal resolution in the display settings.
void host_player_chooses(int32_t request);

}  // namespace live_apply_test
