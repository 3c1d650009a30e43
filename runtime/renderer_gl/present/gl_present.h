/* The presenter: the GL context on the game window, the presentation programs, the
 * letterbox, the five present entries, the anti-aliasing target, the live internal
 * scale and the host's callback record. */
#ifndef MORVELANT_RENDERER_GL_PRESENT_H
#define MORVELANT_RENDERER_GL_PRESENT_H
#include <stdint.h>

#include "platform/sdl/sdl_video.h"
#ifdef __cplusplus
extern "C" {
#endif

/* One of the host's overlay pictures (the save-state menu, the rewind strip): 32-bit
 * pixels with alpha in the top byte, blended over a present into a rectangle of the
 * window (top-left origin; it may reach outside). */
typedef struct GlOverlayImage {
    const uint32_t* pixels;
    int width, height;
    int x, y, w, h;
} GlOverlayImage;

/* What the host lends the presenter; a null member answers "no UI", frame 0. */
typedef struct GlHostCallbacks {
    uint32_t (*menu_poll)(void);              /* host-UI bits */
    void (*menu_render)(int width, int height);
    uint64_t (*frame_number)(void);
    void (*present_stamp)(int stage);         /* 2 before the swap, 3 after */
    /* The overlays over a window of width x height, bottom first, at most `max`; with a
     * null `out` only their count. Asked on the thread that owns the host. */
    int (*overlays)(GlOverlayImage* out, int max, int width, int height);
} GlHostCallbacks;
void gl_renderer_set_host_callbacks(const GlHostCallbacks* callbacks);
/* When the menu asks to render: draws the host UI into the bound framebuffer (a
 * present, or a layer of its own), then binds the window with its whole viewport. */
void gl_draw_host_ui(int window_width, int window_height);
/* The host UI draws into this present for these poll bits. */
int gl_host_ui_draws(uint32_t bits);
/* The host shows overlays now (asked on the host's thread): a present draws them there. */
int gl_host_overlays_shown(void);

int gl_renderer_init_context(platform_sdl_window* window);
/* Destroys the context (the software renderer is in charge afterwards). */
void gl_renderer_shutdown_context(void);
/* The host's shutdown: the CPU VRAM brought up to date, then the context and every GL
 * object of the renderer gone; the software renderer draws on. */
void gl_renderer_shutdown(void);
int gl_renderer_has_context(void);
/* Asks for driver debug output on the next context. */
void gl_renderer_set_debug_output(int on);

int gl_renderer_present(const uint32_t* pixels, int width, int height, int linear, int force_4_3, int content_width,
                        int mitchell, const int* crop);
void gl_renderer_present_blank(void);
void gl_renderer_present_display(int x, int y, int width, int height, int linear, int force_4_3);
int gl_renderer_present_wide(int display_x, int y, int height, int linear);
int gl_renderer_present_wide_or_display(int display_x, int y, int height, int linear, int width, int display_height,
                                        int force_4_3, int display_rect_x);

void gl_renderer_invalidate_history(void);
void gl_renderer_set_hidden_rows(int rows);
void gl_renderer_set_display_aspect(int numerator, int denominator);
/* Swaps performed by the presenter since start (what the skip tests look at). */
uint64_t gl_present_swap_count(void);
typedef struct GlPresentProbe {
    uint32_t frame, ms;
    uint8_t kind, r, g, b;
    uint16_t error;
    int16_t source[4], viewport[4];
    uint8_t vr, vg, vb, read;
} GlPresentProbe;
/* The present probe ring (36-byte records, the last 4096) and the coherency journal
 * (16-byte events, the last 65536): 1 and the record while it is still held. */
int gl_renderer_pres_get(uint64_t index, void* out);
uint64_t gl_renderer_pres_count(void);
int gl_renderer_coh_get(uint64_t index, void* out);
uint64_t gl_renderer_coh_count(void);

typedef struct GlBox {
    int x, y, width, height;
} GlBox;
/* Enters one present in the probe ring: its kind (0 vram, 1 wide, 2 cpu, 3 blank,
 * 4 interp), source rectangle (may be null) and viewport; with PSX_GL_PRESENT_PROBE
 * the back buffer's centre colour and the GL error too. Either presenting thread. */
void gl_present_probe(int kind, const int* source, GlBox viewport);
/* The largest box of aspect n:d centred in the window. */
GlBox gl_present_letterbox(int window_width, int window_height, int n, int d);
/* The window size less the hidden rows. */
void gl_present_window_size(int* width, int* height);
/* Where a CPU picture goes in the box (a picture under 192 lines at its share of 240;
 * a content width narrows the box from its left). */
GlBox gl_present_picture_box(GlBox box, int width, int height, int content_width);

/* The anti-aliasing target of `slot` for a viewport; 0 when none (the window is bound). */
int gl_aa_prepare_target(int slot, int source_height, int smoothing_allowed, int x, int y, int width, int height);
void gl_aa_resolve(int slot, int factor, int smoothing_allowed, int x, int y, int width, int height);
void gl_aa_size(int slot, int* width, int* height);
void gl_renderer_set_downscale_averaging(int on);
void gl_renderer_set_edge_smoothing(int on);

/* The most the renderer draws at: min(8, the texture, renderbuffer and viewport limits
 * / 1024); 8 before a context exists. */
int gl_renderer_max_scale(void);
int gl_set_live_scale(int scale);

/* Faults tests ask for: the next pipeline build, the next live-scale allocation, the
 * next multisampled surface, the shutdown's making its context current. */
enum { GL_FAULT_PIPELINE = 1, GL_FAULT_SCALE_ALLOC = 2, GL_FAULT_MSAA_SURFACE = 4, GL_FAULT_MAKE_CURRENT = 8 };
void gl_present_inject_fault(int fault);

#ifdef __cplusplus
}
#endif
#endif
