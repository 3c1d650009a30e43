/* The precise-geometry options: the player's settings, the PSX_ switches and the PGXP
 * feature plugin's request combined into the switches of the shadows and the GPU. */
#ifndef MORVELANT_PGXP_OPTIONS_H
#define MORVELANT_PGXP_OPTIONS_H
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct pgxp_settings {
    uint8_t geometry_correction, perspective_texturing, cpu_mode;
    uint8_t has_tolerance;
    float tolerance;
    uint8_t has_position_fallback, position_fallback;
    uint8_t extended_range; /* "preserve_projection" */
    uint8_t mod_only;       /* the player's geometry, perspective and CPU-mode settings are ignored */
} pgxp_settings;

typedef struct pgxp_option_inputs {
    pgxp_settings settings;
    uint8_t netplay;
    /* -1 unset, 0 or 1. */
    int8_t env_geometry, env_perspective, env_cpu_mode, env_culling;
    uint8_t plugin, plugin_cpu_mode, plugin_culling;
} pgxp_option_inputs;

typedef struct pgxp_options {
    uint8_t geometry_correction, perspective_texturing, cpu_mode, culling;
} pgxp_options;

int pgxp_plugin_request(int requested, int cpu_mode, int culling);
int pgxp_take_plugin_request(int* cpu_mode, int* culling);
void pgxp_clear_plugin_request(void);

/* -1 unset; set and non-empty with a first character other than '0' is 1. */
int pgxp_env_switch(const char* name);

pgxp_options pgxp_resolve_options(const pgxp_option_inputs* in);
/* Reads the switches and the plugin request, resolves, sets the shadows' switches;
 * `settings` carries netplay through `netplay`. */
pgxp_options pgxp_apply_options(const pgxp_settings* settings, int netplay, pgxp_option_inputs* out_inputs);

int pgxp_position_fallback_enabled(void);
void pgxp_set_position_fallback(int on);

/* The GPU's geometry and perspective switches, kept here as plain flags: each turns the
 * memory tracking on while either is on. */
void pgxp_gpu_set_geometry_correction(int on);
void pgxp_gpu_set_perspective_texturing(int on);
int pgxp_gpu_geometry_correction(void);
int pgxp_gpu_perspective_texturing(void);

/* The start-up summary line, printed when geometry correction or perspective texturing
 * is on. */
void pgxp_print_summary(const pgxp_options* resolved, int plugin_present, int applied_scale);

#ifdef __cplusplus
}
#endif
#endif
