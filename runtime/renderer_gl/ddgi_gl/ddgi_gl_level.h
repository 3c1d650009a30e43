/* The level's hierarchy on the card: two buffers of node and face textures (RGBA32F,
 * 1024 x 480), the one in use and the one the next build uploads into; rows go up
 * only when their build stamp is newer than what the buffer holds. */
#ifndef MORVELANT_DDGI_GL_LEVEL_H
#define MORVELANT_DDGI_GL_LEVEL_H
#include <epoxy/gl.h>
#include <stdint.h>

#include "renderer_gl/ddgi/ddgi_fit.h"

struct DdgiGlLevel {
    GLuint nodes[2] = {0, 0}, faces[2] = {0, 0};
    uint64_t stamp[2] = {0, 0};       // the newest row stamp each buffer holds
    uint64_t full_build[2] = {0, 0};  // the full build whose nodes it holds
    int current = -1;                 // -1: no level
    uint64_t generation = 0;          // grows with every level made current
    ddgi_bvh_node root{};
    int face_count = 0, node_count = 0;
    bool no_textures = false;  // their making failed: never again
    // The renderer's copy of the fit, the fades of its lamps and whether it has a sun.
    ddgi_fit fit{};
    bool have_fit = false, fit_sun = false;
    float fades[DDGI_FIT_LAMPS] = {};
    int rows_uploaded = 0;  // by the last upload (tests)
};
extern DdgiGlLevel ddgi_gl_level;

/* The per-frame step on the renderer's thread: a finished build into the back buffer. */
void ddgi_level_upload(void);
/* Forgets the level and its fit (a mission change); the textures stay. */
void ddgi_level_forget(void);
void ddgi_level_release(void);
/* A new context tries the textures again (its names are new). */
void ddgi_level_new_context(void);

/* Faults tests ask for: the textures cannot be made, the next upload fails. */
void ddgi_level_inject_texture_fault(void);
void ddgi_level_inject_upload_fault(void);
#endif
