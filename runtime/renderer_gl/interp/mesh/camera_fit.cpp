// The robust fit of the camera model: samples from matched faces, a deterministic random
// search over face triples, then refinement at shrinking thresholds.
#include <cstring>
#include <initializer_list>

#include "renderer_gl/interp/mesh/camera.h"
#include "renderer_gl/interp/mesh/camera_internal.h"
#include "renderer_gl/interp/mesh/mesh_alloc.h"

namespace {

// Fits the camera model to matched faces. Samples are gathered as three consecutive corners per
// face, the preferred faces first, and the search scores its candidates on a leading part of them.
// The best candidate is then refined and counted over all samples. The fixed seed makes the same
// input give the same model.
constexpr uint32_t kSeed = 0x9E3779B9u;

uint32_t advance(uint32_t s) { return s * 1664525u + 1013904223u; }

// Adds one sample per corner of face k when it may speak for the camera.
void add_face(const MeshFace* prev, int32_t prev_count, const MeshFace* cur, int32_t k, const int32_t* match,
              CameraSamples* s) {
    const int32_t m = match[k];
    if (m < 0 || m >= prev_count) return;
    const MeshFace& c = cur[k];
    if (!mesh_face_shape_agrees(&prev[m], &c)) return;
    // All three depths are checked before any sample is added, so samples come in whole triples,
    // which the search relies on to pick faces by index.
    for (int j = 0; j < 3; ++j)
        if (!depth_valid(c.depth[j])) return;
    for (int j = 0; j < 3; ++j) {
        const int32_t i = s->count++;
        camera_normalise(c.x[j], c.y[j], c.depth[j], &s->u[i], &s->v[i], &s->w[i]);
        s->tx[i] = prev[m].x[j];
        s->ty[i] = prev[m].y[j];
    }
}

}  // namespace

extern "C" {

bool camera_ransac(const CameraSamples* s, int32_t count, int32_t subset, const CameraModel* previous,
                   CameraModel* out) {
    double best[11] = {};
    int32_t score = -1;
    // The previous model competes as the first candidate, and a later one must have strictly more
    // inliers to replace it.
    if (previous && previous->inliers > 0) {
        std::memcpy(best, previous->params, sizeof best);
        score = camera_count_inliers(best, s, subset, 1.0, -1);
    }
    double trial[11];
    if (camera_refit(nullptr, 1.0, s, subset, trial, nullptr)) {
        const int32_t n = camera_count_inliers(trial, s, subset, 1.0, score);
        if (n > score) {
            std::memcpy(best, trial, sizeof best);
            score = n;
        }
    }
    const int32_t faces = subset / 3;
    if (faces >= 3) {
        uint32_t state = kSeed;
        for (int it = 0; it < CAMERA_ITERATIONS && score < subset; ++it) {
            int32_t f[3];
            for (int i = 0; i < 3; ++i) {
                state = advance(state);
                // The low bits of such a generator repeat with short periods, so they are shifted
                // out before the remainder is taken.
                f[i] = int32_t((state >> 8) % uint32_t(faces));
            }
            // A repeated face would leave fewer than nine distinct samples; the draw still uses up
            // an iteration.
            if (f[0] == f[1] || f[1] == f[2] || f[0] == f[2]) continue;
            int32_t nine[9];
            // Faces 2, 5 and 7 give samples 6 7 8, 15 16 17 and 21 22 23. Nine points make 18
            // equations for the 11 parameters.
            for (int i = 0; i < 9; ++i) nine[i] = 3 * f[i / 3] + i % 3;
            if (!camera_fit_indices(s, nine, 9, trial)) continue;
            const int32_t n = camera_count_inliers(trial, s, subset, 1.0, score);
            if (n > score) {
                std::memcpy(best, trial, sizeof best);
                score = n;
            }
        }
    }
    // Needs 24 inliers and a third of the subset: 30 of 90, but 24 of 60.
    if (score < CAMERA_MIN_SAMPLES || 3 * score < subset) {
        out->inliers = 0;
        return false;
    }
    // Each refit starts from the best model so far and replaces it only if it holds at least as
    // many inliers as the refit reports used. A rejected step leaves the model for the next
    // threshold.
    for (double tau : {2.0, 1.0, 0.75, 0.75}) {
        CameraModel candidate{};
        std::memcpy(candidate.params, best, sizeof best);
        int32_t used = 0;
        if (camera_refit(&candidate, tau, s, count, trial, &used) &&
            camera_count_inliers(trial, s, count, tau, -1) >= used)
            std::memcpy(best, trial, sizeof best);
    }
    std::memcpy(out->params, best, sizeof best);
    // Counted over all samples, not just the searched subset. The model and its count stay in out
    // even when the count is too low and the result is false.
    out->inliers = camera_count_inliers(best, s, count, 0.75, -1);
    return out->inliers >= CAMERA_MIN_SAMPLES;
}

bool camera_fit_from_matches(const MeshFace* prev, int32_t prev_count, const MeshFace* cur, int32_t cur_count,
                             const int32_t* match, const int32_t* kind, const CameraModel* previous,
                             CameraModel* out) {
    return camera_fit_in(prev, prev_count, cur, cur_count, match, kind, previous, out, nullptr);
}

bool camera_fit_in(const MeshFace* prev, int32_t prev_count, const MeshFace* cur, int32_t cur_count,
                   const int32_t* match, const int32_t* kind, const CameraModel* previous, CameraModel* out,
                   double* scratch) {
    *out = CameraModel{};
    out->scale = 1.0;
    if (!prev || !cur || !match || cur_count < 1 || prev_count < 1) return false;
    const size_t room = size_t(cur_count) * 3;
    double* memory = scratch ? scratch : static_cast<double*>(mesh_alloc(room * 5 * sizeof(double)));
    if (!memory) return false;
    // One block holds the five arrays: 100 current faces give 300 places in each, 1500 doubles in
    // all.
    CameraSamples s{memory, memory + room, memory + 2 * room, memory + 3 * room, memory + 4 * room, 0};
    // Faces matched by key or translation first: the random search prefers them.
    if (kind)
        for (int32_t k = 0; k < cur_count; ++k)
            if (kind[k] == 1) add_face(prev, prev_count, cur, k, match, &s);
    const int32_t first = s.count;
    // Without kinds all the faces are offered here; with them, a kind other than 0 or 1 adds no
    // sample.
    for (int32_t k = 0; k < cur_count; ++k)
        if (!kind || kind[k] == 0) add_face(prev, prev_count, cur, k, match, &s);
    out->samples = s.count;
    bool fitted = false;
    // The search keeps to the preferred faces once they give 36 samples, that is 12 faces; with
    // fewer it draws from all.
    if (s.count >= CAMERA_MIN_SAMPLES)
        fitted = camera_ransac(&s, s.count, first >= 36 ? first : s.count, previous, out);
    if (!scratch) mesh_free(memory);
    return fitted;
}
}
