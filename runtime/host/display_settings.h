/* The host's display decisions: the display's pixel height and the supersample in force
 * for a window, the internal scale, the per-frame aspect decision handed to the GTE and
 * the GPU, the mod-selected aspect and the display filters. */
#ifndef MORVELANT_HOST_DISPLAY_SETTINGS_H
#define MORVELANT_HOST_DISPLAY_SETTINGS_H
#include <cstdint>
#include <string>

struct platform_sdl_window;

struct host_display_record {
    /* Internal scale inputs. */
    int32_t internal_resolution = -1;           // the setting (-2 auto reads as display)
    int32_t internal_resolution_override = 0;   // non-zero wins
    int32_t output_lines = 240;
    int32_t reference_lines = 240;
    bool opengl = false;
    int32_t supersample = 1000;                 // permille
    uint32_t supersample_disable_at_lines = 0;  // 0: never
    uint32_t match_display_max_lines = 0;       // 0: no cap
    int32_t scale = 1;                          // the choice made
    /* The display aspect. */
    int32_t aspect_w = 4, aspect_h = 3;
    bool adaptive = false;
    int32_t adaptive_limit_w = 0, adaptive_limit_h = 0;
    bool native_wide = false;
    bool game_native_wide = false;  // the game description's, kept under a split view
    bool mod_aspect = false;        // a mod chose the aspect
    bool handling_on = false;
    int last_mode = -1, last_w = 0, last_h = 0;  // -1: decide afresh
    int32_t wide_option_a = 0, wide_option_b = 0;
    bool netplay_option_switch = false;
    double fov_scale = 1.0;
    /* The netplay viewport keys of the game description. */
    std::string local_viewport, local_viewport_renderer, local_viewport_aspect;
    /* Display filters. */
    int32_t screen_model = 0;
    bool scanlines_on = false;
    int32_t scanline_percent = 50;
    float scanline_strength = 0.5f;
    int32_t texture_filter = 0;
    bool linear_filter = false;
    int32_t extra_filter = 0;
};
host_display_record& host_display();

/* The window's display (the primary without one) in pixels: its mode's height times the
 * window's pixel size over its size, capped by match_display_max_lines; 0 unknown. */
int32_t display_pixel_height(platform_sdl_window* window);
/* The supersample, or 1000 when the uncapped pixel height reaches the disable line. */
int32_t effective_supersample(platform_sdl_window* window);
/* The scale from the setting (or its override) for the window's display. */
int32_t host_choose_internal_scale(int32_t auto_value, platform_sdl_window* window);
int32_t host_internal_resolution_setting();
/* At window open (OpenGL): the scale for "display", or for any setting while a disable
 * line exists, measured on the window's display and given to the renderer, with its line. */
void host_measure_window_scale(platform_sdl_window* window);

/* Once per host frame: the field of view, then the aspect mode for the GTE and the GPU
 * when it changed. Handling stays off until the game is entered. */
void host_update_display_aspect(bool game_entered);
/* While the aspect handling is on: the widescreen mode of the aspect in force (0 at 4:3,
 * 2 native-wide, else 1) handed to the GTE and the GPU when it changed or when forced;
 * true when it was handed. */
bool host_decide_widescreen(bool force);
/* While the aspect handling is on: whether the renderer shows the picture at its own
 * width (a native-wide frame; under a split view drawn past projection, the decided
 * mode 2). */
bool host_present_as_is();
void host_apply_mod_display_aspect(bool enable);
int host_apply_display_filters();
void dynres_init(int32_t dynamic_resolution);

#endif
