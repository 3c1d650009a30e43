/* The host frame: the vblank callback the GPU calls once per guest vblank and the one
 * host frame it runs (events, pads, the neighbours' per-frame work, load acceleration,
 * movie skipping, audio, pacing and presentation). Everything runs on the guest's
 * thread while the guest is frozen. */
#ifndef MORVELANT_HOST_FRAME_H
#define MORVELANT_HOST_FRAME_H
#include <cstdint>

/* An HD picture of the game layer: width x height 0xAARRGGBB pixels, opaque, 4:3. */
struct host_hd_picture {
    const uint32_t* pixels;
    int width, height;
};

/* The neighbours the host frame calls. Every empty entry is the neutral answer: nothing
 * to do, nothing open, no request. */
struct host_frame_neighbours {
    /* Events and menus; pump_events answers true when the frame is to end. */
    bool (*pump_events)(void);
    void (*update_pad_hotkey_masks)(void);
    void (*ingame_menu_frame)(void);
    bool (*menu_render_request)(void);
    /* Modal loops, each run while its owner reports it open. */
    bool (*savestate_menu_open)(void);
    void (*savestate_menu_loop)(void);
    bool (*rewind_open)(void);
    void (*rewind_pause_loop)(void);
    int (*pause_depth)(void);
    void (*host_pause_loop)(void);
    /* The pad hotkeys' openers: the save-state menu (as its binding opens it) and the
     * rewind overlay's toggle. */
    void (*savestate_menu_pad_open)(void);
    void (*rewind_toggle)(void);
    /* Pads: host pads into the guest pads (windowed) and the held buttons. */
    void (*poll_host_pads)(void);
    void (*apply_hold_pads)(void);
    void (*rumble)(void);
    /* The game layer. */
    void (*game_per_vblank)(void);
    void (*game_per_frame)(void);
    bool (*game_blank_screen)(void);
    /* The HD picture shown in place of the display output this frame, when there is one. */
    bool (*hd_picture)(host_hd_picture* out);
    bool (*turbo_request)(void);
    /* Sound: one push per frame. */
    void (*audio_frame_push)(bool movie_frame, bool fast_audio);
    /* The render thread, started once at the first vblank when requested. */
    bool (*render_thread_requested)(void);
    bool (*render_thread_start)(int frames_in_flight);
    void (*render_thread_frame_boundary)(void);
    /* The self-check. */
    bool (*selfcheck_feeds_pads)(void);
    bool (*selfcheck_replaying)(void);
    void (*selfcheck_frame_step)(void);
    /* Overlays. */
    void (*overlay_capture_tick)(void);
    void (*overlay_autocompile_poll)(void);
    /* A compile of captured overlays is running (dynamic resolution holds meanwhile). */
    bool (*overlay_compile_running)(void);
    /* The mod runtime's disc query: the disc the game wants, with whether it asks. */
    int32_t (*mod_disc_query)(int32_t* requested);
    /* The drive and the movie decoder as the load and movie rules read them. */
    bool (*drive_busy)(void);
    bool (*disc_recently_read)(void);
    uint32_t (*mdec_decode_count)(void);
    double (*seconds_since_mdec_decode)(void);
    bool (*xa_playing)(void);
    /* Picture hooks: smoothing, the movie filter, and screenshots (called with the
     * picture drawn, before it is shown; host_read_back reads it). */
    void (*frame_smoothing)(uint32_t* pixels, int width, int height, bool software_picture);
    const uint32_t* (*movie_filter)(const uint32_t* pixels, int width, int height);
    void (*screenshot)(void);
};
/* Null puts back the neutral table. */
void host_set_frame_neighbours(const host_frame_neighbours* table);
const host_frame_neighbours& host_frame_neighbours_in_use();

struct load_transition {
    uint32_t frame, ms;
    uint16_t activity;
    uint8_t drive_busy, disc_active, accelerating;
};

struct host_frame_record {
    uint64_t frame = 0;
    bool headless = true;
    bool render_thread_checked = false;
    bool presented = false;
    /* Load acceleration. */
    bool load_accel = false;
    int load_speed = 0;
    int release_frames = 6;
    bool turbo_loads = false;
    uint32_t activity = 0;
    int release_countdown = 0;
    uint64_t load_frames = 0;
    int load_present_counter = 0;
    load_transition transitions[512]{};
    uint64_t transition_writes = 0;
    int last_triple = -1;
    /* Movie skip. */
    bool auto_skip_fmv = false;
    uint32_t fmv_total_table = 0, fmv_movie_id = 0;
    uint16_t fmv_end_total = 0;
    bool fmv_no_xa = false;
    int fmv_no_xa_hold = 60;
    uint32_t last_mdec_count = 0;
    int movie_hold = 0;
    int movie_present_counter = 0;
    bool fast_forward = false;
    /* The field of view the GTE takes every frame. */
    double fov_scale = 1.0;
    bool low_latency_input = true;
    int polled_pads = 2;
    /* The overlay pad hotkeys at the last frame (their rising edges open). */
    bool menu_chord = false, rewind_chord = false;
    /* Columns blacked out at the right of a 24-bit picture (the runtime defaults'). */
    int depth24_margin = 8;
    /* The OpenGL renderer shows a 16-bit display straight from its VRAM (off: the host
     * composes it, PSX_GL_FORCE_CPU_PRESENT). */
    bool gl_gpu_present = true;
};
host_frame_record& host_frame_state();

/* A run's start: the pacing deadline, the load and movie present counters, the load
 * frames and the load transition records. */
void host_frame_reset();

/* The GPU's vblank callback. */
void on_host_vblank();
/* One host frame; only on_host_vblank calls it. */
// The orderly end of a run from the host frame: teardown, then exit 0.
[[noreturn]] void host_end_run();
// Ends the run when SIGINT or SIGTERM came since the last frame.
void host_serve_stop_signal();
void run_host_frame();
/* The software path's drawn picture in output pixels (0x00RRGGBB rows of width); false
 * without a software renderer. */
bool host_read_back(int x, int y, int width, int height, uint32_t* pixels);

/* The host pad services' overrides, in force from the call until the next vblank
 * callback: stored into the pad at once and again after every pad read of the frame. */
struct pad_override_slot {
    uint16_t buttons = 0xFFFF;  // active low
    uint16_t hold = 0, release = 0;
    uint8_t axes[4] = {0x80, 0x80, 0x80, 0x80};
    bool override_buttons = false, override_axes = false;
};
struct pad_override_block {
    pad_override_slot slots[2];
};
pad_override_block& host_pad_overrides();
void host_pad_override_buttons(int slot, uint16_t buttons);
void host_pad_hold_buttons(int slot, uint16_t mask);
void host_pad_release_buttons(int slot, uint16_t mask);
void host_pad_override_axes(int slot, const uint8_t axes[4]);

/* Pad slots polled per frame, 1..2 (3 or more gives 2, 0 or less 1). */
void host_set_polled_pad_count(int n);

/* Shows the debug commands the movie-skip settings, turbo loads and load transitions. */
void host_debug_view_install();

/* Forgets the pacer deadline, the skip counters and the blank state. */
void host_reset_present_state();

#endif
