/* JSON fragments (object members without the braces) and values the debug commands
 * ask of the host: the menu host, dynamic resolution, the window size, and the VR state
 * that never becomes active here. */
#ifndef MORVELANT_HOST_FRAGMENTS_H
#define MORVELANT_HOST_FRAGMENTS_H
#include <cstddef>
#include <cstdint>
#include <string>

struct menu_host_values {
    std::string provider;  // empty when none
    int attached = 0, default_selection = 0, open = 0, paused = 0, pause_depth = 0, ui_capture = 0, netplay = 0;
    int internal_resolution = 0, fullscreen = 0, render_thread = 0, frame_generation = 0;
    int disc_count = 0, disc_mounted = 0;
};
/* The values as the host has them now. */
menu_host_values host_menu_host_values();
/* The fragment of those values (the provider's name escaped); the length written. */
size_t host_menu_host_format(const menu_host_values& v, char* buffer, size_t size);
size_t host_menu_host_json(char* buffer, size_t size);

/* The dynres fragment of the controller in charge at time now (seconds, the samples'
 * clock); the length written. */
size_t host_dynres_json(char* buffer, size_t size, double now);

/* The movie-skip values of the game description; null outputs are skipped, the path is
 * "(null)" without a description. */
void host_fmv_skip_config(int* auto_skip, int* no_xa_hold, uint32_t* table, uint32_t* movie_id, std::string* path);
void host_set_fmv_config_path(const std::string& path);

/* The display_timing fragment: guest and pacer rates, the host refresh, the vsync
 * request and what of it may be honoured, fast forward, the SPU high-quality mixer
 * (never engaged here) and the renderer's swap report (empty). */
size_t host_display_timing_json(char* buffer, size_t size);

/* Refused (0) without a window or with a side outside 64..16384; else sets it, 1. */
int host_debug_window_size(int width, int height);
/* The debug-key command in a build without the debug tools: its state text, 0. */
int host_debug_key_unavailable(char* state, size_t size);

/* The scanlines flag with its strength out; set stores the flag, and the strength only
 * when it lies in 0.0..1.0. */
int host_scanlines_get(float* strength);
void host_scanlines_set(int on, float strength);

/* Input through SDL's queue, as a player's; 0 headless, for unknown names or a failed
 * push. Buttons go to the first slot's controller instance. */
int host_inject_key(const char* scancode_name, int down);
int host_inject_button(const char* button_name, int down);
int host_inject_mouse(int x, int y, int wheel);

/* VR never becomes active in this program: the snapshots hold start-up's reset. */
int vr_active();
/* 0 ready, 4 self-check replay / rewind menu / state operation, 5 fast forward, 6 a GPU
 * list transfer or an interrupt handler in progress. */
struct vr_readiness_inputs {
    bool replaying, rewind_open, state_operation, fast_forward, gpu_transfer, in_handler;
};
int vr_readiness_of(const vr_readiness_inputs& in);
int vr_readiness_state();
struct vr_snapshot {
    uint8_t views[6][128];
    uint8_t view_tail[96];
    uint8_t control[96];
    uint8_t input[240];  // first word 240, the player source -1
};
void vr_snapshot_read(vr_snapshot* out);

#endif
