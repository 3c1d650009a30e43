// The backdrop settings, each field a relaxed atomic word.
#include "gpu/renderer/backdrop_settings.h"

namespace {

BackdropSettings settings = {1, 0, 24, 1, 0};

// Load and store both walk this list, so a field added to the struct but not here would read as 0
// and never be stored.
constexpr int32_t BackdropSettings::*kFields[] = {&BackdropSettings::on, &BackdropSettings::pct,
                                                  &BackdropSettings::threshold, &BackdropSettings::mode,
                                                  &BackdropSettings::mirrored_pct};

}  // namespace

extern "C" {

BackdropSettings backdrop_settings_now(void) {
    BackdropSettings out{};
    // Each load is atomic alone, not the set: a reader can get a new pct beside an old threshold.
    for (const auto f : kFields) out.*f = __atomic_load_n(&(settings.*f), __ATOMIC_RELAXED);
    return out;
}

void backdrop_settings_store(const BackdropSettings* given) {
    for (const auto f : kFields) __atomic_store_n(&(settings.*f), given->*f, __ATOMIC_RELAXED);
}

void backdrop_settings_reset(void) {
    // Repeats the initial values of settings; change both together.
    const BackdropSettings start = {1, 0, 24, 1, 0};
    backdrop_settings_store(&start);
}

}  // extern "C"
