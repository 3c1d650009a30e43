// The model table and its claims, shared by the translation and the alternate-key steps.
#ifndef MORVELANT_INTERP_MESH_FACE_MATCH_INTERNAL_H
#define MORVELANT_INTERP_MESH_FACE_MATCH_INTERNAL_H
#include "renderer_gl/interp/mesh/face_match.h"

struct MeshMatchRun {
    const MeshFace* prev;
    int32_t prev_count;
    const MeshFace* cur;
    int32_t cur_count;
    int32_t* match;
    int32_t* kind;
    MeshTableEntry* model;  // the model table
    uint32_t model_size;    // a power of two
    int32_t generation;     // the next fresh generation
};

// Which current faces a claiming pass offers.
enum MeshClaimers { MESH_CLAIM_ALL, MESH_CLAIM_UNMATCHED };

extern "C" {
void mesh_model_table_build(MeshMatchRun* run);
// The entry face k claims under t, or -1: one previous face, not consumed, model-equal.
int32_t mesh_model_entry(const MeshMatchRun* run, int32_t k, const int32_t t[3]);
// Claims under t with generation g; the score is the number of uncontested claims.
int32_t mesh_model_claim(MeshMatchRun* run, const int32_t t[3], int32_t g, MeshClaimers who);
void mesh_match_alt_keys(MeshMatchRun* run, int32_t translation[3], const int32_t* hint, bool chosen,
                         int32_t* matched);
}

inline bool mesh_claimer(const MeshMatchRun* run, int32_t k, MeshClaimers who) {
    const MeshFace& f = run->cur[k];
    return f.valid && f.has_model && (who == MESH_CLAIM_ALL || run->match[k] < 0);
}
#endif
