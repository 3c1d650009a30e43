// Alternate-key matching: faces whose key changed only in their texture-window bits, found
// again under the translation the recorded origins give.
#include <cstring>

#include "renderer_gl/interp/mesh/face_match_internal.h"
#include "renderer_gl/interp/mesh/mesh_alloc.h"

namespace {

bool alt_candidate(const MeshFace& f) { return f.valid && f.has_model && f.alt_key != 0; }

// A claim under the hint that survives: alone on its entry, another own key, the same shape.
int32_t survivor(const MeshMatchRun* alt, const MeshMatchRun* run, int32_t k, const int32_t* hint) {
    // Valid only after the claim of round 0, where index 2 means claimed once and 3 contested. The
    // own keys are read from run, since the copies in alt carry alternate keys instead.
    if (!mesh_claimer(alt, k, MESH_CLAIM_ALL)) return -1;
    const int32_t slot = mesh_model_entry(alt, k, hint);
    if (slot < 0 || alt->model[slot].index != 2) return -1;
    const int32_t p = alt->model[slot].first;
    if (run->prev[p].key == run->cur[k].key || !mesh_face_shape_agrees(&run->prev[p], &run->cur[k])) return -1;
    return p;
}

}  // namespace

extern "C" void mesh_match_alt_keys(MeshMatchRun* run, int32_t translation[3], const int32_t* hint, bool chosen,
                                    int32_t* matched) {
    *matched = 0;
    // A translation already chosen is not replaced: the hint must equal it for this step to add
    // anything.
    if (chosen && std::memcmp(translation, hint, 3 * sizeof(int32_t)) != 0) return;
    // A chosen translation has support already, so one match will do; the hint alone must gather
    // eight.
    const int32_t needed = chosen ? 1 : 8;
    int32_t offered = 0;
    // The open candidates bound the possible survivors, so a hopeless case ends before anything is
    // copied.
    for (int32_t k = 0; k < run->cur_count; ++k) offered += run->match[k] < 0 && alt_candidate(run->cur[k]);
    if (offered < needed) return;
    const size_t faces = size_t(run->prev_count) + size_t(run->cur_count);
    MeshFace* copy = static_cast<MeshFace*>(mesh_alloc(faces * sizeof(MeshFace)));
    if (!copy) return;
    MeshFace* prev = copy;
    MeshFace* cur = copy + run->prev_count;
    std::memcpy(prev, run->prev, size_t(run->prev_count) * sizeof(MeshFace));
    std::memcpy(cur, run->cur, size_t(run->cur_count) * sizeof(MeshFace));
    // With the alternate key in the place of the key, the ordinary table and hash code serves
    // unchanged.
    for (size_t i = 0; i < faces; ++i) {
        copy[i].valid = alt_candidate(copy[i]);
        copy[i].key = copy[i].alt_key;
    }
    // Faces matched already, and the faces they matched, stay out.
    for (int32_t k = 0; k < run->cur_count; ++k)
        if (run->match[k] >= 0) {
            cur[k].valid = 0;
            prev[run->match[k]].valid = 0;
        }
    // Only the faces are copied; match, kind and the model table are still those of run. The build
    // below overwrites that table, so this step must follow the work that needs the original one.
    MeshMatchRun alt = *run;
    alt.prev = prev;
    alt.cur = cur;
    mesh_model_table_build(&alt);
    mesh_model_claim(&alt, hint, 0, MESH_CLAIM_ALL);
    int32_t survivors = 0;
    // Counted before anything is written, so too few survivors leave the matches and the
    // translation as they were.
    for (int32_t k = 0; k < run->cur_count; ++k) survivors += survivor(&alt, run, k, hint) >= 0;
    if (survivors >= needed) {
        for (int32_t k = 0; k < run->cur_count; ++k) {
            const int32_t p = survivor(&alt, run, k, hint);
            if (p < 0) continue;
            run->match[k] = p;
            run->kind[k] = MESH_KIND_KEY;
        }
        std::memcpy(translation, hint, 3 * sizeof(int32_t));
        *matched = survivors;
    }
    mesh_free(copy);
}
