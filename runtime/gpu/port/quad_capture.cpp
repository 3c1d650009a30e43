/*
 * Keeps the first shaded quads noted after an arm in one static buffer: starting empties and opens
 * it, noting appends while it is open, and taking closes it and copies the records out.
 */
#include "gpu/port/quad_capture.h"

#include <cstring>

namespace {

struct QuadCapture {
    bool armed = false;
    int count = 0;
    GpuQuadRecord records[GPU_QUAD_CAPTURE_MAX];
};
QuadCapture capture;

}  // namespace

extern "C" {

void gpu_capture_quads_start(void) {
    capture.armed = true;
    capture.count = 0;
}

int gpu_capture_quads_take(GpuQuadRecord* out) {
    capture.armed = false;
    if (out) std::memcpy(out, capture.records, sizeof(GpuQuadRecord) * size_t(capture.count));
    return capture.count;
}

void gpu_quad_capture_note(const int32_t* xs, const int32_t* ys, const uint32_t* colors) {
    // Once the buffer is full, later quads are dropped and the earliest stay.
    if (!capture.armed || capture.count >= GPU_QUAD_CAPTURE_MAX) return;
    GpuQuadRecord& r = capture.records[capture.count++];
    for (int i = 0; i < 4; ++i) {
        r.x[i] = xs[i];
        r.y[i] = ys[i];
        // Drops the top byte: 0x38102030 is kept as 0x102030.
        r.colors[i] = colors[i] & 0xFFFFFF;
    }
}

}  // extern "C"
