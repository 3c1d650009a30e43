/* How a triangle's draw band and the view's yaw part it: a later band piece reaches
 * only the mirror, and the mirror draws the part of corrected geometry inside the band
 * and the columns where the turn stays valid, as a fan. VRAM always gets the whole
 * triangle once, from the first piece. For renderer_gl and its tests. */
#ifndef MORVELANT_RENDERER_GL_SPLIT_H
#define MORVELANT_RENDERER_GL_SPLIT_H
#include "renderer_gl/draw/gl_prim_meta.h"
#include "renderer_gl/enhance/gl_depth_rules.h"

/* A row outside every target, also after the view's turn: a triangle put there is
 * clipped away. (A batch of three triangles whose last is degenerate draws nothing at
 * all on llvmpipe, so an empty side is never made by collapsing it.) */
#define GL_SPLIT_EMPTY_ROW (-1024.0f)

struct GlSplit {
    int pieces = -1;     // -1 whole, 0 nothing in the mirror, else the fan's vertex count
    bool later = false;  // a later band piece: its canonical triangle collapses
    bool dropped = false;
    GlClipRecord fan;
};

/* The split of a resolved triangle; `use_band` for a textured polygon (the band is
 * the GPU's for those only). */
GlSplit gl_split_triangle(const GlMirrorData& m, bool use_band);

/* One vertex to emit: a corner (0..2) or, with -1, a fan vertex with its weights of
 * the corners and its mirror position. A vertex whose canonical (mirror) position is
 * not its own takes vertex 0's column and GL_SPLIT_EMPTY_ROW, so that the triangle is
 * empty there. */
struct GlSplitVertex {
    int corner;
    float b[3];
    float mx, my;
    bool canonical, mirror;
};
/* The precise-geometry tag of a split vertex: its corner's, or for a fan vertex the
 * face's when the three agree, else one that carries no model coordinates. */
inline uint64_t gl_split_tag(const GlSplitVertex& s, const uint64_t* tags) {
    if (s.corner >= 0) return tags[s.corner];
    return tags[0] == tags[1] && tags[1] == tags[2] ? tags[0] : 1ull << 59;
}
/* The vertices to emit in threes (at most 12); the fan only when `mirror_drawn`. */
int gl_split_vertices(const GlSplit& s, bool mirror_drawn, GlSplitVertex* out);

/* Places a vertex of any format with canonical x, y and mirror mx, my: a corner whole
 * (true), a fan vertex's positions only (false; the caller interpolates the rest). */
template <class Vertex>
bool gl_split_place(const GlSplitVertex& s, const Vertex* corners, Vertex& v) {
    if (s.corner >= 0) {
        v = corners[s.corner];
        if (!s.canonical) v.x = corners[0].x, v.y = GL_SPLIT_EMPTY_ROW;
        if (!s.mirror) v.mx = corners[0].mx, v.my = GL_SPLIT_EMPTY_ROW;
        return true;
    }
    v.x = corners[0].x, v.y = GL_SPLIT_EMPTY_ROW;
    v.mx = s.mx, v.my = s.my;
    return false;
}

/* A fan vertex's camera depth: 1 / sum(b / |depth|) over the corners it weighs,
 * negative when one of those is, 0 when one of those is not known (|depth| <= 16). */
float gl_split_depth(const float* depths, const float* b);
/* `count` attributes a corner, `stride` apart, at a fan vertex: perspective-correct
 * with the corners' w when all three are positive (w may be null), else linear. */
void gl_split_attributes(const float* corners, int stride, int count, const float* w, const float* b, float* out);

#endif
