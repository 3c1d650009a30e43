/* The small rules the mirror's depth effects are made of: which switches make the
 * renderer keep a real depth buffer, the widescreen fast path's native-area tests, the
 * backdrop test and stretch, the view-yaw depth correction and clipping, texture
 * coordinate limits, sprite edge snapping and the scene's material tags. Pure except
 * where they read the back end's state; for renderer_gl and its tests. */
#ifndef MORVELANT_RENDERER_GL_DEPTH_RULES_H
#define MORVELANT_RENDERER_GL_DEPTH_RULES_H
#include <stdint.h>

/* The depth effects' switches that the settings record does not hold. */
struct GlDepthSwitches {
    float margin = 0.003f;  // world-depth pull, u_pull
    int sprite_hold = 1;
    float hold_share = 0.2f;  // u_hold of a held sprite
    float crack_fill[2] = {0.5f, 0.5f};
    // The backdrop margin's own settings are the debug commands' (backdrop_settings.h).
    int backdrop_all = 0;  // every single primitive is a backdrop (the game description's switch)
    uint64_t stretched = 0;  // stretch factors other than 1 handed out
};
extern GlDepthSwitches gl_depth;

/* PSX_GL_CRACK_FILL, PSX_GL_GROWN_UNDER, PSX_GL_WORLD_DEPTH, PSX_GL_SPRITE_HOLD,
 * PSX_GL_SPRITE_HOLD_SHARE and PSX_GL_WORLD_DEPTH_MARGIN, read at context creation. */
void gl_depth_read_environment(void);

/* Geometry correction on and any of: ambient occlusion, crack filling, an outline
 * width, world depth, sprite hold, the z-buffer oracle. */
bool gl_depth_consumer_on(void);

/* Whether the batch lies wholly inside the native-width part of the current wide
 * target under the fast path while no UI margin mode is on (its mirror draw is then
 * left to the fast copy). */
bool gl_batch_in_native_area(int count);
bool gl_untextured_in_native_area(int count);
/* The same over `count` x values `stride` floats apart. */
bool gl_xs_in_native_area(const float* xs, int stride, int count);

/* The backdrop decision: 0 none, else the batch's stretch mode (1 stretch, 2 the
 * mirrored stretch, as the GPU's backdrop answer gives it). */
int gl_backdrop_is_central(const float* xs, int stride, int count, int whole_batch);
/* The backdrop stretch's factor and centre column for a stretch mode (1 and 0 unless
 * one is chosen). */
void gl_backdrop_stretch(int mode, float* factor, float* centre);

/* Five floats a vertex: value, second value, weights of the three input vertices. */
struct GlClipRecord {
    float v[5][5];
};
int gl_clip_triangle_range(const float* values, const float* seconds, float lo, float hi, GlClipRecord* out);
int gl_yaw_clip_triangle(const float* values, const float* seconds, int to_yaw, int to_caller, float lo, float hi,
                         GlClipRecord* out);

/* The view's yaw as the draw programs receive it: sine, cosine, centre column, focal x. */
struct GlYaw {
    float s = 0.0f, c = 1.0f, x0 = 160.0f, f = 160.0f;
};
GlYaw gl_current_yaw(void);
/* k(x) = c - (x - x0) / f * s. */
float gl_yaw_factor(const GlYaw& yaw, float column);
float gl_yaw_scale_depth(const GlYaw& yaw, float column, float depth, int on);
float gl_yaw_vertex_weights(const float* columns, float* weights, const GlYaw& yaw);

/* -1, 0 or 1 per axis: the sign of du (dv) along the one screen axis it changes on. */
void gl_uv_gradient_signs(const int* x, const int* y, const int* u, const int* v, int* u_sign, int* v_sign);
/* Inclusive texel bounds a triangle samples: u min, v min, u max, v max. */
void gl_uv_limits(const int* x, const int* y, const int* u, const int* v, int* out);
float gl_snap_sprite_edges(int inset, float* offsets, float* edges);
float gl_distance_to_multiple(float value, float step, int upward);

/* The terminal-panel tag of a triangle (a negative material x), 0 when it is none:
 * the panel values (lighting[0] nonzero), the panels' page and CLUT (320, 336), cell
 * corners in u and v, and per-vertex tags that name a panel side. */
int gl_panel_tag(const int* lighting, uint32_t page, int clut_x, int clut_y, const int* u, const int* v,
                 const uint64_t* tags);

/* Footprint sampling's shape (the draw program's rule): n taps along the major
 * derivative, k x k texels each, n k^2 <= 64 whatever `most` taps are asked. */
void gl_footprint_taps(float major, float minor, int most, int* n, int* k);

/* 0 none, 1 or 2 a water family, 3, 7, 11 or 15 a sign. */
int gl_scene_tile_class(int mode, uint32_t page, int clut, int row, const int* u, const int* v);

#endif
