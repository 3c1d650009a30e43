// Stand-in for the game layer's quad planes: the game layer is not in this build, so no
// quad comes with a plane. Its own issue replaces this file; until then only tests put a
// provider in place.
#include "gpu/meta/game_services.h"

namespace {

gpu_quad_plane_fn provider = nullptr;

}  // namespace

extern "C" {

int vantorque_quad_plane(uint32_t source, const uint32_t* words, GpuQuadPlane* out) {
    return provider && out ? provider(source, words, out) : 0;
}

void gpu_quad_plane_stand_in_set(gpu_quad_plane_fn fn) { provider = fn; }

}  // extern "C"
