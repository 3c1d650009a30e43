/* The renderer's settings functions: setters the host, the menus, the game layer and
 * the debug commands call at any time, and their getters.
 *
 * Synchronised setters sync with their own name (while the render thread runs, the
 * context comes to the caller) and assign; queued setters become commands with their
 * opcode, run by the render thread in order with the draws around them (without it, at
 * once). Frame interpolation and mission lighting are stand-ins: interpolation never
 * starts. */
#ifndef MORVELANT_RENDERER_GL_SETTINGS_H
#define MORVELANT_RENDERER_GL_SETTINGS_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* A drawing slot's command, so the opcode log shows setters among the draws. */
enum { GL_OP_DRAW = 1 };
enum {
    GL_OP_ARENA_ENABLED = 45, GL_OP_ARENA_DISTANCE, GL_OP_ARENA_SHAPE, GL_OP_ARENA_LEVEL, GL_OP_ARENA_LIST,
    GL_OP_ARENA_PAIR, GL_OP_HIDDEN_ROWS, GL_OP_SUSPEND_INTERP, GL_OP_SUSPEND_INTERP_MENU, GL_OP_DDGI_MISSION,
    GL_OP_INVALIDATE_HISTORY,
    GL_OP_GAME_MODE = 65, GL_OP_LIGHTING_VALUES, GL_OP_PRIM_SOURCE
};

/* The sync every synchronising function makes: 0 when the caller is a thread the render
 * thread refuses (it must not go on). The last reason, and the commands run so far (a
 * ring of 256 opcodes, noted where they run). */
int gl_render_sync(const char* reason);
void gl_command_run(int opcode);
const char* gl_render_last_sync_reason(void);
uint64_t gl_executed_opcode_count(void);
int gl_executed_opcode(uint64_t index);

typedef struct GlSettings {
    int ddgi, ddgi_lamps, ddgi_shadows, ddgi_sun, ddgi_air, ddgi_environment;
    float ddgi_strength, ddgi_contact, ddgi_lamp_strength, ddgi_shadow_strength, ddgi_shadow_fill;
    int debug_messages, full_yaw, coverage_tint, gap_fill, world_depth, mesh_view, sample_shading, smooth_fade;
    float gap_width;
    int sprite_depth_read, ssao, ssao_view, uv_view, texture_lod, anisotropy, wide_fast, zbuffer_oracle;
    unsigned ws_ablate;
    float ssao_radius, ssao_strength;
    int arena_enabled, arena_mode, arena_level, arena_list_count;
    float arena_distance, arena_shape[3], arena_pair[2];
    int32_t arena_list[128];
    int mission, producer_mission, game_mode, producer_game_mode, game_value, lighting[4];
    int prim_source_present, prim_source[3];
    int gpu_timing;
    float sun[4];
    uint64_t interp_resets;
    uint64_t depth_bands[2];  // 16-row bands whose depth is to be cleared
} GlSettings;
/* For the renderer's own passes and the tests; written only by the setters. */
extern GlSettings gl_settings;

void gl_renderer_set_ddgi(int on);
void gl_renderer_set_ddgi_lamps(int on);
void gl_renderer_set_ddgi_shadows(int on);
void gl_renderer_set_ddgi_sun(int on);
void gl_renderer_set_ddgi_air(int on);
void gl_renderer_set_ddgi_environment(int on);
float gl_renderer_set_ddgi_strength(float v);
float gl_renderer_set_ddgi_contact(float v);
float gl_renderer_set_ddgi_lamp_strength(float v);
float gl_renderer_set_ddgi_shadow_strength(float v);
float gl_renderer_set_ddgi_shadow_fill(float v);
void gl_renderer_set_debug_messages(int on);
void gl_renderer_set_full_yaw(int on);
void gl_renderer_set_gap_fill(int on);
void gl_renderer_set_world_depth(int on);
void gl_renderer_set_mesh_view(int on);
void gl_renderer_set_sample_shading(int on);
void gl_renderer_set_smooth_fade(int on);
void gl_renderer_set_sprite_depth_read(int on);
void gl_renderer_set_ssao(int on);
void gl_renderer_set_ssao_shape(float radius, float strength);
void gl_renderer_set_ssao_view(unsigned view);
void gl_renderer_set_uv_view(int on);
void gl_renderer_set_texture_lod(int on, int anisotropy);
void gl_renderer_set_wide_fast(int on);
void gl_renderer_set_ws_ablate(unsigned mode);
void gl_renderer_set_zbuffer_oracle(int on);
void gl_renderer_set_interpolation(int on, double host_hz, double target_hz, int kind);

int gl_renderer_set_arena_enabled(int on);
void gl_renderer_set_arena_distance(float distance);
void gl_renderer_set_arena_shape(int mode, float a, float b, float c);
void gl_renderer_set_arena_level(int level);
void gl_renderer_set_arena_list(const int32_t* pairs, int count);
void gl_renderer_set_arena_pair(float a, float b);
void gl_renderer_suspend_interpolation(int on);
void gl_renderer_suspend_interpolation_menu(int on);
void gl_renderer_set_ddgi_mission(int mission);
void gl_renderer_set_game_mode(int mode, int value);
void gl_renderer_set_lighting_values(int a, int b, int c, int d);
/* Null: no source record. */
void gl_renderer_set_prim_source(const int32_t* three);

void gl_renderer_set_gpu_timing(int on);
/* The game layer's sun for the level: mode >= 1 a direction, 0 none, below 0 none
 * and no search; the next level submission compares it. */
void gl_renderer_set_ddgi_sun_hint(int mode, float azimuth_degrees, float elevation_degrees);

int gl_renderer_get_ddgi(void);
int gl_renderer_get_ddgi_lamps(void);
int gl_renderer_get_ddgi_shadows(void);
int gl_renderer_get_ddgi_sun(void);
int gl_renderer_get_ddgi_air(void);
int gl_renderer_get_debug_messages(void);
int gl_renderer_get_swap_interval(void);
int gl_renderer_get_wide_fast(void);
unsigned gl_renderer_get_ws_ablate(void);
int gl_renderer_get_multisampling(void);
int gl_renderer_get_sample_shading(void);
int gl_renderer_get_smooth_fade(void);
int gl_renderer_get_ssao(void);
int gl_renderer_get_texture_lod(void);
int gl_renderer_get_anisotropy(void);
/* The driver debug output was installed on the game's context. */
int gl_renderer_debug_output_on(void);
float gl_renderer_get_ssao_radius(void);
float gl_renderer_get_ssao_strength(void);
int gl_renderer_interp_capture_off(void);
int gl_renderer_geometry_interp_on(void);
/* Each output optional. */
void gl_renderer_get_interp_status(int* enabled, int* suspended, int* history, double* host_hz, double* target_hz,
                                   uint64_t* count);
uint64_t gl_renderer_get_interp_count(void);
/* The target the last gl_renderer_set_interpolation worked out (before it found no thread). */
double gl_interp_asked_target(void);

#ifdef __cplusplus
}
#endif
#endif
