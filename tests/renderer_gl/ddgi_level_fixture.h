// A level handed to probe lighting's worker and uploaded to the card, as the renderer's
// frame does it: for the tests of the level textures and the sun map.
#pragma once
#include <chrono>
#include <thread>
#include <vector>

#include "renderer_gl/ddgi/ddgi_level.h"
#include "renderer_gl/ddgi_gl/ddgi_gl_level.h"

namespace ddgi_gl_test {

inline bool wait_for_worker() {
    for (int i = 0; i < 2000; ++i) {
        if (ddgi_level_idle()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Submits and uploads until the level is current; false after a few seconds.
inline bool submit_and_upload(const std::vector<ddgi_face>& faces, int materials_only) {
    const uint64_t generation = ddgi_gl_level.generation;
    if (!ddgi_level_submit(faces.data(), int(faces.size()), materials_only)) return false;
    for (int i = 0; i < 2000 && ddgi_gl_level.generation == generation; ++i) {
        ddgi_level_upload();
        if (ddgi_gl_level.generation == generation) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ddgi_gl_level.generation != generation;
}

}  // namespace ddgi_gl_test
