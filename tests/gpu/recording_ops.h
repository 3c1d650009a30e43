// A renderer table that records every slot call as one line of text, for tests of the
// exact call sequences the GPU makes.
#pragma once
#include <string>
#include <vector>

#include "gpu/renderer/renderer_ops.h"

namespace gpu_test {

// The calls recorded since the last clear, e.g. "draw_line 0 0 10 10 31".
std::vector<std::string>& recorded_calls();
const RendererOps* recording_ops();
// The same with the OpenGL-only metadata slots (class, depths, tags, precise xy, tilt).
const RendererOps* recording_ops_with_metadata();

// Vertex word of GP0 parameters.
inline uint32_t vertex(int x, int y) {
    return ((uint32_t)(y & 0x7FF) << 16) | (uint32_t)(x & 0x7FF);
}

}  // namespace gpu_test
