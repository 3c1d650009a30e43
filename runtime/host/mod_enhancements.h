/* The host enhancements that mods own: the built-in feature plugins post requests (CRT
 * filter, image filtering, enhanced audio, rewind, internal resolution) and start-up
 * applies them over the game description's defaults to the host settings. */
#ifndef MORVELANT_HOST_MOD_ENHANCEMENTS_H
#define MORVELANT_HOST_MOD_ENHANCEMENTS_H
#include <cstdint>
#include <string>

struct runtime_defaults;

/* What the plugins posted; a request flag of 0 means the group was not requested, -1 in
 * a value keeps the default. */
struct plugin_host_requests {
    int32_t crt_filter = 0, screen_model = -1, scanlines = -1, scanline_percent = 0;
    int32_t image_filtering = 0, antialiasing = -1, texture_filter = -1, fmv_filter = -1;
    int32_t enhanced_audio = 0;
    int32_t rewind = 0, rewind_size = 0, rewind_interval = 0;
    int32_t internal_resolution_request = 0, internal_resolution = 0;
};

/* The game description's enhancement defaults, kept before the plugins are asked. */
struct host_enhancement_defaults {
    int32_t screen_model = 0;  // 0 raw, 1 crt, 2 composite, 3 trinitron
    bool scanlines = false;
    int32_t scanline_percent = 50;
    bool antialiasing = true;
    int32_t texture_filter = 0, fmv_filter = 0;
    bool spu_shadow_mix = false;
    // The resolution values the resolution request starts from.
    int32_t internal_resolution = 0;  // a resolution-table value; 0 not given
    bool dynamic_resolution = false;
    uint32_t supersampling = 1;
    uint32_t supersample_permille = 1000;
};
host_enhancement_defaults host_enhancement_defaults_of(const runtime_defaults* game);

/* The host settings the appliers choose. */
struct host_enhancement_settings {
    int32_t screen_model = 0, texture_filter = 0, fmv_filter = 0;
    bool scanlines = false, antialiasing = true;
    float scanline_strength = 0.5f;
    bool spu_shadow_mix = false;
    bool rewind = false;
    int32_t rewind_size = 50, rewind_interval = 15;
};
struct host_resolution_settings {
    int32_t internal_resolution = 1;  // native
    bool dynamic_resolution = false;
    uint32_t supersampling = 1;
    uint32_t supersample_permille = 1000;
};

/* The appliers over given defaults and requests; each prints its start-up line when a
 * request is present. */
host_enhancement_settings apply_mod_enhancements(const host_enhancement_defaults& base,
                                                 const plugin_host_requests& requests);
host_resolution_settings apply_mod_resolution(const host_enhancement_defaults& base,
                                              const plugin_host_requests& requests);

/* Start-up's forms: the defaults it kept, the requests the plugins posted, the results
 * stored as the process-wide host settings. */
void host_set_enhancement_defaults(const host_enhancement_defaults& base);
void host_apply_mod_enhancements();
void host_apply_mod_resolution();
const host_enhancement_settings& host_enhancements();
const host_resolution_settings& host_resolution();

/* The apply callbacks start-up hands to the built-in plugins for their live changes. The
 * filter one applies the posted screen model, scanlines and filters at once. The
 * resolution one applies the posted code (nothing posted: native; 0: the player's own
 * setting; -2: automatic) and answers whether it applied: never during a netplay session
 * nor while the renderer cannot change its internal resolution. */
void host_filter_apply();
int host_resolution_apply(int32_t code);

/* The label of a resolution-table value ("Native", "1080p", "Auto", "2x" ...); empty
 * when the table has no row for it. */
std::string resolution_label(int32_t value);

#endif
