/*
 * Pairs the two-face sprite quads of the current frame with those of the previous frame by how
 * near a previous quad lies to the camera's projection of the current quad's centre. Admissible
 * pairs are first gathered into a scratch list, then sorted by distance and taken greedily, so a
 * near pair claims its faces before a farther one. Accepting a pair rewrites match, kind and owner
 * together, after the unlink helpers have dissolved the weaker links in the way. The caller passes
 * these arrays in already filled, and entries that no accepted pair touches keep their values.
 */
#include "renderer_gl/interp/mesh/sprite_match.h"

#include <algorithm>
#include <cstdlib>

#include "renderer_gl/interp/mesh/face_match.h"
#include "renderer_gl/interp/mesh/mesh_alloc.h"

namespace {

struct Candidate {
    double distance;
    int32_t m, v;
};

// qsort is not stable, so equal distances are settled by face indices; without that the greedy
// pass could pick different pairs from run to run.
int compare(const void* a, const void* b) {
    const Candidate& x = *static_cast<const Candidate*>(a);
    const Candidate& y = *static_cast<const Candidate*>(b);
    if (x.distance != y.distance) return x.distance < y.distance ? -1 : 1;
    if (x.m != y.m) return x.m < y.m ? -1 : 1;
    return (x.v > y.v) - (x.v < y.v);
}

int32_t sprite_faces(const MeshFace* faces, int32_t count) {
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) n += faces[i].sprite_id != 0;
    return n;
}

double centre_x(const MeshRect& r) { return (r.left + r.right) / 2; }
double centre_y(const MeshRect& r) { return (r.top + r.bottom) / 2; }

// An index of -1 means unmatched and counts as weak, so it can be passed straight from owner.
bool strong(const int32_t* kind, int32_t face) { return face >= 0 && kind[face] >= MESH_KIND_SECONDARY; }

// Current face c gives up its previous face, which loses it as owner.
void unlink_current(int32_t c, int32_t* match, int32_t prev_count, int32_t* owner) {
    const int32_t p = match[c];
    // The link is cleared only if it still points back at c; a previous face that belongs to
    // another current face keeps its owner. match[c] itself is left for the caller to overwrite.
    if (p >= 0 && p < prev_count && owner[p] == c) owner[p] = -1;
}

// Previous face p gives up its current face, which loses its match.
void unlink_previous(int32_t p, int32_t* match, int32_t* kind, int32_t* owner) {
    const int32_t c = owner[p];
    if (c < 0) return;
    match[c] = -1;
    kind[c] = MESH_KIND_NONE;
    owner[p] = -1;
}

// The previous-frame shape of a quad whose picture changed: the current shape scaled by the
// depth ratio about the previous centre.
void rescale(const MeshFace* prev, const MeshFace* cur, int32_t m, int32_t v, const MeshRect& rm,
             const MeshRect& rv, MeshFace* out) {
    // Apparent size goes with the inverse of depth. With current depths 200 + 200 and previous 100
    // + 100, s is 2: a corner 3 pixels right of the current centre lands 6 pixels right of the
    // previous one.
    const double s = (double(cur[m].depth[0]) + cur[m].depth[1]) / (double(prev[v].depth[0]) + prev[v].depth[1]);
    for (int32_t f = 0; f < 2; ++f)
        for (int j = 0; j < 3; ++j) {
            out[m + f].x[j] = float(centre_x(rv) + s * (cur[m + f].x[j] - centre_x(rm)));
            out[m + f].y[j] = float(centre_y(rv) + s * (cur[m + f].y[j] - centre_y(rm)));
        }
}

}  // namespace

extern "C" void mesh_match_sprites(const MeshFace* prev, int32_t prev_count, const MeshFace* cur, int32_t cur_count,
                                   const CameraModel* camera, int32_t* match, int32_t* kind, int32_t* owner,
                                   MeshFace* out) {
    if (!prev || !cur || !camera || !match || !kind || !owner || prev_count < 1 || cur_count < 1) return;
    const int32_t prev_sprites = sprite_faces(prev, prev_count), cur_sprites = sprite_faces(cur, cur_count);
    if (!prev_sprites || !cur_sprites) return;
    // The fill loop has no capacity check. The product of the two counts is enough as long as
    // mesh_quad_rect accepts no more faces than carry a sprite id.
    Candidate* list = static_cast<Candidate*>(mesh_alloc(size_t(prev_sprites) * size_t(cur_sprites) * sizeof(Candidate)));
    if (!list) return;
    size_t n = 0;
    for (int32_t m = 0; m < cur_count; ++m) {
        MeshRect rm;
        if (!mesh_quad_rect(cur, cur_count, m, &rm)) continue;
        double px, py;
        const float cx = float(centre_x(rm)), cy = float(centre_y(rm));
        if (!camera_project_point(camera->params, cx, cy, cur[m].depth[0], &px, &py)) continue;
        // The search radius is the quad's longer side: a 16 by 32 quad accepts centres up to 32
        // pixels away, compared as squares (1024) to spare the root.
        const double reach = std::max(rm.right - rm.left, rm.bottom - rm.top);
        for (int32_t v = 0; v < prev_count; ++v) {
            MeshRect rv;
            if (!mesh_quad_rect(prev, prev_count, v, &rv)) continue;
            if ((prev[v].sprite_id & ~MESH_SPRITE_RESCALE) != (cur[m].sprite_id & ~MESH_SPRITE_RESCALE)) continue;
            const double ratio = double(prev[v].depth[0]) / cur[m].depth[0];
            // Previous depth 90 against current 100 gives 0.9 and passes, 140 against 100 gives
            // 1.4 and fails. The negated form also rejects the NaN of 0 / 0.
            if (!(ratio >= 0.75 && ratio <= 4.0 / 3.0)) continue;
            const double dx = centre_x(rv) - px, dy = centre_y(rv) - py;
            const double d = dx * dx + dy * dy;
            if (d <= reach * reach) list[n++] = {d, m, v};
        }
    }
    std::qsort(list, n, sizeof(Candidate), compare);
    for (size_t i = 0; i < n; ++i) {
        const int32_t m = list[i].m, v = list[i].v;
        // A link of secondary strength or above is not displaced, whether it came from the caller
        // or from a nearer pair earlier in this loop.
        if (kind[m] >= MESH_KIND_SECONDARY || kind[m + 1] >= MESH_KIND_SECONDARY) continue;
        if (strong(kind, owner[v]) || strong(kind, owner[v + 1])) continue;
        // Both halves are checked before anything is unlinked, so a rejected pair leaves the
        // arrays as they were.
        if (!mesh_face_shape_agrees(&prev[v], &cur[m]) || !mesh_face_shape_agrees(&prev[v + 1], &cur[m + 1])) continue;
        MeshRect rm, rv;
        // The two rectangle calls also fill rm and rv, which rescale reads; they hold values only
        // when this whole condition is true.
        const bool rescaled = (cur[m].sprite_id & MESH_SPRITE_RESCALE) &&
                              (prev[v].key != cur[m].key || prev[v + 1].key != cur[m + 1].key) &&
                              mesh_quad_rect(cur, cur_count, m, &rm) && mesh_quad_rect(prev, prev_count, v, &rv);
        // Old links go on both sides before new ones are written. Run after the assignments,
        // unlink_previous would find the new owner and erase the match just made.
        unlink_current(m, match, prev_count, owner);
        unlink_current(m + 1, match, prev_count, owner);
        unlink_previous(v, match, kind, owner);
        unlink_previous(v + 1, match, kind, owner);
        match[m] = v;
        match[m + 1] = v + 1;
        owner[v] = m;
        owner[v + 1] = m + 1;
        kind[m] = kind[m + 1] = rescaled ? MESH_KIND_RESCALED : MESH_KIND_SECONDARY;
        if (rescaled && out) rescale(prev, cur, m, v, rm, rv, out);
    }
    mesh_free(list);
}
