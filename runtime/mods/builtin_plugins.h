// The built-in feature plugins: each turns a feature of a mod package into host settings
// when the committed plan is armed. Some post requests into a record the host reads at
// start-up and again when a live callback asks it to re-apply them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/mod_enhancements.h"

namespace MorvelantV4 {

using PluginHostRequests = plugin_host_requests;
using PluginLiveCallback = int (*)();

// What the plugins hand to the host shell directly; the host fills it at start-up and an
// empty entry drops the request.
struct ModPluginHostServices {
    int (*load_acceleration)(uint32_t multiplier, uint32_t release_frames) = nullptr;
    int (*disc_speed)(uint32_t factor, uint32_t instant_budget) = nullptr;
    int (*bezel_artwork)(const char* path) = nullptr;
};
void mod_plugin_set_host_services(const ModPluginHostServices& services);

}  // namespace MorvelantV4

extern "C" {
int mod_plugin_register_live(const char* plugin_id, MorvelantV4::PluginLiveCallback callback);
// The live callback registered for the id, or null.
MorvelantV4::PluginLiveCallback mod_plugin_live_callback(const char* plugin_id);
void mod_plugin_host_requests_get(plugin_host_requests* out);
void mod_plugin_host_requests_clear(void);
void mod_plugin_set_filter_apply(void (*callback)(void));
void mod_plugin_set_resolution_apply(int (*callback)(int32_t code));
int mod_plugin_filter_apply_now(void);
int mod_plugin_resolution_apply_now(int32_t code);
// The GPU's widescreen UI margin: adaptive (-2) when flag is non-zero, else off.
void mod_set_adaptive_ui_margin(int flag);
}
