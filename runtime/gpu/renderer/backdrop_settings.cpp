// The backdrop settings at their start values.
#include "gpu/renderer/backdrop_settings.h"

extern "C" {

BackdropSettings backdrop_settings = {1, 0, 24, 1, 0};

void backdrop_settings_reset(void) { backdrop_settings = BackdropSettings{1, 0, 24, 1, 0}; }

}  // extern "C"
