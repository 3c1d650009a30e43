/* What the wide targets' effects ask of frame interpolation: the note of a wide fill.
 * Until it exists, gl_effect_neighbours_stand_in.cpp answers for it (weakly, so a real
 * one wins): nothing noted. */
#ifndef MORVELANT_RENDERER_GL_EFFECT_NEIGHBOURS_H
#define MORVELANT_RENDERER_GL_EFFECT_NEIGHBOURS_H
#include <stdint.h>

struct GlSkyState;

void interp_frame_note_wide_fill(unsigned target, int y, int h, uint16_t colour15, const GlSkyState* sky);
/* Interpolation's captures of a wide target are stale after a copy into it. */
void interp_frame_capture_stale(unsigned target);

#endif
