/* What the wide targets' effects ask of probe lighting and frame interpolation: the
 * lighting terms and composition inside the ambient-occlusion pass, and the note of a
 * wide fill. Until those subsystems exist, gl_effect_neighbours_stand_in.cpp answers
 * for them (weakly, so a real one wins): no lighting, nothing noted. */
#ifndef MORVELANT_RENDERER_GL_EFFECT_NEIGHBOURS_H
#define MORVELANT_RENDERER_GL_EFFECT_NEIGHBOURS_H
#include <stdint.h>

struct GlSkyState;

/* projection: focal x, focal y, centre x, centre y in texels; rect: the texture
 * rectangle of the rows shown. */
void ddgi_lighting_pass(int instance, unsigned depth, unsigned colour, const float* projection, int width, int height,
                        int scale, const float* rect, int box_w, int box_h);
/* True when probe lighting drew the lit picture into the bound target itself. */
bool ddgi_compose(int instance, unsigned depth, unsigned colour, int samples, const float* projection, int width,
                  int height, int scale, const float* rect, int box_x, int box_y, int mode, int factor);
void interp_frame_note_wide_fill(unsigned target, int y, int h, uint16_t colour15, const GlSkyState* sky);
/* Interpolation's captures of a wide target are stale after a copy into it. */
void interp_frame_capture_stale(unsigned target);

#endif
