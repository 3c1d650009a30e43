// The hierarchy's two builds (binned surface area for the level, median for the frame)
// and the CPU's any-hit query, which the lamp fit traces its shadow rays with.
#include "renderer_gl/ddgi/ddgi_bvh.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Builds a bounding-volume hierarchy over faces, traces occlusion rays through it and packs faces
// and nodes into texels. ddgi_bvh_refs runs first and makes one reference per face; a build then
// reorders those references in place and writes nodes into a flat array whose root is index 0.
// Leaves hold ranges of the reordered references, not face indices, so ddgi_bvh_any_hit needs the
// same reference array the build left behind. No state is kept between calls: the caller owns the
// arrays and the free-node counter.
struct Bounds {
    float min[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, max[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    void add(const float* lo, const float* hi) {
        for (int a = 0; a < 3; ++a) {
            min[a] = std::min(min[a], lo[a]);
            max[a] = std::max(max[a], hi[a]);
        }
    }
    // Half the surface area. The missing factor of two is the same for every box, so cost
    // comparisons come out the same.
    float area() const {
        const float dx = max[0] - min[0], dy = max[1] - min[1], dz = max[2] - min[2];
        return dx * dy + dy * dz + dz * dx;
    }
};

Bounds box_of(const ddgi_prim_ref* refs, uint32_t start, uint32_t count) {
    Bounds b;
    for (uint32_t i = start; i < start + count; ++i) b.add(refs[i].min, refs[i].max);
    return b;
}

Bounds centroids_of(const ddgi_prim_ref* refs, uint32_t start, uint32_t count) {
    Bounds b;
    for (uint32_t i = start; i < start + count; ++i) b.add(refs[i].centroid, refs[i].centroid);
    return b;
}

void make_leaf(ddgi_bvh_node& n, const ddgi_prim_ref* refs, uint32_t start, uint32_t count) {
    const Bounds b = box_of(refs, start, count);
    std::copy(b.min, b.min + 3, n.min);
    std::copy(b.max, b.max + 3, n.max);
    n.first = start;
    n.count = count;
}

// The axis of the largest centroid extent: y only when strictly larger than x, z only
// when strictly larger than the better of those.
int widest_axis(const Bounds& c, float* extent) {
    const float ex = c.max[0] - c.min[0], ey = c.max[1] - c.min[1], ez = c.max[2] - c.min[2];
    int axis = ey > ex ? 1 : 0;
    float best = axis ? ey : ex;
    if (ez > best) {
        axis = 2;
        best = ez;
    }
    *extent = best;
    return axis;
}

// Quickselect with a middle-of-three pivot: rank `k` of the range in place along `axis`,
// smaller centroids before it.
void select_rank(ddgi_prim_ref* refs, uint32_t start, uint32_t count, uint32_t k, int axis) {
    uint32_t lo = start, hi = start + count - 1, target = start + k;
    auto key = [refs, axis](uint32_t i) { return refs[i].centroid[axis]; };
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        float a = key(lo), b = key(mid), c = key(hi);
        // The middle of the three keys: for 5, 1 and 3 this is max(1, min(5, 3)) = 3. It is a
        // value present in the range, so both scans below are sure to stop.
        const float pivot = std::max(std::min(a, b), std::min(std::max(a, b), c));
        uint32_t i = lo, j = hi;
        while (i <= j) {
            while (key(i) < pivot) ++i;
            while (key(j) > pivot) --j;
            if (i <= j) {
                std::swap(refs[i], refs[j]);
                ++i;
                // Both indices are unsigned, so decrementing j at 0 would wrap to a huge value and
                // keep the loop running.
                if (j == 0) break;
                --j;
            }
        }
        // Keys up to j are at most the pivot and keys from i on are at least the pivot. Only the
        // side holding the target is searched again; a target strictly between j and i is already
        // in place.
        if (target <= j) hi = j;
        else if (target >= i) lo = i;
        else break;
    }
}

// Takes the union of the two children's boxes, so both children must be complete before this runs.
// The builds therefore call it after their two recursive calls.
void inner(ddgi_bvh_node* nodes, uint32_t node) {
    ddgi_bvh_node& n = nodes[node];
    const ddgi_bvh_node &l = nodes[n.first], &r = nodes[n.first + 1];
    for (int a = 0; a < 3; ++a) {
        n.min[a] = std::min(l.min[a], r.min[a]);
        n.max[a] = std::max(l.max[a], r.max[a]);
    }
}

// The bin of a scaled offset; values that are not finite go to the ends.
int bin_of(float offset, float scale, int n) {
    const float v = offset * scale;
    if (!(v >= 0.0f)) return 0;
    if (!(v < float(n))) return n - 1;
    return int(v);
}

// The binned plane of the lowest cost; the left count, 0 when none splits.
uint32_t binned_split(ddgi_prim_ref* refs, uint32_t start, uint32_t count, const Bounds& c) {
    // Small ranges use fewer bins: 9 references give 4 and 31 give 15. From 32 on it is 16, the
    // size of the bin arrays below.
    const int n = count < 32 ? int(count / 2) : 16;
    float best_cost = FLT_MAX;
    int best_axis = -1, best_plane = -1;
    float scale_of[3] = {};
    for (int axis = 0; axis < 3; ++axis) {
        const float extent = c.max[axis] - c.min[axis];
        // An axis on which the centroids nearly coincide cannot separate them, and its extent
        // would be a tiny divisor. If all three axes are skipped the result is 0.
        if (extent < 0.001f) continue;
        // The factor just under one keeps the largest centroid inside the last bin. With 4 bins
        // over an extent of 8, offset 8 scales to 3.99996 and lands in bin 3.
        const float scale = float(n) / extent * 0.99999f;
        scale_of[axis] = scale;
        Bounds bins[16];
        uint32_t counts[16] = {};
        for (uint32_t i = start; i < start + count; ++i) {
            const int b = bin_of(refs[i].centroid[axis] - c.min[axis], scale, n);
            ++counts[b];
            bins[b].add(refs[i].min, refs[i].max);
        }
        for (int k = 0; k + 1 < n; ++k) {
            Bounds left, right;
            uint32_t lc = 0, rc = 0;
            for (int b = 0; b <= k; ++b)
                if (counts[b]) left.add(bins[b].min, bins[b].max), lc += counts[b];
            for (int b = k + 1; b < n; ++b)
                if (counts[b]) right.add(bins[b].min, bins[b].max), rc += counts[b];
            // An empty side must not be measured: its inverted box has an infinite area, and
            // infinity times a count of 0 is not a number.
            const float cost = (lc ? left.area() * float(lc) : 0.0f) + (rc ? right.area() * float(rc) : 0.0f);
            // Strictly lower, so on a tie the earlier axis and the lower plane stay chosen.
            if (cost < best_cost) {
                best_cost = cost;
                best_axis = axis;
                best_plane = k;
            }
        }
    }
    if (best_axis < 0) return 0;
    uint32_t i = start, j = start + count;
    while (i < j) {
        // Uses the same scale and bin function as the counting pass, so each reference falls on
        // the side its bin was costed for.
        const int b = bin_of(refs[i].centroid[best_axis] - c.min[best_axis], scale_of[best_axis], n);
        // The element swapped in from the end has not been looked at yet, so i stays where it is.
        if (b > best_plane) std::swap(refs[i], refs[--j]);
        else ++i;
    }
    const uint32_t left = i - start;
    return left > 0 && left < count ? left : 0;
}


}  // namespace

extern "C" {

void ddgi_bvh_refs(const ddgi_face* faces, int count, ddgi_prim_ref* refs) {
    for (int i = 0; i < count; ++i) {
        ddgi_prim_ref& r = refs[i];
        const ddgi_face& f = faces[i];
        for (int a = 0; a < 3; ++a) {
            r.min[a] = std::min({f.world[0][a], f.world[1][a], f.world[2][a]});
            r.max[a] = std::max({f.world[0][a], f.world[1][a], f.world[2][a]});
            r.centroid[a] = (f.world[0][a] + f.world[1][a] + f.world[2][a]) / 3.0f;
        }
        // The builds reorder the references, and this index is what still leads from a reference
        // to its face.
        r.face = uint32_t(i);
    }
}

void ddgi_bvh_build(ddgi_bvh_node* nodes, ddgi_prim_ref* refs, uint32_t node, uint32_t start, uint32_t count,
                    int depth, uint32_t* next) {
    if (count <= 4) {
        make_leaf(nodes[node], refs, start, count);
        return;
    }
    const Bounds c = centroids_of(refs, start, count);
    int e = 0;
    // Counts how often the range must be halved, rounding up, until at most 8 references remain.
    // For 100 the sizes run 50, 25, 13, 7, so e is 4.
    for (uint32_t m = count;;) {
        m = m + 1;
        if (m < 10) break;
        m = m / 2;
        ++e;
    }
    uint32_t left = 0;
    // Binned splits can be lopsided, so they are used only while enough depth is left to finish by
    // halving. With the root built at depth 0, no leaf ends up deeper than 28. Ranges of 5 to 8
    // are halved directly.
    if (!(count < 9 || depth + e + 2 > 28)) left = binned_split(refs, start, count, c);
    if (left == 0) {
        float extent;
        // Splitting by rank works even when all centroids coincide, because it divides by count
        // and not by position. Both halves are non-empty, so the recursion ends.
        select_rank(refs, start, count, count / 2, widest_axis(c, &extent));
        left = count / 2;
    }
    ddgi_bvh_node& n = nodes[node];
    // The two children are reserved as a neighbouring pair before either subtree is built. Nodes
    // store only the first index, so the second child has to sit at first + 1.
    n.first = *next;
    n.count = 0;
    *next += 2;
    ddgi_bvh_build(nodes, refs, n.first, start, left, depth + 1, next);
    ddgi_bvh_build(nodes, refs, nodes[node].first + 1, start + left, count - left, depth + 1, next);
    inner(nodes, node);
}

void ddgi_bvh_build_median(ddgi_bvh_node* nodes, ddgi_prim_ref* refs, uint32_t node, uint32_t start,
                           uint32_t count, uint32_t* next) {
    float extent = 0.0f;
    const int axis = count <= 4 ? 0 : widest_axis(centroids_of(refs, start, count), &extent);
    // Unlike the surface-area build, nearly coincident centroids end the split here, so such a
    // leaf can hold more than 4 references.
    if (count <= 4 || extent < 0.001f) {
        make_leaf(nodes[node], refs, start, count);
        return;
    }
    select_rank(refs, start, count, count / 2, axis);
    const uint32_t left = count / 2;
    ddgi_bvh_node& n = nodes[node];
    n.first = *next;
    n.count = 0;
    *next += 2;
    ddgi_bvh_build_median(nodes, refs, n.first, start, left, next);
    ddgi_bvh_build_median(nodes, refs, nodes[node].first + 1, start + left, count - left, next);
    inner(nodes, node);
}

int ddgi_bvh_any_hit(const ddgi_bvh_node* nodes, const ddgi_prim_ref* refs, const ddgi_face* faces,
                     const float origin[3], const float direction[3], float tmin, float tmax) {
    float d[3], inv[3];
    for (int a = 0; a < 3; ++a) {
        d[a] = direction[a];
        // Keeps the reciprocal finite. With a true zero, an origin lying exactly on a slab plane
        // would give 0 times infinity, which is not a number. Only the box test uses this adjusted
        // direction; the triangle test uses the original.
        if (std::fabs(d[a]) < 1e-7f) d[a] = d[a] < 0.0f ? -1e-7f : 1e-7f;
        inv[a] = 1.0f / d[a];
    }
    uint32_t stack[64];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const ddgi_bvh_node& n = nodes[stack[--top]];
        // The interval starts at 0 and ends at tmax, so boxes wholly behind the origin or past the
        // limit drop out. tmin is applied only to triangles.
        float tn = 0.0f, tf = tmax;
        for (int a = 0; a < 3; ++a) {
            float t0 = (n.min[a] - origin[a]) * inv[a], t1 = (n.max[a] - origin[a]) * inv[a];
            if (t0 > t1) std::swap(t0, t1);
            tn = std::max(tn, t0);
            tf = std::min(tf, t1);
        }
        if (tn > tf) continue;
        if (n.count == 0) {
            if (top < 63) stack[top++] = n.first;
            if (top < 63) stack[top++] = n.first + 1;
            continue;
        }
        for (uint32_t i = n.first; i < n.first + n.count; ++i) {
            const ddgi_face& f = faces[refs[i].face];
            float e1[3], e2[3], p[3], s[3], q[3];
            for (int a = 0; a < 3; ++a) {
                e1[a] = f.world[1][a] - f.world[0][a];
                e2[a] = f.world[2][a] - f.world[0][a];
            }
            p[0] = direction[1] * e2[2] - direction[2] * e2[1];
            p[1] = direction[2] * e2[0] - direction[0] * e2[2];
            p[2] = direction[0] * e2[1] - direction[1] * e2[0];
            const float det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
            // The ray is nearly parallel to the face, or the face has no area. The sign of the
            // determinant is not tested, so faces block from both sides.
            if (std::fabs(det) < 1e-9f) continue;
            const float id = 1.0f / det;
            for (int a = 0; a < 3; ++a) s[a] = origin[a] - f.world[0][a];
            const float u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) * id;
            if (u < 0.0f || u > 1.0f) continue;
            q[0] = s[1] * e1[2] - s[2] * e1[1];
            q[1] = s[2] * e1[0] - s[0] * e1[2];
            q[2] = s[0] * e1[1] - s[1] * e1[0];
            const float v = (direction[0] * q[0] + direction[1] * q[1] + direction[2] * q[2]) * id;
            if (v < 0.0f || u + v > 1.0f) continue;
            const float t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) * id;
            // The first hit in the open interval ends the search, so it need not be the nearest. t
            // is measured in lengths of the direction vector, as are tmin and tmax.
            if (t > tmin && t < tmax) return 1;
        }
    }
    return 0;
}

// The first three texels carry a corner each, with its texture coordinates folded into w as u +
// 256 * v: u 10 and v 3 give 778.
void ddgi_face_texels(const ddgi_face* face, ddgi_texel out[5]) {
    const ddgi_face& f = *face;
    for (int c = 0; c < 3; ++c)
        out[c] = ddgi_texel{{f.world[c][0], f.world[c][1], f.world[c][2], float(f.uv[c][0] + 256 * f.uv[c][1])}};
    out[3] = ddgi_texel{{float(f.clut), float(f.page), float(f.flags), 0.0f}};
    float packed[3];
    // Three bytes fit in 24 bits, at most 16777215, which a float holds exactly. Colour (255, 128,
    // 0) packs to 255 + 32768 = 33023.
    for (int c = 0; c < 3; ++c) packed[c] = float(f.colour[c][0] + 256 * f.colour[c][1] + 65536 * f.colour[c][2]);
    out[4] = ddgi_texel{{packed[0], packed[1], packed[2], 0.0f}};
}

void ddgi_node_texels(const ddgi_bvh_node* node, ddgi_texel out[2]) {
    out[0] = ddgi_texel{{node->min[0], node->min[1], node->min[2], float(node->first)}};
    out[1] = ddgi_texel{{node->max[0], node->max[1], node->max[2], float(node->count)}};
}

}  // extern "C"
