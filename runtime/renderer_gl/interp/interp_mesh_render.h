/* The geometry method's in-between picture: the newest published mesh drawn again with
 * every face moved between where its corners were a frame ago and where they are now,
 * each recorded draw replayed with its VRAM snapshot into the presenter's geometry
 * target, then copied into the window. Presenter thread, interp_mutex held. */
#ifndef MORVELANT_RENDERER_GL_INTERP_MESH_RENDER_H
#define MORVELANT_RENDERER_GL_INTERP_MESH_RENDER_H
#include <epoxy/gl.h>
#include <stdint.h>

#include "renderer_gl/interp/interp_records.h"

/* The single-sample target, and with the renderer multisampling a multisampled pair as
 * tall as the rows in use, grown on need; a height that failed is not tried again (nor
 * any taller) until the target is rebuilt for another width, scale or sample count. */
struct InterpGeometryTarget {
    GLuint framebuffer, color, depth_stencil;
    int width, height;  // scaled pixels
    int scale, samples;
    GLuint msaa_framebuffer, msaa_color_tex, msaa_color_rb, msaa_depth_tex, msaa_depth_rb;
    int msaa_height, msaa_failed_height;
    int sample_shading = -1;  // last switched on the presenter's context, -1 unknown
};
extern InterpGeometryTarget interp_geometry_target;
extern uint64_t interp_mesh_redraws;

/* Draws the in-between at `fraction` into the window rectangle; false (the window's
 * framebuffer bound again) when the mesh has nothing moving or GL failed. */
bool interp_mesh_render(double fraction, int x, int y, int width, int height);
bool interp_mesh_targets_ensure(int width, int rows, int scale);
void interp_mesh_targets_release(void);
/* The framebuffer to draw `rows` native rows into (the multisampled one when it is made
 * and tall enough, sample shading then as the renderer's), and the resolve of a
 * multisampled draw into the single-sample target; false on a GL error. */
GLuint interp_mesh_draw_framebuffer(int rows);
bool interp_mesh_resolve(GLuint drawn, int rows);
/* The vertices of one recorded draw at `fraction` into `out` (30 floats each), the
 * valid faces between their two frames, every corner's order value in its depth slot. */
void interp_mesh_draw_interpolate(const DrawRecording* mesh, const DrawRecord* draw, float fraction, int first_valid,
                                  int last_valid, float* out, int positions_only);

/* One recorded draw replayed with `count` vertices into the geometry target, in the rows
 * it drew, with its blend, snapshot and the pass value `pass` (-1 for departed faces). */
void interp_mesh_replay_draw(const DrawRecording* mesh, const DrawRecord* draw, const float* vertices, int count,
                             int scale, float tick, float pass);
/* The faces of the previous frame that left the picture, on their way out: behind the
 * scene (depth written) or, with `front`, over it where nearer. */
void interp_mesh_departed(double fraction, int front);

#endif
