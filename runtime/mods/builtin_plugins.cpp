// The eleven built-in plugins, registered among the program's static initialisers so
// that their ids are hook groups before the package scan asks for them.
#include "mods/builtin_plugins.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "core/bus/mem.h"
#include "devices/gte/pgxp/pgxp_options.h"
#include "gpu/wide/gpu_enhance.h"
#include "mods/feature_values.h"
#include "mods/hd_textures_plugin.h"
#include "mods/hook_registry.h"
#include "mods/plugin_options.h"

namespace MorvelantV4 {
namespace {

// All fields 0: nothing posted.
PluginHostRequests cleared_requests() {
    PluginHostRequests r;
    std::memset(static_cast<void*>(&r), 0, sizeof r);  // every field, the -1 defaults too
    return r;
}
// The single record that the posting plugins write and the host copies out. Values stay from one
// activation to the next until mod_plugin_host_requests_clear resets them.
PluginHostRequests posted = cleared_requests();
ModPluginHostServices host;
void (*filter_apply)() = nullptr;
int (*resolution_apply)(int32_t) = nullptr;

// The map is built on first use, so a registration made during static initialisation, even from
// another translation unit, finds it constructed.
std::map<std::string, PluginLiveCallback>& live_callbacks() {
    static std::map<std::string, PluginLiveCallback> callbacks;
    return callbacks;
}

// A fixed package and feature, or the running plan plugin's when package is null.
struct Source {
    const char* package;
    const char* feature;
};

// The option text, empty when not given or too long for `size` bytes.
std::string read(Source from, const char* option, size_t size = 16) {
    // The buffer bounds size: a caller may pass at most 32. The default of 16 counts the NUL, so
    // texts of up to 15 characters are read.
    char buffer[32];
    const int given = from.package ? mod_feature_option(from.package, from.feature, option, buffer, size)
                                   : mod_current_feature_option(option, buffer, size);
    return given ? std::string(buffer) : std::string();
}

// A positive integer option, else `otherwise`.
uint32_t positive(Source from, const char* option, uint32_t otherwise) {
    long v = 0;
    return plugin_option_integer(read(from, option, 32), &v) && v > 0 ? uint32_t(v) : otherwise;
}

void request_load_acceleration(uint32_t multiplier, uint32_t frames) {
    if (host.load_acceleration) host.load_acceleration(multiplier, frames);
}
void request_disc_speed(uint32_t factor, uint32_t budget) {
    if (host.disc_speed) host.disc_speed(factor, budget);
}

// These package and feature ids look options up in the plan; the ids given to register_plugin name
// the activation hooks. The two sets are separate, so changing one does not change the other.
constexpr Source kFastLoading{"psx.enhancement.fast-loading", "fast-loading"};
constexpr Source kCdSpeed{"psx.enhancement.cd-speed", "cd-speed"};
constexpr Source kPgxp{"psx.enhancement.pgxp", "pgxp"};
constexpr Source kCurrent{nullptr, nullptr};
constexpr Source kCrt{"psx.enhancement.crt-filter", "crt-filter"};
constexpr Source kFiltering{"psx.enhancement.image-filtering", "image-filtering"};
constexpr Source kRewind{"psx.feature.rewind", "rewind"};
constexpr Source kResolution{"psx.enhancement.internal-resolution", "internal-resolution"};

// A multiplier of 0 is sent for uncapped loading. The other path cannot send 0, because positive
// replaces a zero, negative or missing option with 4.
void fast_loading() {
    if (read(kFastLoading, "uncapped") == "true") return request_load_acceleration(0, 0);
    request_load_acceleration(positive(kFastLoading, "multiplier", 4), 0);
}

// Instant mode sends factor 0 with a budget, 32 unless a positive one is given. Otherwise the
// factor is sent, 4 unless a positive one is given, with a budget of 0.
void cd_speed() {
    if (read(kCdSpeed, "instant") == "true") return request_disc_speed(0, positive(kCdSpeed, "instant_budget", 32));
    request_disc_speed(positive(kCdSpeed, "multiplier", 4), 0);
}

// These requests go straight to PGXP and not through posted. A missing option reads as empty and
// so counts as off.
void pgxp() {
    const bool culling = read(kPgxp, "culling") == "true";
    const bool cpu = read(kPgxp, "cpu_mode") == "true";
    pgxp_plugin_request(1, cpu, culling);
}

void bezel() {
    char path[1024];
    // Among other cases this fails when the running feature has no artwork resource or when the
    // path with its NUL exceeds 1024 bytes. The host is then not called.
    if (!mod_feature_resource_path("artwork", path, sizeof path)) {
        std::printf("morvelant: bezel artwork enabled with no image selected\n");
        std::fflush(stdout);
        return;
    }
    if (host.bezel_artwork) host.bezel_artwork(path);
}

void eight_mb_ram() { mem_set_8mb_request(1); }

// Turns option texts into codes and posts them; nothing is applied here. The screen model is read
// with the full 32 bytes, so names longer than 15 characters fit.
void crt_filter() {
    posted.crt_filter = 1;
    posted.screen_model = plugin_option_code(PluginOption::screen_model, read(kCrt, "screen_model", 32));
    posted.scanlines = plugin_option_code(PluginOption::scanlines, read(kCrt, "scanlines"));
    posted.scanline_percent = plugin_option_code(PluginOption::scanline_strength, read(kCrt, "scanline_strength"));
}

void image_filtering() {
    posted.image_filtering = 1;
    posted.antialiasing = plugin_option_code(PluginOption::smoothing, read(kFiltering, "smoothing"));
    posted.texture_filter = plugin_option_code(PluginOption::texture_filtering, read(kFiltering, "texture_filtering"));
    posted.fmv_filter = plugin_option_code(PluginOption::fmv_filtering, read(kFiltering, "fmv_filtering"));
}

void enhanced_audio() { posted.enhanced_audio = 1; }

void rewind() {
    posted.rewind = 1;
    posted.rewind_size = plugin_option_code(PluginOption::rewind_buffer, read(kRewind, "buffer"));
    posted.rewind_interval = plugin_option_code(PluginOption::rewind_interval, read(kRewind, "interval"));
}

void internal_resolution() {
    // configure_video tests this flag and not the code, so a request whose code is 0 still counts
    // as one.
    posted.internal_resolution_request = 1;
    posted.internal_resolution = plugin_option_code(PluginOption::resolution, read(kResolution, "resolution"));
}

// The activation has to run first: it refreshes posted with the current option values before the
// host is asked to apply them. The result is 0 when no apply callback is set.
int filters_live(void (*activate)()) {
    activate();
    return mod_plugin_filter_apply_now();
}
int crt_filter_live() { return filters_live(crt_filter); }
int image_filtering_live() { return filters_live(image_filtering); }
int internal_resolution_live() {
    internal_resolution();
    return mod_plugin_resolution_apply_now(posted.internal_resolution);
}

void register_plugin(const char* id, HookCallback activate, PluginLiveCallback live = nullptr) {
    set_hook_group_activation(id, activate);
    // An id without a live callback stays out of the map, so mod_plugin_live_callback gives null
    // for it.
    if (live) mod_plugin_register_live(id, live);
}

// In the order the program has always registered them; fast loading and CD speed share
// one registration.
[[maybe_unused]] const bool registered = [] {
    register_plugin("psx.fast-loading", fast_loading);
    register_plugin("psx.cd-speed", cd_speed);
    register_plugin("psx.pgxp", pgxp);
    register_plugin("psx.bezel", bezel);
    register_plugin("psx.8mb-ram", eight_mb_ram);
    mod_register_hd_textures_plugin();
    register_plugin("psx.crt-filter", crt_filter, crt_filter_live);
    register_plugin("psx.image-filtering", image_filtering, image_filtering_live);
    register_plugin("psx.enhanced-audio", enhanced_audio);
    register_plugin("psx.rewind", rewind);
    register_plugin("psx.internal-resolution", internal_resolution, internal_resolution_live);
    return true;
}();

}  // namespace

// Replaces the whole set, so an entry left null in services clears one set earlier.
void mod_plugin_set_host_services(const ModPluginHostServices& services) { host = services; }

}  // namespace MorvelantV4

using namespace MorvelantV4;

extern "C" {

// Gives 0 and stores nothing for a null or empty id or a null callback. Registering an id again
// replaces its earlier callback.
int mod_plugin_register_live(const char* plugin_id, PluginLiveCallback callback) {
    if (!plugin_id || !*plugin_id || !callback) return 0;
    live_callbacks()[plugin_id] = callback;
    return 1;
}

PluginLiveCallback mod_plugin_live_callback(const char* plugin_id) {
    // A null id must stop here, since the map's key is a std::string, which cannot be made from
    // null.
    if (!plugin_id) return nullptr;
    const auto found = live_callbacks().find(plugin_id);
    return found == live_callbacks().end() ? nullptr : found->second;
}

void mod_plugin_host_requests_get(plugin_host_requests* out) {
    if (out) *out = posted;
}
void mod_plugin_host_requests_clear(void) { posted = cleared_requests(); }

// Null is accepted and removes the callback; mod_plugin_filter_apply_now then gives 0.
void mod_plugin_set_filter_apply(void (*callback)(void)) { filter_apply = callback; }
void mod_plugin_set_resolution_apply(int (*callback)(int32_t)) { resolution_apply = callback; }

// A result of 1 says that the callback was run, not that it succeeded, since it returns nothing.
int mod_plugin_filter_apply_now(void) {
    if (!filter_apply) return 0;
    filter_apply();
    return 1;
}

// Any non-zero answer becomes 1; 0 covers both a missing callback and one that gave 0.
int mod_plugin_resolution_apply_now(int32_t code) { return resolution_apply && resolution_apply(code) ? 1 : 0; }

void mod_set_adaptive_ui_margin(int flag) { gpu_ws_set_margin_mode(flag ? -2 : 0); }

}  // extern "C"
