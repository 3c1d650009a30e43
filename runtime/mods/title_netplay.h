// A title netplay profile: a fixed, trusted shape of netplay for one game in place of the
// package negotiation. Nothing in this program registers one, so every query answers
// its value for the case without a profile unless a provider (or a test) registers one.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "mods/packages/mod_package_manager.h"

struct TitleNetplayProfile {
    const char* simulation_plugin;
    const char* profile_id;
    uint32_t allows_delay_sync;
    uint32_t ready;
    uint32_t boot_override;
    uint32_t view_modes;  // bit n allows view mode n (0 4:3, 1 16:9, 2 21:9)
    const char* renderer_plugin;
    int (*state_probe)(void);
    uint32_t needs_retained_textures;
    const char* settings_package;
    const char* settings_feature;
    const char* renderer_option;
    const char* renderer_value;
    const char* loading_package;
    const char* loading_feature;
    const char* loading_plugin;
};

extern "C" {
// Registers the profile (null takes it away); must come before start-up's netplay step.
void mod_title_netplay_register(const TitleNetplayProfile* profile);
const TitleNetplayProfile* mod_title_netplay_plugin(void);
int mod_title_netplay_active(void);
void mod_title_netplay_set_active(int flag);
int mod_title_netplay_ready(void);
int mod_title_netplay_has_state_probe(void);
int mod_title_netplay_state_probe(void);
int mod_title_netplay_renderer_ok(int renderer_kind);
int mod_title_netplay_needs_retained_textures(void);
int mod_title_netplay_allows_delay_sync(void);
int mod_title_netplay_select_view_mode(int mode);
int mod_title_netplay_view_mode(void);
void mod_title_netplay_set_loading_mode(int flag);
int mod_title_netplay_loading_mode(void);
int mod_title_netplay_set_settings_text(const char* text);
const char* mod_title_netplay_settings_text(void);
// out: 65 bytes.
int mod_title_profile_digest(const char* text, char* out);
}

namespace MorvelantV4 {
// Title netplay off, the loading mode cleared and the trusted settings text emptied.
void mod_title_netplay_reset();
// The view mode of a width:height aspect: 2 for 21:9, 1 for 16:9, else (and below 1) 0.
int mod_title_view_mode_of_aspect(int32_t width, int32_t height);
// The profile's own plan in place of the package negotiation; false with the reason.
bool mod_title_netplay_plan(const std::filesystem::path& disc, std::string* error);
// The player's catalog with everything off but the profile's loading feature.
ModPackageManager mod_title_loading_catalog(const TitleNetplayProfile& profile);
}  // namespace MorvelantV4
