// A synthetic frame for probe lighting's passes: a floor below an eye at the origin
// looking along z (rows under the centre), the sky above; and the lamp input of such an
// eye with an empty frame hierarchy.
#pragma once
#include <memory>
#include <vector>

#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/ddgi_gl/ddgi_grid.h"
#include "renderer_gl/ddgi_gl/ddgi_lamp.h"

namespace ddgi_gl_test {

// Camera depth of a floor at floor_y on row j of an h-row picture, 0 above it.
inline float floor_depth(int j, int h, float focal, float floor_y) {
    const float below = float(j) + 0.5f - float(h) / 2.0f;
    return below > 1.0f ? floor_y * focal / below : 0.0f;
}

// The depth buffer's codes (1 - 16 / depth, 0 for the sky) of that floor.
inline std::vector<float> floor_codes(int w, int h, float focal, float floor_y) {
    std::vector<float> codes(size_t(w) * size_t(h), 0.0f);
    for (int y = 0; y < h; ++y) {
        const float d = floor_depth(y, h, focal, floor_y);
        for (int x = 0; x < w; ++x) codes[size_t(y) * size_t(w) + size_t(x)] = d > 0 ? 1.0f - 16.0f / d : 0.0f;
    }
    return codes;
}

// The eye at the origin, unturned, with an empty frame hierarchy in buffer 0 (the grid
// must exist); lamps and shadows on.
inline void plain_lamp_input() {
    auto empty = std::make_unique<ddgi_frame_build>();
    const float eye[3] = {0, 0, 0};
    ddgi_frame_bvh(nullptr, 0, eye, empty.get());
    ddgi_frame_bvh_upload(empty.get(), 0);
    DdgiLampInput& in = ddgi_lamp_input;
    in = DdgiLampInput{};
    in.state.valid = 1;
    in.state.rotation[0] = in.state.rotation[4] = in.state.rotation[8] = 1;
    in.frame_nodes = ddgi_grid.frame_nodes[0];
    in.frame_faces = ddgi_grid.frame_faces[0];
    in.vram = gl.native_vram_tex;
    in.lamps = in.shadows = true;
}

// A white lamp of `kind` (0 fitted, 1 frame) added to the lamp input's scene, fully faded in.
inline ddgi_lamp& add_lamp(int kind, float x, float y, float z, float range, float power) {
    ddgi_scene& s = ddgi_lamp_input.state.scene;
    ddgi_lamp& l = s.lamps[s.lamp_count++];
    l = ddgi_lamp{};
    l.position[0] = x, l.position[1] = y, l.position[2] = z;
    l.range = range;
    l.colour[0] = l.colour[1] = l.colour[2] = 1;
    l.power = power;
    l.fade = 1;
    l.kind = kind;
    return l;
}

}  // namespace ddgi_gl_test
