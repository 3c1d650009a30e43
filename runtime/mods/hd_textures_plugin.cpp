// The built-in feature psx.hd-textures: its activation starts the texture-pack session on
// the pack folder the plan gave the feature, with the feature's two switches.
#include "mods/hd_textures_plugin.h"

#include <cstdio>
#include <cstring>

#include "mods/feature_values.h"
#include "mods/hook_registry.h"
#include "texpacks/session/texpack_session.h"

namespace {

// An option that isn't given and one given another value both return false, so given tells them
// apart. Only the exact text "true" counts.
bool option_is_true(const char* option, bool* given) {
    char value[16];
    *given = mod_current_feature_option(option, value, sizeof value) != 0;
    return *given && std::strcmp(value, "true") == 0;
}

void activate() {
    bool given = false;
    const bool dumping = option_is_true("dump", &given);
    // The call fills given before the right side of || reads it, so a missing replacements option
    // means on and "false" means off. A missing dump option means off.
    const bool replacements = option_is_true("replacements", &given) || !given;
    char folder[4096];
    if (!mod_feature_resource_path("pack", folder, sizeof folder)) {
        std::fprintf(stderr, "morvelant: HD textures require a selected pack folder\n");
        return;
    }
    char error[512];
    // Activation returns nothing, so a failed start is only reported on stderr and arming
    // continues.
    if (!texpack_session_reload(folder, replacements, dumping, error, sizeof error)) {
        std::fprintf(stderr, "morvelant: HD textures: %s\n", error);
        return;
    }
    std::printf("morvelant: HD textures: %s (replacements %s, dumping %s)\n", folder, replacements ? "on" : "off",
                dumping ? "on" : "off");
    std::fflush(stdout);
}

}  // namespace

void mod_register_hd_textures_plugin() { set_hook_group_activation(MOD_HD_TEXTURES_PLUGIN, activate); }
