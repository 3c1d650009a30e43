/* GL_KHR_debug output: the waiting-message store the driver's callback fills (sixteen
 * entries, the rest counted as overflow) and its reader. */
#ifndef MORVELANT_RENDERER_GL_DEBUG_H
#define MORVELANT_RENDERER_GL_DEBUG_H
#include <epoxy/gl.h>

#define GL_DEBUG_STORE 16
#define GL_DEBUG_TEXT 200

struct GlDebugMessage {
    char text[GL_DEBUG_TEXT];
    GLuint id;
    int severity;  // 2 for GL_DEBUG_SEVERITY_HIGH, else 1
    int from_interpolation;
};

void GLAPIENTRY gl_debug_message_cb(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                                    const GLchar* message, const void* user);
/* Installs the callback on the current context when it offers debug output; 0 when not. */
int gl_debug_output_install(int from_interpolation);
/* Whether it was installed on the game's context since that context was made (a new
 * one starts without). */
int gl_debug_output_installed(void);
void gl_debug_output_forget(void);
/* Takes the oldest waiting message (1) or none (0), and the overflow count, which it
 * resets. */
int gl_debug_message_take(GlDebugMessage* out, unsigned* overflow);

#endif
