/* The host's services to the game layer and the mods' built-in plugins: the queued
 * display aspect applied by the host frame, the display and window setters, the
 * display-settings record with its restart bits, the mod-selected options and the
 * widescreen state. Main thread only; the aspect request is one atomic word. */
#ifndef MORVELANT_HOST_SERVICES_H
#define MORVELANT_HOST_SERVICES_H
#include <cstdint>
#include <filesystem>

struct HostDisplaySettings {
    int32_t fullscreen;
    int32_t frame_generation;
    int32_t renderer;
    int32_t internal_resolution;
    int32_t internal_scale;
    int32_t render_thread;
    int32_t present_thread;
    int32_t supersample;
};

/* Start-up's hand-offs. */
void host_services_set_startup_video(int32_t scale, int32_t forced_request, int32_t aa_mode, bool dynres,
                                     int32_t dynres_min);
/* Whether start-up asked for dynamic resolution (the setting, the game, PSX_DYNRES). */
bool host_services_dynres_requested();
void host_services_set_display_state(int32_t fullscreen, int32_t renderer, bool frame_generation, bool render_thread,
                                     bool present_thread, int32_t vsync);
/* The frame interpolation start-up and session start put in place, unchecked. */
void host_store_frame_interpolation(bool on, int32_t rate);
// The player's interpolation method (0 linear, 1 motion-adaptive, 2 geometry).
void host_store_frame_interpolation_method(int32_t method);
void host_set_settings_path(const std::filesystem::path& path);
const char* host_settings_path();

/* The caller runs on the renderer's own thread. */
bool host_render_thread_current();

/* The display aspect. */
void host_display_aspect_get(int32_t* numerator, int32_t* denominator);
int host_display_aspect_is_adaptive();
void host_mod_display_aspect(int32_t* numerator, int32_t* denominator);
int host_display_aspect_set(int32_t numerator, int32_t denominator);
int host_display_aspect_set_auto(int32_t mode);
/* The host frame: the queued request, then the adaptive aspect for a window w x h
 * (0 x 0 without one), then the published word. */
void host_apply_aspect_request(int window_w, int window_h);
void host_adaptive_aspect_update(int window_w, int window_h);
void host_services_frame(int window_w, int window_h);
/* The widescreen mode of the aspect (0 at 4:3, 2 native-wide, else 1), handed to the
 * GTE and the GPU when it changed or when forced, while the aspect handling is on. */
void host_apply_widescreen_state(bool force);
/* How often the GPU was given a widescreen state. */
int host_widescreen_state_sends();

/* Window, vsync, scale, frame generation. */
int host_fullscreen_mode();
int host_set_fullscreen_mode(int32_t mode);
void host_saved_window_size(int32_t* width, int32_t* height);
int host_set_window_size(int32_t width, int32_t height);
int32_t host_vsync();
int host_set_vsync(int32_t mode);
int32_t host_internal_scale();
int host_set_internal_scale(int32_t scale);
int host_request_internal_scale(int32_t request, bool automatic, int32_t supersample);
/* Whether the renderer can change its internal resolution now. */
int host_live_scale_capable();
/* The player's configured internal resolution (start-up's, then the display settings'). */
void host_player_internal_resolution(int32_t* request, bool* automatic);
/* Start-up: the player's request when a mod's replaced it for the run. */
void host_services_keep_player_resolution(int32_t request);
void host_frame_generation_get(int32_t* on, int32_t* rate, int32_t* method);
int host_set_frame_interpolation(int32_t on, int32_t rate, int32_t method);
/* The OpenGL renderer's live scale entry (null: no live change). */
void host_set_live_scale(int (*apply)(int32_t scale));
/* The resolution request last applied (under its lock), whether a change applies live,
 * whether one still waits for a relaunch. */
void host_applied_video_request(int32_t* internal_resolution, int32_t* supersample, int* live, int* restart_pending);

/* A run's start: the applied video request back to none, no start-up snapshot, no
 * relaunch pending, the next run generation (never 0). */
void host_services_new_run();
uint32_t host_run_generation();

void host_get_display_settings(HostDisplaySettings* out);
int host_apply_display_settings(const HostDisplaySettings& in);

/* Mod-selected options. */
int host_mod_set_display_aspect(uint32_t numerator, uint32_t denominator);
int host_mod_set_adaptive_aspect(uint32_t numerator, uint32_t denominator);
int host_mod_set_disc_speed(uint32_t divisor, uint32_t budget);
int host_mod_set_load_acceleration(uint32_t multiplier, uint32_t frames);
/* -1 while not chosen. */
void host_mod_disc_speed(int32_t* divisor, int32_t* budget);
/* Bezel artwork turns the renderer kind to OpenGL; "" while none was chosen. */
int host_mod_set_bezel_artwork(const char* path);
const char* host_mod_bezel_artwork();
/* Start-up's renderer kind: OpenGL once a mod asked for bezel artwork. */
int host_mod_renderer_kind(int kind);

/* The save-state service's questions, answered by the game layer and the achievements. */
int host_save_must_wait();
void host_before_state_save();
void host_state_saved(int success);
int host_state_load_allowed();
/* The guest clock divisor's part of the netplay settings fingerprint (0 for 0 and 1). */
uint32_t host_netplay_divisor_tag(uint32_t divisor, int flag);

/* The master volume for the game layer; the setter always answers 1. */
int32_t host_api_master_volume();
int host_api_set_master_volume(int32_t volume);
int host_on_render_thread();
/* 1 when the last host frame ran fast forward. */
int host_fast_forward_active();

/* Notices, save and settings hooks. */
void host_notice(int is_load, int slot, const char* text);
void host_add_settings_hook(void (*hook)(void));
void host_run_settings_hooks();
void host_set_fast_forward_request(int (*predicate)(void));
int host_fast_forward_requested();
int host_after_state_load_count();
void host_after_state_load();
void host_after_selfcheck_load();

#endif
