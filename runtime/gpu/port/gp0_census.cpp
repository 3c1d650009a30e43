// The census record of one drawing command: its first vertex, its horizontal extent
// and the game's camera halfwords from the scratchpad.
#include <algorithm>
#include <cstring>

#include "core/bus/mem.h"
#include "core/report/picture_events.h"
#include "core/time/vblank.h"
#include "gpu/gpu_state.h"
#include "gpu/port/gp0_handlers.h"
#include "gpu/port/gpu_decode.h"

namespace {

// Builds one record per drawing command from the words gathered in gpu_state: vertex_words finds
// which words are vertices, and gpu_census_note turns them into a first point and an x range.
// Coordinates are taken before the draw offset, which is stored beside them as base_x.
int16_t scratch_half(uint32_t offset) {
    int16_t v;
    std::memcpy(&v, mem_scratchpad() + offset, sizeof v);
    return v;
}

// Vertex word indexes of the command and the rectangle width (0 for others).
int vertex_words(uint32_t opcode, int* index, int* rect_w) {
    const uint32_t* w = gpu_state.cmd_words;
    *rect_w = 0;
    if (opcode < 0x40) {
        // Colour and texel words widen the step: 0x3C has four vertices three words apart, at 1,
        // 4, 7 and 10.
        const int n = (opcode & 0x08) ? 4 : 3, stride = 1 + ((opcode & 0x04) ? 1 : 0) + ((opcode & 0x10) ? 1 : 0);
        for (int k = 0; k < n; ++k) index[k] = 1 + k * stride;
        return n;
    }
    if (opcode < 0x60) {
        index[0] = 1;
        index[1] = (opcode & 0x10) ? 3 : 2;
        return 2;
    }
    index[0] = 1;
    static const int fixed[4] = {0, 1, 8, 16};
    // Size 0 means the width is in the command, one word later when a texel word precedes it.
    const int size = int((opcode >> 3) & 3);
    *rect_w = size ? fixed[size] : int(w[(opcode & 0x04) ? 3 : 2] & 0x3FF);
    return 1;
}

}  // namespace

void gpu_census_note(uint32_t opcode) {
    const GpuState& g = gpu_state;
    int index[4], rect_w;
    const int n = vertex_words(opcode, index, &rect_w);
    draw_census_record r{};
    r.frame = uint32_t(vblank_count());
    r.src_addr = g.cmd_packet_address;
    r.cam_x = scratch_half(0x176);
    r.cam_y = scratch_half(0x186);
    r.x = int16_t(gpu_vertex_x(g.cmd_words[index[0]]));
    r.y = int16_t(gpu_vertex_y(g.cmd_words[index[0]]));
    // The extent is inclusive, so width 16 at x 10 ends at 25; width 0 ends at x itself.
    int lo = r.x, hi = r.x + std::max(rect_w - 1, 0);
    for (int k = 1; k < n; ++k) {
        const int x = gpu_vertex_x(g.cmd_words[index[k]]);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    r.xmin = int16_t(lo);
    r.xmax = int16_t(hi);
    r.base_x = int16_t(g.offset_x);
    r.opcode = uint8_t(opcode);
    draw_census_note(&r);
}
