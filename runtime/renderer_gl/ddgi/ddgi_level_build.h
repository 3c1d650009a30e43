// The worker's builds of a level: the hierarchy and texels made afresh, or the texels
// of changed materials repacked in the order the last full build left.
#ifndef MORVELANT_DDGI_LEVEL_BUILD_H
#define MORVELANT_DDGI_LEVEL_BUILD_H
#include <array>
#include <cstdint>
#include <vector>

#include "renderer_gl/ddgi/ddgi_fit.h"

struct DdgiLevelBuild {
    std::vector<ddgi_prim_ref> refs;
    std::vector<ddgi_bvh_node> nodes;
    std::vector<ddgi_texel> face_texels, node_texels;
    std::vector<uint64_t> row_stamps;
    // Bytes 48 to 71 of each face as last packed, in leaf order: a repack skips the rest.
    std::vector<std::array<uint8_t, 24>> materials;
    uint64_t builds = 0, last_full_build = 0;
    int nodes_used = 0, faces = 0;
    ddgi_fit fit{};
};

struct DdgiBuildOutcome {
    int nodes;
    int rows_changed;
};

// All arrays at their largest size, once (throws when memory is short).
void ddgi_level_build_allocate(DdgiLevelBuild& b);
DdgiBuildOutcome ddgi_level_build_full(DdgiLevelBuild& b, const ddgi_face* faces, int count);
DdgiBuildOutcome ddgi_level_build_repack(DdgiLevelBuild& b, const ddgi_face* faces, int count);
// Writes PSX_DDGI_LEVEL_DUMP's file when it names one.
void ddgi_level_dump(const ddgi_face* faces, const float* emission, int count);
// The emitters, the candidates and the powers, ambient and sun into b.fit.
void ddgi_level_fit(DdgiLevelBuild& b, const ddgi_face* faces, const float* emission, int count, const float hint[4]);
#endif
