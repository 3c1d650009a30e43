// The rewind settings record shared by the settings and the ring.
#ifndef MORVELANT_STATE_REWIND_INTERNAL_H
#define MORVELANT_STATE_REWIND_INTERNAL_H
#include "state/rewind/rewind.h"

namespace rewind_detail {
extern bool resolved;
extern rewind_settings settings;
}  // namespace rewind_detail

extern "C" void rewind_settings_reset();
// A failed allocation turns rewind off for the run.
inline void rewind_disable_for_run() { rewind_detail::settings.enabled = 0; }

#endif
