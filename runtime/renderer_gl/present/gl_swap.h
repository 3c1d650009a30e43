/* The swap interval of each presenting GL context, checked against what the driver
 * reports, and the slow-swap watch that turns vsync off for the run and asks the host
 * to pace by the wall clock when swaps block far too long. */
#ifndef MORVELANT_RENDERER_GL_SWAP_H
#define MORVELANT_RENDERER_GL_SWAP_H
#include <stdint.h>

#include "platform/sdl/sdl_gl.h"
#include "platform/sdl/sdl_render.h"
#ifdef __cplusplus
extern "C" {
#endif

typedef struct GlSwapWatch {
    uint32_t mask;
    int pending;
    int interval;
    int countdown;
} GlSwapWatch;

typedef struct GlSwapRecord {
    const char* name;
    GlSwapWatch* watch;
    int interval_read;
    int read_valid;
    int zero_confirmed;
    int reapply_countdown;
} GlSwapRecord;

extern GlSwapRecord gl_swap_game;
extern GlSwapRecord gl_swap_presenter;

/* Everything the watch asks of the driver and the clock: tests put their own here.
 * `get_interval` returns 1 with the interval read back; `nvidia` is the vendor flag. */
typedef struct GlSwapSeam {
    int (*set_interval)(int interval);
    int (*get_interval)(int* interval);
    void (*swap)(platform_sdl_window* window);
    uint64_t (*counter)(void);
    uint64_t (*frequency)(void);
    int nvidia;
} GlSwapSeam;
/* Null restores SDL's. */
void gl_swap_set_seam(const GlSwapSeam* seam);
void gl_swap_set_nvidia(int nvidia);
void gl_swap_set_window(platform_sdl_window* window);

int gl_swap_apply(GlSwapRecord* record, int interval);
void gl_swap_and_watch(GlSwapRecord* record, uint64_t* after);
/* The two presenting contexts: the game's and frame interpolation's. */
enum { GL_PRESENTER_GAME = 0, GL_PRESENTER_INTERP = 1 };
/* Swaps the window from that presenter's context, pacing and watching as above; the
 * performance-counter time just after the swap. */
uint64_t gl_presenter_swap(int presenter);
/* 1 when the driver took the interval for that presenter's context. */
int gl_presenter_set_swap_interval(int presenter, int interval);
void gl_apply_swap_interval(platform_sdl_renderer* renderer, int interval);
void gl_renderer_vsync_watch(platform_sdl_renderer* renderer, int slow);
/* A destroyed context's record: no re-apply owed, its watch and held bit cleared. */
void gl_swap_record_clear(GlSwapRecord* record);
int gl_swap_recheck_pending(int renderer_kind);
int gl_swap_interval_held_off(void);
uint32_t gl_slow_swap_count(void);
uint32_t gl_swap_held_mask(void);
void gl_swap_watch_reset(void);
/* The interval start-up asks for (1 at start); 1 when the driver took it. */
int gl_renderer_set_swap_interval(int interval);
int gl_swap_requested_interval(void);

#ifdef __cplusplus
}
#endif
#endif
