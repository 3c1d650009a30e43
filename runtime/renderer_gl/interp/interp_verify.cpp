// The endpoint check of the geometry redraw (PSX_GL_TEMPORAL_VERIFY=1): a mesh drawn
// again at fraction 1 should give back the picture it was recorded from.
#include "renderer_gl/interp/interp_verify.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <new>
#include <vector>

#include "renderer_gl/interp/interp_frame.h"
#include "renderer_gl/interp/interp_mesh_render.h"
#include "renderer_gl/interp/interp_programs.h"
#include "renderer_gl/interp/interp_records.h"
#include "renderer_gl/interp/interp_slots.h"

namespace {

// Compares the newest mesh, redrawn at fraction 1, with the captured picture and prints how far
// they differ. Both pictures are read back into memory through the same helper, which unbinds any
// pixel pack buffer first, since with one bound GL would take the pointer as an offset into it.
// The helper leaves the pack alignment at 4 and the read framebuffer at 0.
void read_rgba(GLuint framebuffer, int width, int height, uint8_t* out) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

}  // namespace

void interp_endpoint_check(int x, int y, int width, int height) {
    InterpPrograms& p = interp_programs;
    const DrawRecording& m = interp_records.newest_mesh;
    // A mesh without moving triangles costs no budget.
    if (p.verify_budget <= 0 || !m.active || m.moving_triangles <= 0) return;
    --p.verify_budget;
    if (!interp_mesh_render(1.0, x, y, width, height)) return;
    const InterpSlot& newest = interp_slots[interp_state.newest];
    const int w = interp_state.capture_width, h = interp_state.capture_height;
    // Ends without a printed line, though the check has been spent.
    if (w <= 0 || h <= 0 || !newest.framebuffer) return;
    std::vector<uint8_t> drawn, captured;
    // Each buffer takes 4 bytes a pixel, 1228800 for 640 x 480. When memory runs out the check is
    // dropped, so the exception does not leave the presenter thread.
    try {
        drawn.resize((size_t)w * (size_t)h * 4);
        captured.resize(drawn.size());
    } catch (const std::bad_alloc&) {
        return;
    }
    read_rgba(interp_geometry_target.framebuffer, w, h, drawn.data());
    read_rgba(newest.framebuffer, w, h, captured.data());
    unsigned long long differing = 0;
    int largest = 0;
    for (size_t i = 0; i < drawn.size(); i += 4) {
        int worst = 0;
        // Alpha is left out. (10, 20, 30) against (11, 20, 33) gives worst 3 and counts as one
        // differing pixel; a delta of 1 is tolerated.
        for (size_t c = 0; c < 3; ++c) worst = std::max(worst, abs((int)drawn[i + c] - (int)captured[i + c]));
        differing += worst > 1;
        largest = std::max(largest, worst);
    }
    printf("morvelant: GL geometry endpoint check: %llu/%llu RGB pixels differ >1, max delta %d, GL error 0x%x\n",
           differing, (unsigned long long)w * (unsigned long long)h, largest, (unsigned)glGetError());
    fflush(stdout);
}
