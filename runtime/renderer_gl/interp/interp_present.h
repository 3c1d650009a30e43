/* One wake-up of the presenter thread: which picture to show and at what fraction,
 * drawing it into the window and swapping. Runs under interp_mutex on the presenter's
 * own context. */
#ifndef MORVELANT_RENDERER_GL_INTERP_PRESENT_H
#define MORVELANT_RENDERER_GL_INTERP_PRESENT_H
#include <epoxy/gl.h>
#include <stdint.h>

#include <mutex>

struct InterpPresenterGl {
    GLuint vao;      // the presenter context's own vertex array
    GLsync fence;    // after the presenter's last draws
    uint64_t shown_cycle;
    double last_phase;  // fraction plus capture count of the last present
};

extern InterpPresenterGl interp_presenter_gl;

/* Presents at most one picture; true when it swapped. `held` is interp_mutex, which
 * the wait for the earliest swap lets go meanwhile. `period` 0 is unpaced. */
bool interp_present_once(std::unique_lock<std::mutex>& held, uint64_t freq, uint64_t period, uint64_t* next_due,
                         uint64_t* wake, uint64_t* hold);

/* Binds the window, scissor off, the whole window as viewport; clears it to opaque
 * black when the picture leaves part of it bare. */
void interp_viewport_clear(int window_width, int window_height, int x, int y, int width, int height);

/* Fences the slots just read (the older one too with `between`) and the presenter's
 * own draws, and flushes. */
void interp_present_finish(int slot, int between, int window_width, int window_height);

#endif
