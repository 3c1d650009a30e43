/* The one table through which the host reaches the OpenGL renderer: its context, swap
 * interval and present entries. Until the OpenGL renderer fills it, the table answers
 * "no OpenGL": the window runs the software path and the hidden validation refuses. */
#ifndef MORVELANT_HOST_GL_PRESENTER_H
#define MORVELANT_HOST_GL_PRESENTER_H
#include <cstdint>

struct platform_sdl_window;

struct host_rect {
    int x, y, w, h;
};

struct host_gl_presenter {
    /* Makes the renderer's context on the window; false: no OpenGL. */
    bool (*init_context)(platform_sdl_window* window);
    void (*shutdown)(void);
    void (*set_swap_interval)(int interval);
    /* Straight from the renderer's VRAM. */
    void (*present_display)(int x, int y, int width, int visible_height, int linear, int as_is);
    /* The wide display target kept for display start x, else the display rectangle
     * (width x height at display_rect_x); true for the wide picture. */
    bool (*present_wide_or_display)(int display_x, int y, int height, int linear, int width, int display_height,
                                    int as_is, int display_rect_x);
    /* The wide picture captured for display start x without the render thread; false
     * when there is none to show. */
    bool (*present_captured)(int display_x, int y, int height, int linear);
    /* The render thread runs the renderer. */
    bool (*render_thread_running)(void);
    /* A host-composed picture; fill is null without a movie-fill rectangle. */
    void (*present_pixels)(const uint32_t* pixels, int width, int height, int linear, int as_is, int reserved,
                           const uint32_t* movie_filtered, const host_rect* fill);
    void (*present_blank)(void);
    void (*flush_cpu_uploads)(void);
    void (*sync_cpu)(void);
    /* The display filters' entry: texture filter and scanline strength; its result is
     * the filters' apply result. */
    int (*display_filter)(int texture_filter, float strength);
};

/* The overlays over a window of width x height as the OpenGL presenter asks for them
 * (its GlOverlayImage records; null `out` counts them). */
struct GlOverlayImage;
int host_gl_overlays(GlOverlayImage* out, int max, int width, int height);

/* Null empties the table. The table must outlive its use. */
void host_set_gl_presenter(const host_gl_presenter* table);
const host_gl_presenter& host_gl();
/* True once init_context made a context (and until shutdown). */
bool host_gl_active();

#endif
