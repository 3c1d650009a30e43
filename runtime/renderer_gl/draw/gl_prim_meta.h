/* What the direct back end knows of a primitive beyond its GP0 words: the per-primitive
 * metadata slots (each value lives until the next polygon or sprite consumes it), the
 * view's yaw, geometry correction, and the mirror data a textured or untextured
 * triangle resolves from them. For renderer_gl and its tests. */
#ifndef MORVELANT_RENDERER_GL_PRIM_META_H
#define MORVELANT_RENDERER_GL_PRIM_META_H
#include <stdint.h>

struct GlViewTilt {
    double sin = 0.0, cos = 1.0, centre_x = 160.0, centre_y = 120.0, focal_x = 160.0, focal_y = 160.0;
};

struct GlPrimMeta {
    int prim_class = 0;  // 0 none, 1 3D, 2 grown-under candidate, 3 and up a depth class of class - 2
    float band_lo = 0.0f, band_hi = 0.0f;
    int band_flag = 0;
    bool band_present = false;
    bool precise_on = false;
    int precise[6] = {};  // 16.16 fixed point
    bool w_valid = false;
    float w[3] = {};
    int depth_kind = 0;
    float depths[3] = {};
    float aux[3] = {};
    uint64_t tags[3] = {};
    float plane_value = 0.0f, plane[4] = {};
    float scale[2] = {};
    float transform[10] = {};
    int transform_count = 0;
    bool pose_present = false;
    float pose[8] = {};
    float tilt[2] = {};
    bool positions_valid = false;
    float positions[9] = {};
    bool pairs_present = false;
    int pairs[6] = {};
};

/* The next primitive's record (written by the slots) and the sprite path's current one. */
GlPrimMeta& gl_prim_meta_next(void);
GlPrimMeta& gl_prim_meta_current(void);
const GlViewTilt& gl_prim_meta_view(void);
/* The camera of the frame as frame interpolation compares it: projection centre y less
 * 120, projection distance, second projection value. */
void gl_prim_meta_camera(float out[3]);
/* The sky column tag of set_sprite_depth: it stays until set again. A negative tag
 * marks the sky row's bottom: a sprite's top-edge vertices (at row y) take its
 * magnitude. */
float gl_prim_sky_tag(void);
float gl_prim_sky_tag_at(float y);

/* The table's slots. */
void gl_slot_set_geometry_correction(int on);
void gl_slot_set_prim_class(int prim_class);
void gl_slot_set_draw_band(int lo, int hi, int flag);
void gl_slot_set_sprite_depth(float tag);
void gl_slot_set_vertex_depths(int kind, float d0, float d1, float d2);
void gl_slot_set_vertex_aux(float a0, float a1, float a2);
void gl_slot_set_vertex_tags(uint64_t t0, uint64_t t1, uint64_t t2);
void gl_slot_set_object_plane(float value, float a, float b, float c, float d);
void gl_slot_set_object_scale(float a, float b);
void gl_slot_set_object_transform(const float* ten, int count);
void gl_slot_set_object_pose(const float* eight);
void gl_slot_set_object_tilt(float a, float b);
void gl_slot_set_vertex_positions(const float* nine);
void gl_slot_set_view_tilt(double angle, double period, double centre_x, double centre_y, double focal_x,
                           double focal_y);
void gl_slot_set_precise_xy(int on, int x0, int y0, int x1, int y1, int x2, int y2);
void gl_slot_set_perspective_w(int on, float w0, float w1, float w2);
void gl_slot_set_vertex_pairs(int x0, int y0, int x1, int y1, int x2, int y2);

/* Clears the prim class, precise xy, vertex pairs, perspective w and the depth kind. */
void gl_prim_meta_drop_geometry(void);
/* The sprite path takes over the pose, scale, tilt, transform, plane and aux, and
 * latches the edges of the sprite whose top left corner is (left, top). */
void gl_prim_meta_take_sprite(int left, int top);
void gl_prim_meta_end_sprite(void);

enum { GL_META_CORRECTED = 1, GL_META_PRECISE = 2, GL_META_GROWN = 4 };

/* Consumes the next-primitive record for a triangle at (x, y): its mirror positions,
 * aux values, depths and tags, and the flags above; clears the record. A latched
 * sprite's vertices move by the offsets of their edges (its object plane), with a
 * positive plane value both ways, else only by their column's. */
int gl_take_vertex_metadata(const int* x, const int* y, float* out_x, float* out_y, float* out_aux, float* out_depth,
                            uint64_t* out_tags);

/* What a triangle resolves for the mirror. */
struct GlMirrorData {
    float x[3], y[3];
    float camz[3];
    float q[3];  // perspective w, 0 when unknown
    uint64_t tags[3];
    int flags;
    int depth_class;  // the remembered class - 2 under precise xy, else 0
    bool band_present;
    float band_lo, band_hi;
    int band_flag;
    // The sprite path's ground: object scale a, b and the object-plane value.
    float ground[3];
    // The object pose, for the held-sprite program's draws.
    bool pose_present;
    float pose[8];
};
GlMirrorData gl_resolve_mirror(const int* xs, const int* ys);
/* The a_visual_flags value of a resolved triangle (-1 when not corrected). */
float gl_mirror_visual_flags(const GlMirrorData& m);

#endif
