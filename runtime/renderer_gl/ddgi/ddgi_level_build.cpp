// Full builds, material repacks, the level dump and the fit of one level build.
#include "renderer_gl/ddgi/ddgi_level_build.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"

namespace {

// Turns level faces into the hierarchy and its texel images, and fits lamps against that
// hierarchy. A full build sets the face order, the tree and the kept materials; a repack relies on
// all three and rewrites only faces whose material changed. Each build raises a counter and stamps
// the rows it touched with it, which shows which rows changed since a given build. The arrays must
// be allocated first, and the fit needs the tree of a full build over the same faces.
constexpr int kMax = DDGI_LEVEL_FACES;

// Writes the face at place k of the tree's order and returns how many rows it stamped first in
// this build, so that a row shared by several changed faces counts once.
int stamp_face(DdgiLevelBuild& b, int k, const ddgi_face& f, bool only_changed) {
    const uint8_t* material = reinterpret_cast<const uint8_t*>(&f) + 48;
    std::array<uint8_t, 24>& kept = b.materials[size_t(k)];
    if (only_changed && std::memcmp(kept.data(), material, kept.size()) == 0) return 0;
    std::memcpy(kept.data(), material, kept.size());
    ddgi_texel t[5];
    ddgi_face_texels(&f, t);
    ddgi_texel* at = &b.face_texels[size_t(k) * 5];
    // A material byte may differ without altering the texels; the row then keeps its old stamp.
    if (only_changed && std::memcmp(at, t, sizeof t) == 0) return 0;
    std::memcpy(at, t, sizeof t);
    // A face can straddle two rows: with rows of 1024, face 204 covers texels 1020 to 1024 and
    // stamps rows 0 and 1.
    const int first = k * 5 / DDGI_TEXELS_WIDE, last = (k * 5 + 4) / DDGI_TEXELS_WIDE;
    int changed = 0;
    for (int r = first; r <= last; ++r) {
        changed += b.row_stamps[size_t(r)] != b.builds;
        b.row_stamps[size_t(r)] = b.builds;
    }
    return changed;
}

}  // namespace

void ddgi_level_build_allocate(DdgiLevelBuild& b) {
    b.refs.resize(kMax);
    // A binary tree with one face per leaf has 2n - 1 nodes, so twice the faces is enough; each
    // node takes two texels.
    b.nodes.resize(size_t(kMax) * 2);
    b.face_texels.resize(size_t(kMax) * 5);
    b.node_texels.resize(size_t(kMax) * 2 * 2);
    b.row_stamps.assign(size_t(kMax) * 5 / DDGI_TEXELS_WIDE, 0);
    b.materials.resize(kMax);
}

DdgiBuildOutcome ddgi_level_build_full(DdgiLevelBuild& b, const ddgi_face* faces, int count) {
    ++b.builds;
    b.last_full_build = b.builds;
    b.faces = count;
    b.nodes_used = 0;
    if (count > 0) {
        ddgi_bvh_refs(faces, count, b.refs.data());
        uint32_t next = 1;
        ddgi_bvh_build(b.nodes.data(), b.refs.data(), 0, 0, uint32_t(count), 0, &next);
        b.nodes_used = int(next);
        // The build reorders the references, so this has to follow it. Passing false also
        // refreshes every kept material that later repacks compare with.
        for (int k = 0; k < count; ++k) stamp_face(b, k, faces[b.refs[size_t(k)].face], false);
        for (int n = 0; n < b.nodes_used; ++n) ddgi_node_texels(&b.nodes[size_t(n)], &b.node_texels[size_t(n) * 2]);
    } else {
        // The root is handed out with each result, so an empty level clears the old one.
        b.nodes[0] = ddgi_bvh_node{};
    }
    // Rows past the last face are stamped too, so the whole image counts as changed.
    for (uint64_t& s : b.row_stamps) s = b.builds;
    return DdgiBuildOutcome{b.nodes_used, int(b.row_stamps.size())};
}

// The count must be that of the last full build, as the references index its faces. The nodes and
// last_full_build stay as they were.
DdgiBuildOutcome ddgi_level_build_repack(DdgiLevelBuild& b, const ddgi_face* faces, int count) {
    ++b.builds;
    int rows = 0;
    for (int k = 0; k < count && k < b.faces; ++k) rows += stamp_face(b, k, faces[b.refs[size_t(k)].face], true);
    return DdgiBuildOutcome{b.nodes_used, rows};
}

// Writes the count as a 32-bit integer, then the raw faces, then three floats per face. Each dump
// replaces the one before.
void ddgi_level_dump(const ddgi_face* faces, const float* emission, int count) {
    const char* path = std::getenv("PSX_DDGI_LEVEL_DUMP");
    if (!path || !*path) return;
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return;
    const int32_t n = count;
    std::fwrite(&n, sizeof n, 1, f);
    std::fwrite(faces, sizeof(ddgi_face), size_t(count), f);
    std::fwrite(emission, sizeof(float) * 3, size_t(count), f);
    std::fclose(f);
}

void ddgi_level_fit(DdgiLevelBuild& b, const ddgi_face* faces, const float* emission, int count, const float hint[4]) {
    const uint64_t start = platform_monotonic_ns();
    ddgi_fit& fit = b.fit;
    fit = ddgi_fit{};
    const ddgi_bvh_view bvh{b.nodes.data(), b.refs.data(), faces};
    fit.emitter_count = ddgi_fit_emitters(faces, emission, count, &fit, DDGI_EMITTERS);
    // Candidates go in behind the emitters and get only the room left: after 3 emitters they start
    // at lamps[3] and may fill DDGI_FIT_LAMPS - 3.
    fit.lamp_count = fit.emitter_count + ddgi_fit_candidates(&bvh, faces, count, fit.lamps + fit.emitter_count,
                                                             DDGI_FIT_LAMPS - fit.emitter_count);
    // A hint mode of 0 allows the search without a fallback direction, 1 gives both and -1
    // neither.
    ddgi_fit_lamps(&bvh, faces, count, hint[3] > -0.5f, hint[3] > 0.5f ? hint : nullptr, &fit);
    if (!std::getenv("PSX_DDGI")) return;
    // A residual of 2 out of a total of 8 explains 0.75; with no variance at all the figure is 0.
    const double explained = fit.total_variance > 0 ? 1.0 - fit.residual_variance / fit.total_variance : 0.0;
    std::fprintf(stderr,
                 "ddgi fit: %d lamps over %d faces in %.1f ms, ambient %.4f sun %.4f toward %.2f %.2f %.2f (alone "
                 "%.3f), %d emitting, explains %.3f of the variance\n",
                 fit.lamp_count, fit.sample_count, double(platform_monotonic_ns() - start) / 1e6,
                 double(fit.ambient), double(fit.sun_strength), double(fit.sun_direction[0]),
                 double(fit.sun_direction[1]), double(fit.sun_direction[2]), double(fit.alone), fit.emitter_count,
                 explained);
    for (int i = 0; i < fit.lamp_count; ++i) {
        const ddgi_fitted_lamp& l = fit.lamps[i];
        if (l.power > 0)
            std::fprintf(stderr, "ddgi fit: lamp %d at %.0f %.0f %.0f size %.0f power %.0f\n", i,
                         double(l.position[0]), double(l.position[1]), double(l.position[2]), double(l.size),
                         double(l.power));
    }
}
