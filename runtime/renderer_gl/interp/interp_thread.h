/* The presenter thread "psx-gl-interp": its own GL context sharing objects with the
 * game's, paced to the target rate, showing the pictures while interpolation is on.
 * Started once by the renderer and kept until shutdown. */
#ifndef MORVELANT_RENDERER_GL_INTERP_THREAD_H
#define MORVELANT_RENDERER_GL_INTERP_THREAD_H

/* On the thread holding the game's context: makes the presenter's context and starts
 * the thread, or finds it running. False (nothing left behind) when the context cannot
 * be made or the thread cannot take the window. */
bool interp_presenter_start(int debug_context);
/* 1 when the presenter built its geometry programs, -1 when not, 0 before it said. */
int interp_presenter_ready(void);
bool interp_presenter_running(void);
/* Ends the thread and destroys its context (the game's context current). */
void interp_presenter_stop(void);

/* The renderer's shutdown, the game's context current: the worker stops, interpolation
 * goes off, the slots go with their GL objects, then the presenter ends. */
void gl_interp_shutdown(void);

/* One report of the statistics when five seconds passed since the last (diagnostics on,
 * interp_mutex held); true when it printed. */
bool interp_presenter_report(unsigned long long now, unsigned long long freq);

#endif
