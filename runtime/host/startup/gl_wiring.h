/* The OpenGL renderer as the host reaches it: its table in the renderer selection and
 * its context and present entries in the host's presenter table. */
#ifndef MORVELANT_HOST_STARTUP_GL_WIRING_H
#define MORVELANT_HOST_STARTUP_GL_WIRING_H

/* Idempotent; start-up calls it before the renderer is chosen, with whether the
 * settings ask for the render thread. */
void host_install_gl_renderer(bool render_thread);

#endif
